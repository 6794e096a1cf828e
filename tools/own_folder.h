// Tools that run the game's screens work in a fresh folder of their own: the game keeps
// "stapelo.hsc" in its working directory, and no table of the caller's may be read, written or
// removed by a tool.
#pragma once
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

// A new folder in the system's temporary folder, the working directory while this lives; removed
// with all in it at the end.
struct OwnFolder {
    std::filesystem::path home = std::filesystem::current_path();
    std::filesystem::path folder;

    explicit OwnFolder(const char* tool) {
        std::error_code error;
        const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
        std::string pattern = ((error ? "/tmp" : temporary) / ("stapelo-" + std::string(tool) + "-XXXXXX")).string();
        if (!mkdtemp(pattern.data())) {
            std::perror(pattern.c_str());
            std::exit(1);
        }
        folder = pattern;
        std::filesystem::current_path(folder);
    }
    ~OwnFolder() {
        std::error_code ignored;
        std::filesystem::current_path(home, ignored);
        std::filesystem::remove_all(folder, ignored);
    }
    OwnFolder(const OwnFolder&) = delete;
    OwnFolder& operator=(const OwnFolder&) = delete;
};
