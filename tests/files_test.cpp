// The game's files: where a sound file is found, the per-user folder an installed game keeps its
// own in, and a file replaced whole in a folder that is made on first need, or not at all.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "platform/files/files.h"
#include "platform/headless/headless.h"
#include "platform/sound/arrivals.h"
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
    ASSERT_TRUE(replaceFile("share/stapelo/stapelo.hsc", "abc", 3).saved);
    EXPECT_EQ(read("share/stapelo/stapelo.hsc"), "abc");
    EXPECT_EQ(temporaryFilesIn("share/stapelo"), 0);
    for (const char* made : {"share", "share/stapelo"}) {
        struct stat info{};
        ASSERT_EQ(stat(made, &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u) << made;
    }
    ASSERT_TRUE(replaceFile("share/stapelo/stapelo.hsc", "de", 2).saved);
    EXPECT_EQ(read("share/stapelo/stapelo.hsc"), "de");
}

TEST_F(ReplacedFiles, AFolderThatCannotBeMadeWritesNothing) {
    std::ofstream("share") << "a file where the folder would go";
    const FileSaved save = replaceFile("share/stapelo/stapelo.hsc", "abc", 3);
    EXPECT_FALSE(save.saved);
    EXPECT_EQ(save.reason, "File exists");
    EXPECT_EQ(read("share"), "a file where the folder would go");
}

// A change under the file's lock: it sees the file as it is, and a file made only to be locked is
// gone again when the change writes nothing. A lock that another holds is waited for only so long;
// then the change is made without it, and the caller is told.
TEST_F(ReplacedFiles, AnUpdateChangesTheFileAsItIsUnderItsLock) {
    const auto append = [](const FileStart& now) { return std::optional<std::string>(now.bytes + "+"); };
    const auto leave = [](const FileStart&) { return std::optional<std::string>(); };

    FileUpdated update = updateFile("table", 16, leave);
    EXPECT_EQ(update.before.found, FileFound::Missing);
    EXPECT_FALSE(update.changed);
    EXPECT_FALSE(fs::exists("table")) << "the file made to be locked stays";

    update = updateFile("folder/table", 16, append);
    EXPECT_EQ(update.before.found, FileFound::Missing);
    EXPECT_TRUE(update.changed && update.save.saved);
    EXPECT_EQ(read("folder/table"), "+");

    // Another copy holds the lock on the file there now.
    const int held = open("folder/table", O_RDONLY);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    update = updateFile("folder/table", 16, append, 0.05);
    EXPECT_TRUE(update.lockWaitedOut);
    EXPECT_TRUE(update.save.saved);
    EXPECT_EQ(read("folder/table"), "++");
    // That copy's lock is on a file the save replaced: the next update locks the new one at once.
    update = updateFile("folder/table", 16, append, 0.05);
    EXPECT_FALSE(update.lockWaitedOut);
    EXPECT_EQ(read("folder/table"), "+++");
    close(held);
    EXPECT_EQ(temporaryFilesIn("folder"), 0);
}

// A build that is not installed looks in the working directory first, then beside the program.
struct SoundFolders : ::testing::Test, WorkingFolder {
    fs::path beside;
    void SetUp() override {
        enter();
        headlessReset();
        beside = folder / "program";
        fs::create_directory(beside);
        headlessProgramFolder(beside.string());
    }
    void TearDown() override {
        headlessReset();
        leave();
    }
};

TEST_F(SoundFolders, TheWorkingDirectoryFirstThenBesideTheProgram) {
    EXPECT_EQ(soundFolders(), (std::vector<std::string>{"", beside.string()}));
    struct Case {
        const char* name;
        bool inWorkingDirectory;
        bool besideProgram;
        bool folderInWorkingDirectory;  // a folder of the file's name, which is no sound file
        bool foundBeside;
    };
    const Case cases[] = {
        {"both.snd", true, true, false, false},      {"here.snd", true, false, false, false},
        {"there.snd", false, true, false, true},     {"shadowed.snd", false, true, true, true},
        {"nowhere.snd", false, false, false, false},
    };
    testing::internal::CaptureStderr();
    for (const Case& c : cases) {
        if (c.inWorkingDirectory) std::ofstream(c.name) << "sound";
        if (c.besideProgram) std::ofstream(beside / c.name) << "sound";
        if (c.folderInWorkingDirectory) fs::create_directory(c.name);
        EXPECT_EQ(soundFilePath(c.name), c.foundBeside ? (beside / c.name).string() : c.name) << c.name;
    }
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_EQ(told, "stapelo: nowhere.snd nicht lesbar / cannot be read (gesucht in / searched in: " +
                        fs::current_path().string() + ", " + beside.string() + ")\n");
}

TEST_F(SoundFolders, AMissingFileIsNamedOnceAndStaysInTheWorkingDirectory) {
    testing::internal::CaptureStderr();
    for (int visit = 0; visit < 3; ++visit) EXPECT_EQ(soundFilePath("once.snd"), "once.snd");
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_EQ(told.find("stapelo: once.snd "), 0u) << told;
    EXPECT_EQ(told.find('\n'), told.size() - 1) << told;
}

// The page's music is fetched after the start: late, not missing, until the page says it arrived
// or gave up on it; only a search after that names it.
TEST_F(SoundFolders, AFileOnItsWayIsNamedOnlyOnceItCameToNothing) {
    soundFileExpected("late.snd");
    soundFileExpected("given_up.snd");
    testing::internal::CaptureStderr();
    EXPECT_EQ(soundFilePath("late.snd"), "late.snd");
    EXPECT_EQ(soundFilePath("given_up.snd"), "given_up.snd");
    std::ofstream("late.snd") << "sound";
    soundFileArrived("late.snd");
    soundFileArrived("given_up.snd");
    EXPECT_EQ(soundFilePath("late.snd"), "late.snd");
    EXPECT_EQ(soundFilePath("given_up.snd"), "given_up.snd");
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_EQ(told.find("stapelo: given_up.snd "), 0u) << told;
    EXPECT_EQ(told.find('\n'), told.size() - 1) << told;
}

TEST_F(SoundFolders, AProgramInTheWorkingDirectoryIsSearchedOnce) {
    for (const fs::path& program : {folder, folder / "." / "program" / ".."}) {
        headlessProgramFolder(program.string());
        EXPECT_EQ(soundFolders(), std::vector<std::string>{""}) << program;
    }
    headlessProgramFolder("");
    EXPECT_EQ(soundFolders(), std::vector<std::string>{""});
}

}  // namespace
