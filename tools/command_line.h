// The tools' command lines answer alike: --help (or -h) prints the usage on standard output and
// ends with 0; an option a tool does not know, or a wrong number of arguments, prints the usage on
// standard error and ends with 2, before anything is made.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <string_view>

// Ends the process with the usage: on standard output with 0 when it was asked for, else on
// standard error with 2.
[[noreturn]] inline void endWithUsage(const char* usage, bool asked) {
    std::fputs(usage, asked ? stdout : stderr);
    std::exit(asked ? 0 : 2);
}

inline bool isHelpOption(std::string_view argument) { return argument == "--help" || argument == "-h"; }

// For a tool whose arguments are all plain words (folders, names, sizes): answers --help, and
// refuses any other option and a count of words outside [least, most].
inline void takeWords(int argc, char** argv, int least, int most, const char* usage) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (isHelpOption(argument)) endWithUsage(usage, true);
        if (argument.size() > 1 && argument.front() == '-') endWithUsage(usage, false);
    }
    if (argc - 1 < least || argc - 1 > most) endWithUsage(usage, false);
}
