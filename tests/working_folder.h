// Tests that touch "stapelo.hsc" or sound files work in a fresh folder of their own, since the
// game keeps both in its working directory.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

struct WorkingFolder {
    std::filesystem::path home, folder;

    void enter() {
        home = std::filesystem::current_path();
        char pattern[] = "/tmp/stapelo-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        std::filesystem::current_path(folder);
    }
    void leave() {
        std::filesystem::current_path(home);
        std::error_code ignored;  // what a test left unreadable must still go
        for (const auto& path : {folder, folder / "stapelo.hsc"})
            std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                         ignored);
        std::filesystem::remove_all(folder, ignored);
    }
};

// The temporary files that saves left in a folder ("<file>.tmp-" and six characters).
inline int temporaryFilesIn(const std::filesystem::path& folder = ".") {
    int left = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        left += entry.path().filename().string().find(".tmp-") != std::string::npos;
    return left;
}
