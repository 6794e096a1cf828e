// The highscore file: defaults, short and long files, names byte for byte, saves that never
// leave a cut file, files and folders that cannot be used; and the panel drawn from it.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/startup.h"
#include "assets/font.h"
#include "menu/highscores.h"
#include "platform/headless/headless.h"
#include "unprivileged.h"
#include "working_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

std::string record(std::string_view name, std::uint32_t points) {
    std::string bytes(name);
    bytes.resize(HIGHSCORE_NAME_LENGTH, '\0');
    for (int b = 0; b < 4; ++b) bytes += static_cast<char>(points >> (8 * b));
    return bytes;
}

std::string defaultFile() {
    std::string bytes;
    for (std::uint32_t place = 1; place <= 10; ++place) bytes += record("NoName------", 11000 - 1000 * place);
    return bytes;
}

// The table the 160 bytes of a file stand for.
HighscoreTable tableOf(const std::string& file) {
    HighscoreTable table{};
    for (int i = 0; i < HIGHSCORE_PLACES; ++i) {
        const char* bytes = file.data() + i * HIGHSCORE_RECORD_SIZE;
        setEntryName(table[i], {bytes, strnlen(bytes, HIGHSCORE_NAME_LENGTH)});
        for (int b = 0; b < 4; ++b)
            table[i].points |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[12 + b])) << (8 * b);
    }
    return table;
}

std::string fileOf(const HighscoreTable& table) {
    std::string bytes;
    for (const HighscoreEntry& entry : table) bytes += record(entryName(entry), entry.points);
    return bytes;
}

void expectTable(const HighscoreTable& actual, const HighscoreTable& expected) {
    for (int i = 0; i < HIGHSCORE_PLACES; ++i) {
        EXPECT_EQ(entryName(actual[i]), entryName(expected[i])) << "place " << i + 1;
        EXPECT_EQ(actual[i].points, expected[i].points) << "place " << i + 1;
    }
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeFile(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Every test works in a fresh folder of its own: the file lives in the working directory.
struct HighscoreFile : ::testing::Test, WorkingFolder {
    void SetUp() override { enter(); }
    void TearDown() override {
        headlessDiskRoom(SIZE_MAX);
        headlessFailReads(false);
        leave();
    }
};

TEST_F(HighscoreFile, FirstLoadWritesTheDefaults) {
    expectTable(loadHighscoreTable(), tableOf(defaultFile()));
    EXPECT_EQ(readFile(HIGHSCORE_FILE), defaultFile());
    EXPECT_EQ(readFile(HIGHSCORE_FILE).substr(0, 16), std::string("NoName------\x10\x27\0\0", 16));  // 10000
    EXPECT_EQ(temporaryFilesIn(), 0);
}

// Only a file with nothing in it may be replaced; every other length is read as far as it goes.
TEST_F(HighscoreFile, ShortFilesReadAsFarAsTheyGo) {
    struct Case {
        const char* what;
        std::string file;
        std::string readAs;
    };
    const std::string anna = record("Anna", 500), bernd = record("Bernd", 400);
    const Case cases[] = {
        {"empty", "", defaultFile()},
        {"one byte", "Z", record("Z", 0) + std::string(144, '\0')},
        {"40 bytes", anna + bernd + "Carolin!", anna + bernd + record("Carolin!", 0) + std::string(112, '\0')},
        {"cut in the points", anna + record("Dieter", 0xAB001234).substr(0, 14),
         anna + record("Dieter", 0x1234) + std::string(128, '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(HIGHSCORE_FILE, c.file);
        expectTable(loadHighscoreTable(), tableOf(c.readAs));
        EXPECT_EQ(readFile(HIGHSCORE_FILE), c.file.empty() ? defaultFile() : c.file);
    }
}

TEST_F(HighscoreFile, LongFileIsReadInFileOrderToByte160AndCutByTheNextSave) {
    std::string table;
    for (std::uint32_t place = 1; place <= 10; ++place) table += record("P" + std::to_string(place), place * 7);
    writeFile(HIGHSCORE_FILE, table + std::string(40, '\x55'));
    const HighscoreTable loaded = loadHighscoreTable();
    expectTable(loaded, tableOf(table));
    EXPECT_EQ(loaded[0].points, 7u);  // ascending in the file, ascending in the table: no sorting
    EXPECT_EQ(fs::file_size(HIGHSCORE_FILE), 200u);

    saveHighscoreTable(loaded);
    EXPECT_EQ(readFile(HIGHSCORE_FILE), table);
}

TEST_F(HighscoreFile, NamesAreStoredInTwelveBytesAndReadBackWhole) {
    HighscoreTable table{};
    const std::string_view names[] = {"ABCDEFGHIJKL", "Bob", "", "\xC4\xD6\xDC\xE4\xF6\xFC\xDF\x80"};
    for (int i = 0; i < 4; ++i) setEntryName(table[i], names[i]);
    setEntryName(table[4], "ABCDEFGHIJKLMNOP");  // a longer text keeps its first 12
    for (int i = 0; i < HIGHSCORE_PLACES; ++i) table[i].points = 0xFEDCBA98u - i;
    saveHighscoreTable(table);

    const std::string file = readFile(HIGHSCORE_FILE);
    ASSERT_EQ(file.size(), 160u);
    EXPECT_EQ(file.substr(0, 16), record("ABCDEFGHIJKL", 0xFEDCBA98u));  // no zero byte after 12 characters
    EXPECT_EQ(file.substr(16, 16), std::string("Bob\0\0\0\0\0\0\0\0\0\x97\xBA\xDC\xFE", 16));
    EXPECT_EQ(file.substr(32, 12), std::string(12, '\0'));
    EXPECT_EQ(file.substr(64, 12), "ABCDEFGHIJKL");
    expectTable(loadHighscoreTable(), table);
}

TEST_F(HighscoreFile, EveryByteFrom128To255SurvivesTheFile) {
    for (const int first : {128, 136}) {  // two tables of 120 name bytes cover 128 to 255
        HighscoreTable table{};
        std::string expected;
        for (int i = 0; i < HIGHSCORE_PLACES; ++i) {
            std::string name;
            for (int k = 0; k < HIGHSCORE_NAME_LENGTH; ++k) name += static_cast<char>(first + 12 * i + k);
            setEntryName(table[i], name);
            table[i].points = static_cast<std::uint32_t>(i);
            expected += record(name, i);
        }
        saveHighscoreTable(table);
        EXPECT_EQ(readFile(HIGHSCORE_FILE), expected);
        expectTable(loadHighscoreTable(), table);
    }
}

// A full disk at any byte of a save, or a save killed halfway, leaves the old file whole.
TEST_F(HighscoreFile, SaveCutShortAtAnyByteLeavesThePreviousFile) {
    HighscoreTable newer = loadHighscoreTable();
    setEntryName(newer[0], "Neu");
    newer[0].points = 123456;
    for (std::size_t room = 0; room < HIGHSCORE_FILE_SIZE; ++room) {
        headlessDiskRoom(room);
        ::testing::internal::CaptureStderr();
        saveHighscoreTable(newer);
        ASSERT_EQ(::testing::internal::GetCapturedStderr(),
                  "stapelo: stapelo.hsc could not be written (No space left on device); it stays as it is, and this "
                  "game's result is not saved\n");
        ASSERT_EQ(readFile(HIGHSCORE_FILE), defaultFile()) << "disk full after " << room << " bytes";
        ASSERT_EQ(temporaryFilesIn(), 0) << room;
    }
    // What a killed save leaves behind is neither read nor in the way of the next save.
    writeFile(HIGHSCORE_FILE + ".tmp-AAAAAA"s, "cut");
    expectTable(loadHighscoreTable(), tableOf(defaultFile()));
    headlessDiskRoom(HIGHSCORE_FILE_SIZE);
    saveHighscoreTable(newer);
    expectTable(loadHighscoreTable(), newer);
    EXPECT_EQ(readFile(HIGHSCORE_FILE + ".tmp-AAAAAA"s), "cut");
    EXPECT_EQ(temporaryFilesIn(), 1);
}

// Something by the file's name that cannot be read is shown as the defaults, never replaced. Root
// reads files without read permission, so a directory and a link to itself stand in for such a file.
TEST_F(HighscoreFile, WhatCannotBeReadAsAFileIsLeftAloneAndTheDefaultsAreShown) {
    {
        SCOPED_TRACE("a directory");
        fs::create_directory(HIGHSCORE_FILE);
        writeFile(fs::path(HIGHSCORE_FILE) / "inside", "precious");
        expectTable(loadHighscoreTable(), tableOf(defaultFile()));
        EXPECT_TRUE(fs::is_directory(HIGHSCORE_FILE));
        EXPECT_EQ(readFile(fs::path(HIGHSCORE_FILE) / "inside"), "precious");
        EXPECT_EQ(temporaryFilesIn(), 0);
        fs::remove_all(HIGHSCORE_FILE);
    }
    {
        SCOPED_TRACE("a link to itself");  // a save's rename would replace it
        fs::create_symlink(HIGHSCORE_FILE, HIGHSCORE_FILE);
        expectTable(loadHighscoreTable(), tableOf(defaultFile()));
        EXPECT_TRUE(fs::is_symlink(HIGHSCORE_FILE));
        EXPECT_EQ(temporaryFilesIn(), 0);
    }
}

// A load for the game-over step tells whether a save may replace the file: only a file that is
// there and could not be read is kept, and only then is there a line on the console. The table
// and the file are as a plain load leaves them.
TEST_F(HighscoreFile, LoadToSaveKeepsOnlyAFileThatCannotBeRead) {
    struct Case {
        const char* what;
        std::optional<std::string> file;  // none: no file
        bool failReads;
        std::string readAs, left;
        bool kept;
    };
    const std::string mine = record("Meins", 99999) + record("Deins", 5);
    const Case cases[] = {
        {"no file", std::nullopt, false, defaultFile(), defaultFile(), false},
        {"an empty file", "", false, defaultFile(), defaultFile(), false},
        {"a short file", mine, false, mine + std::string(128, '\0'), mine, false},
        {"a long file", defaultFile() + "xx", false, defaultFile(), defaultFile() + "xx", false},
        {"a file whose reads fail", mine, true, defaultFile(), mine, true},
        {"an empty file whose reads fail", "", true, defaultFile(), "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(HIGHSCORE_FILE);
        if (c.file) writeFile(HIGHSCORE_FILE, *c.file);
        headlessFailReads(c.failReads);
        ::testing::internal::CaptureStderr();
        const LoadedHighscores loaded = loadHighscoresToSave();
        const std::string errors = ::testing::internal::GetCapturedStderr();
        headlessFailReads(false);
        expectTable(loaded.table, tableOf(c.readAs));
        EXPECT_EQ(loaded.fileKept, c.kept);
        EXPECT_EQ(readFile(HIGHSCORE_FILE), c.left);
        EXPECT_EQ(errors, c.kept ? "stapelo: stapelo.hsc could not be read (Input/output error); it stays as it "
                                   "is, and this game's result is not saved\n"
                                 : "");
    }
}

TEST_F(HighscoreFile, FileWithoutReadPermissionIsLeftAloneAndTheDefaultsAreShown) {
    const std::string precious = record("Meins", 99999);
    writeFile(HIGHSCORE_FILE, precious);
    chmod(HIGHSCORE_FILE, 0);
    chmod(folder.c_str(), 0777);  // a save could replace it
    const ChildRun run = runUnprivileged([] { expectTable(loadHighscoreTable(), tableOf(defaultFile())); });
    chmod(folder.c_str(), 0700);
    chmod(HIGHSCORE_FILE, 0600);
    if (run == ChildRun::NoOtherUser) { GTEST_SKIP() << "cannot run as a user that file permissions bind"; }
    EXPECT_EQ(run, ChildRun::Passed);
    EXPECT_EQ(readFile(HIGHSCORE_FILE), precious);
    EXPECT_EQ(temporaryFilesIn(), 0);
}

// A folder that takes no files: the defaults are shown, silently, nothing is left behind, and
// the next load writes them once it can.
TEST_F(HighscoreFile, UnwritableFolderShowsTheDefaultsAndTriesAgainNextTime) {
    chmod(folder.c_str(), 0555);
    const ChildRun run = runUnprivileged([] {
        ::testing::internal::CaptureStderr();
        expectTable(loadHighscoreTable(), tableOf(defaultFile()));
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_FALSE(fs::exists(HIGHSCORE_FILE));
        EXPECT_EQ(temporaryFilesIn(), 0);
    });
    chmod(folder.c_str(), 0700);
    if (run == ChildRun::NoOtherUser) { GTEST_SKIP() << "cannot run as a user that the folder refuses"; }
    EXPECT_EQ(run, ChildRun::Passed);
    loadHighscoreTable();
    EXPECT_EQ(readFile(HIGHSCORE_FILE), defaultFile());
}

// The links in the working folder and in "other", with where each points.
std::map<std::string, std::string> linksHere() {
    std::map<std::string, std::string> links;
    for (const char* place : {".", "other"})
        for (const auto& entry : fs::directory_iterator(place))
            if (entry.is_symlink()) links[entry.path().string()] = fs::read_symlink(entry.path()).string();
    return links;
}

// Where a save goes and what it keeps: through links to the table they end at (the links stay),
// the table's mode, owner and group, a new table's mode from the umask; a folder that takes no new
// files gets the table written in place; a table the player may not write stays as it is, and one
// line says so. The same for a game's result saved under the lock, which is placed in the table
// found there. Permissions bind only a user other than root: those cases run as one.
TEST_F(HighscoreFile, SavesGoWhereTheTableIsAndKeepWhatItHas) {
    struct Case {
        const char* what;
        void (*make)(const std::string& old);  // in the working folder, which has a folder "other"
        unsigned folderMode;
        bool asPlayer;
        const char* table;  // where the table is, through the links; none for a loop
        bool saved, inPlace;
        unsigned mode;       // the table's afterwards
        const char* reason;  // of the line on standard error, when not saved
    };
    const Case cases[] = {
        {"a link to a link to a table in another folder",
         [](const std::string& old) {
             writeFile("other/scores.hsc", old);
             chmod("other/scores.hsc", 0660);
             fs::create_symlink(fs::absolute("other/scores.hsc"), "link.hsc");
             fs::create_symlink("link.hsc", HIGHSCORE_FILE);
         },
         0755, false, "other/scores.hsc", true, false, 0660, ""},
        {"a table of mode 0640, the player's",
         [](const std::string& old) {
             writeFile(HIGHSCORE_FILE, old);
             chmod(HIGHSCORE_FILE, 0640);
             if (geteuid() == 0 && chown(HIGHSCORE_FILE, 65534, 65534) != 0) ADD_FAILURE() << "chown";
         },
         0755, false, HIGHSCORE_FILE, true, false, 0640, ""},
        {"no table", [](const std::string&) {}, 0755, false, HIGHSCORE_FILE, true, false, 0664, ""},
        {"a link to a table not yet there",
         [](const std::string&) { fs::create_symlink("other/new.hsc", HIGHSCORE_FILE); }, 0755, false, "other/new.hsc",
         true, false, 0664, ""},
        {"a loop of links",
         [](const std::string&) {
             fs::create_symlink("loop.hsc", HIGHSCORE_FILE);
             fs::create_symlink(HIGHSCORE_FILE, "loop.hsc");
         },
         0755, false, nullptr, false, false, 0, "Too many levels of symbolic links"},
        {"a writable table, longer than 160 bytes, in a folder that takes no new files",
         [](const std::string& old) {
             writeFile(HIGHSCORE_FILE, old + "more");
             chmod(HIGHSCORE_FILE, 0666);
         },
         0555, true, HIGHSCORE_FILE, true, true, 0666, ""},
        {"a read-only table in a folder that takes no new files",
         [](const std::string& old) {
             writeFile(HIGHSCORE_FILE, old);
             chmod(HIGHSCORE_FILE, 0444);
         },
         0555, true, HIGHSCORE_FILE, false, false, 0444, "Permission denied"},
        {"a read-only table in a folder that takes files",
         [](const std::string& old) {
             writeFile(HIGHSCORE_FILE, old);
             chmod(HIGHSCORE_FILE, 0444);
         },
         0777, true, HIGHSCORE_FILE, false, false, 0444, "Permission denied"},
    };
    HighscoreTable newer = tableOf(defaultFile());
    setEntryName(newer[0], "Neu");
    newer[0].points = 12345;
    const std::string newerBytes = record("Neu", 12345) + defaultFile().substr(16);
    const mode_t umaskBefore = umask(002);
    bool noOtherUser = false;
    for (const Case& c : cases) {
        for (const bool merging : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (merging ? ", saveResult" : ", saveHighscoreTable"));
            chmod(folder.c_str(), 0700);
            for (const auto& entry : fs::directory_iterator(folder)) fs::remove_all(entry.path());
            fs::create_directory("other");
            c.make(record("Alt", 500) + std::string(144, '\0'));
            chmod(folder.c_str(), c.folderMode);
            const std::map<std::string, std::string> links = linksHere();
            struct stat before{};
            const bool existed = c.table && stat(c.table, &before) == 0;
            const std::string kept = existed ? readFile(c.table) : "";
            // The result placed in the table there: first, above "Alt" or the defaults.
            HighscoreTable placed = tableOf(existed ? (kept + std::string(160, '\0')).substr(0, 160) : defaultFile());
            insertResult(placed, 1, 12345);
            setEntryName(placed[0], "Neu");

            const auto saveAndCheck = [&] {
                ::testing::internal::CaptureStderr();
                if (merging) {
                    saveResult(12345, "Neu");
                } else {
                    saveHighscoreTable(newer);
                }
                // A loop of links cannot be read either, and the merging save reads first.
                const std::string failed = merging && !c.table ? "read" : "written";
                EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                          c.saved ? ""
                                  : "stapelo: stapelo.hsc could not be " + failed + " ("s + c.reason +
                                        "); it stays as it is, and this game's result is not saved\n");
                EXPECT_EQ(linksHere(), links);
                EXPECT_EQ(temporaryFilesIn() + temporaryFilesIn("other"), 0);
                if (!c.table) return;
                EXPECT_EQ(readFile(c.table), !c.saved ? kept : merging ? fileOf(placed) : newerBytes);
                struct stat after{};
                ASSERT_EQ(stat(c.table, &after), 0);
                EXPECT_EQ(after.st_mode & 07777, c.mode);
                if (!existed) return;
                EXPECT_EQ(after.st_uid, before.st_uid);
                EXPECT_EQ(after.st_gid, before.st_gid);
                EXPECT_EQ(after.st_ino == before.st_ino, c.inPlace || !c.saved) << "written in place";
            };
            if (!c.asPlayer) {
                saveAndCheck();
                continue;
            }
            const ChildRun run = runUnprivileged(saveAndCheck);
            noOtherUser = noOtherUser || run == ChildRun::NoOtherUser;
            EXPECT_NE(run, ChildRun::Failed);
        }
    }
    umask(umaskBefore);
    chmod(folder.c_str(), 0700);
    if (noOtherUser) { GTEST_SKIP() << "cannot run as a user that permissions bind: those cases were left out"; }
}

// A result is placed in the table as it is on the disk when it is saved, not as it was when its
// game ended: what another copy of the game saved meanwhile stays.
TEST_F(HighscoreFile, AResultIsPlacedInTheTableAsItIsNow) {
    struct Case {
        const char* what;
        std::optional<std::string> now;  // none: no file
        bool failReads;
        std::string after;  // the file afterwards
        std::string errors;
    };
    const std::string defaults = defaultFile();
    const auto place = [&](const std::string& table, int at) {
        HighscoreTable placed = tableOf(table);
        insertResult(placed, at, 5000);
        setEntryName(placed[at - 1], "Zweite");
        return fileOf(placed);
    };
    const std::string full = [] {
        std::string bytes;
        for (int i = 0; i < HIGHSCORE_PLACES; ++i) bytes += record("Voll", 90000);
        return bytes;
    }();
    const std::string erste = fileOf([&] {
        HighscoreTable table = tableOf(defaults);
        insertResult(table, 4, 7500);
        setEntryName(table[3], "Erste");
        return table;
    }());
    const Case cases[] = {
        {"another copy saved above it", erste, false, place(erste, 8), ""},
        {"the same table as at its start", defaults, false, place(defaults, 7), ""},
        {"no longer earns a place", full, false, full, ""},
        {"missing now", std::nullopt, false, place(defaults, 7), ""},
        {"empty now", "", false, place(defaults, 7), ""},
        {"unreadable now", erste, true, erste,
         "stapelo: stapelo.hsc could not be read (Input/output error); it stays as it is, and this game's result is "
         "not saved\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(HIGHSCORE_FILE);
        if (c.now) writeFile(HIGHSCORE_FILE, *c.now);
        headlessFailReads(c.failReads);
        ::testing::internal::CaptureStderr();
        saveResult(5000, "Zweite");
        const std::string errors = ::testing::internal::GetCapturedStderr();
        headlessFailReads(false);
        EXPECT_EQ(readFile(HIGHSCORE_FILE), c.after);
        EXPECT_EQ(errors, c.errors);
        EXPECT_EQ(temporaryFilesIn(), 0);
    }
}

// Two copies of the game saving at the same moment, over and over, from a missing table: each
// copy's first load writes the defaults, then both save five results each, all of which beat
// every default. The table must end with all ten, whatever the order the two came in.
TEST_F(HighscoreFile, TwoCopiesSavingAtOnceLoseNoResult) {
    constexpr int ROUNDS = 10, RESULTS = 5;
    for (int round = 0; round < ROUNDS; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        fs::remove(HIGHSCORE_FILE);
        int go[2];
        ASSERT_EQ(pipe(go), 0);
        std::fflush(stdout);
        std::fflush(stderr);
        pid_t copies[2];
        for (int copy = 0; copy < 2; ++copy) {
            copies[copy] = fork();
            ASSERT_GE(copies[copy], 0);
            if (copies[copy] == 0) {
                close(go[1]);
                char start;
                if (read(go[0], &start, 1) != 0) _exit(2);  // both start when the pipe closes
                loadHighscoreTable();
                for (int r = 0; r < RESULTS; ++r)
                    saveResult(20000 + 1000 * static_cast<std::uint32_t>(copy) + r, copy ? "Zweite" : "Erste");
                _exit(0);
            }
        }
        close(go[0]);
        close(go[1]);
        for (const pid_t copy : copies) {
            int status = 0;
            waitpid(copy, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        std::string expected;
        for (int copy = 1; copy >= 0; --copy)
            for (int r = RESULTS - 1; r >= 0; --r)
                expected += record(copy ? "Zweite" : "Erste", 20000 + 1000 * static_cast<std::uint32_t>(copy) + r);
        ASSERT_EQ(readFile(HIGHSCORE_FILE), expected);
        EXPECT_EQ(temporaryFilesIn(), 0);
    }
}

// The panel on the Screen, compared with the same texts drawn at their places on an image of its own.
struct HighscorePanel : HighscoreFile {
    int liveBefore = 0;
    void SetUp() override {
        HighscoreFile::SetUp();
        headlessReset();
        setupDisplay();
        liveBefore = liveImageCount();
    }
    void TearDown() override {
        EXPECT_EQ(liveImageCount(), liveBefore);
        HighscoreFile::TearDown();
    }
};

// The title screen's panel loads too: a file it cannot read shows as the defaults and stays, and
// the panel says nothing on the console (it comes back every minute).
TEST_F(HighscorePanel, FileWhoseReadsFailIsShownAsTheDefaultsAndLeftAlone) {
    const std::string mine = record("Meins", 99999);
    writeFile(HIGHSCORE_FILE, mine);
    OwnedImage font = buildGameFont();
    showHighscores(font.get());
    std::vector<Colour> readable(Screen()->pixels, Screen()->pixels + 800 * 600);
    fs::remove(HIGHSCORE_FILE);
    showHighscores(font.get());  // the defaults, written
    const std::vector<Colour> defaults(Screen()->pixels, Screen()->pixels + 800 * 600);
    ASSERT_NE(readable, defaults);

    writeFile(HIGHSCORE_FILE, mine);
    headlessFailReads(true);
    ::testing::internal::CaptureStderr();
    showHighscores(font.get());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    headlessFailReads(false);
    EXPECT_TRUE(std::vector<Colour>(Screen()->pixels, Screen()->pixels + 800 * 600) == defaults);
    EXPECT_EQ(readFile(HIGHSCORE_FILE), mine);
    EXPECT_EQ(temporaryFilesIn(), 0);
}

TEST_F(HighscorePanel, ShowsTheFileInFileOrderInItsThreeColumns) {
    std::string unsorted;
    for (std::uint32_t place = 1; place <= 10; ++place)
        unsorted += record(place == 4 ? "\xC4gid\xFF" : "Spieler " + std::to_string(place), place * place * 1000);
    for (const std::string& file : {std::string(), unsorted}) {  // no file first: the defaults
        if (!file.empty()) writeFile(HIGHSCORE_FILE, file);
        const HighscoreTable expected = tableOf(file.empty() ? defaultFile() : file);
        OwnedImage font = buildGameFont();
        OwnedImage reference = createImage(800, 600, 0x00404040);
        fillBox(Screen(), 0, 0, 799, 599, 0x00404040);
        fillBox(reference.get(), 460, 320, 679, 499, 0);
        for (int place = 1; place <= 10; ++place) {
            const std::string digits = std::to_string(place), points = std::to_string(expected[place - 1].points);
            const int y = 302 + 18 * place;
            drawText(reference.get(), 480 - textWidth(font.get(), digits), y, digits, font.get());
            drawText(reference.get(), 500, y, entryName(expected[place - 1]), font.get());
            drawText(reference.get(), 670 - textWidth(font.get(), points), y, points, font.get());
        }
        showHighscores(font.get());
        EXPECT_EQ(readFile(HIGHSCORE_FILE), file.empty() ? defaultFile() : file);
        int wrong = 0;
        for (int i = 0; i < 800 * 600; ++i) wrong += Screen()->pixels[i] != reference->pixels[i];
        EXPECT_EQ(wrong, 0) << (file.empty() ? "defaults" : "unsorted file");
        // "10" ends where "9" ends, so it starts further left.
        EXPECT_LT(480 - textWidth(font.get(), "10"), 480 - textWidth(font.get(), "9"));
    }
}

}  // namespace
