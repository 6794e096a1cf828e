// The command line: what each argument asks for, and a usage that names the files of the build it
// comes from.
#include <gtest/gtest.h>

#include <vector>

#include "app/arguments.h"

namespace {

TEST(Arguments, WhatEachCommandLineAsksFor) {
    struct Case {
        std::vector<const char*> arguments;  // after the program's name
        Request request;
    };
    const Case cases[] = {
        {{}, Request::Play},
        {{"--help"}, Request::Help},
        {{"-h"}, Request::Help},
        {{"--version"}, Request::Version},
        {{"--verbose"}, Request::Unknown},
        {{"-help"}, Request::Unknown},
        {{"help"}, Request::Unknown},
        {{""}, Request::Unknown},
        {{"--help", "--version"}, Request::Unknown},  // one question at a time
        {{"--version", "extra"}, Request::Unknown},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv{"stapelo"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        std::string shown;
        for (const char* argument : c.arguments) shown += std::string(" '") + argument + "'";
        EXPECT_EQ(readArguments(static_cast<int>(argv.size()), argv.data()), c.request) << shown;
    }
}

// The help says where this build reads and writes: the folders in the order searched, and the
// per-user table only where the build keeps one.
TEST(Arguments, TheUsageNamesTheFilesOfItsBuild) {
    struct Case {
        const char* build;
        BuildFiles files;
        std::vector<const char*> shown;
        std::vector<const char*> notShown;
    };
    const Case cases[] = {
        {"run from its folder",
         {{"", "/home/anna/stapelo/build"}, "stapelo.hsc", false},
         {"      Arbeitsverzeichnis / working directory\n      /home/anna/stapelo/build\n",
          "kept in:\n      Arbeitsverzeichnis / working directory\n"},
         {"XDG_DATA_HOME"}},
        {"installed",
         {{"/opt/games/share/games/stapelo"}, "/home/anna/.local/share/stapelo/stapelo.hsc", true},
         {"looked for in:\n      /opt/games/share/games/stapelo\n  stapelo.hsc ",
          "      /home/anna/.local/share/stapelo/stapelo.hsc\n      ($XDG_DATA_HOME/stapelo/stapelo.hsc)\n",
          "  XDG_DATA_HOME "},
         {"working directory"}},
    };
    for (const Case& c : cases) {
        const std::string usage = usageText(c.files);
        for (const char* part : c.shown) EXPECT_NE(usage.find(part), std::string::npos) << c.build << ": " << part;
        for (const char* part : c.notShown) EXPECT_EQ(usage.find(part), std::string::npos) << c.build << ": " << part;
        for (const char* always : {"Stapelo " STAPELO_VERSION " - ", "--help", "--version", "Alt+Enter",
                                   "SDL_VIDEODRIVER", "SDL_AUDIODRIVER", "main.snd", "snd2.snd"})
            EXPECT_NE(usage.find(always), std::string::npos) << c.build << ": " << always;
    }
}

}  // namespace
