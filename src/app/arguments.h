// The command line: a usage in German and English, the version, and nothing else. Answered before
// anything starts, so asking for help opens no window and no sound device.
#pragma once
#include <string>
#include <vector>

enum class Request { Play, Help, Version, Unknown };

// What the arguments ask for: none, a game; "--help" or "-h"; "--version"; anything else, or
// more than one, is unknown.
Request readArguments(int argc, const char* const* argv);

// What this build reads and writes, for the usage.
struct BuildFiles {
    std::vector<std::string> soundFolders;  // in the order searched; "" is the working directory
    std::string highscoreFile;              // as the game opens it: relative to the working directory
    bool perUser = false;                   // the table is the player's own, under XDG_DATA_HOME
};
std::string usageText(const BuildFiles& files);
// The files of the running build.
BuildFiles thisBuildFiles();

// Answers --help and --version on standard output (status 0) and anything else with one line on
// standard error that names the argument not understood (status 2). Returns that status, or -1
// when the game is to start.
int answerArguments(int argc, const char* const* argv);
