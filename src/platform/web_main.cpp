// The process entry in the browser, around the game's own (src/app/main.cpp, which the build names
// stapeloMain there): once the game has yielded to the browser, a status returned from main reaches
// nobody, so it ends the program explicitly, and the page hears of it.
#include <cstdlib>

int stapeloMain(int argc, char** argv);

int main(int argc, char** argv) { std::exit(stapeloMain(argc, argv)); }
