// The game's files: the per-user folder an installed game keeps them in, and a file replaced whole
// in a folder that is made on first need, or not at all.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/files.h"
#include "working_folder.h"

namespace {

namespace fs = std::filesystem;

TEST(Files, ThePerUserFolderFollowsTheXdgRules) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* folder;
    };
    const Case cases[] = {
        {"/data/anna", "/home/anna", "/data/anna/stapelo"},
        {nullptr, "/home/anna", "/home/anna/.local/share/stapelo"},
        {"", "/home/anna", "/home/anna/.local/share/stapelo"},
        {"relative/path", "/home/anna", "/home/anna/.local/share/stapelo"},  // not absolute: ignored
        {nullptr, nullptr, ""},
        {nullptr, "not/absolute", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(userDataFolder(c.xdg, c.home), c.folder)
            << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)");
}

struct ReplacedFiles : ::testing::Test, WorkingFolder {
    void SetUp() override { enter(); }
    void TearDown() override { leave(); }
    static std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

TEST_F(ReplacedFiles, MissingFoldersAreMadeForTheUserAlone) {
    ASSERT_TRUE(replaceFile("share/stapelo/stapelo.hsc", "share/stapelo/stapelo.hsc.tmp", "abc", 3));
    EXPECT_EQ(read("share/stapelo/stapelo.hsc"), "abc");
    EXPECT_FALSE(fs::exists("share/stapelo/stapelo.hsc.tmp"));
    for (const char* made : {"share", "share/stapelo"}) {
        struct stat info {};
        ASSERT_EQ(stat(made, &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u) << made;
    }
    ASSERT_TRUE(replaceFile("share/stapelo/stapelo.hsc", "share/stapelo/stapelo.hsc.tmp", "de", 2));
    EXPECT_EQ(read("share/stapelo/stapelo.hsc"), "de");
}

TEST_F(ReplacedFiles, AFolderThatCannotBeMadeWritesNothing) {
    std::ofstream("share") << "a file where the folder would go";
    EXPECT_FALSE(replaceFile("share/stapelo/stapelo.hsc", "share/stapelo/stapelo.hsc.tmp", "abc", 3));
    EXPECT_EQ(read("share"), "a file where the folder would go");
}

}  // namespace
