// Sound files that arrive after the game has started: the page fetches its music once the title
// is up, so that the title waits for none of it. Elsewhere every file is there from the start and
// none is ever on its way.
#pragma once
#include <string>

// The page fetches `name` (a file name in the sound folder) after the start.
void soundFileExpected(const std::string& name);
// It has been written whole where soundFilePath looks, or its fetch gave up: it is on its way no
// more, and a music stream left empty is opened again.
void soundFileArrived(const std::string& name);
// Whether `name` was expected and has not arrived yet: not missing, only late.
bool soundFileOnItsWay(const std::string& name);
// How many files have arrived so far; a music rule compares it with the count it saw at its open.
unsigned soundFileArrivals();
