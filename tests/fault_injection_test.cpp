// Faults from outside, met by the real code: saves killed with SIGKILL at random points, a disk that
// is full, sound files that are garbage, and a working folder that takes no files, the last three
// while the whole program plays on the headless backend.
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "app/flow.h"
#include "flow_steps.h"
#include "game_support.h"
#include "menu/highscores.h"
#include "menu/main_menu.h"
#include "platform/headless/headless.h"
#include "unprivileged.h"

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeFile(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

HighscoreTable tableOf(const char* name, std::uint32_t topPoints) {
    HighscoreTable table{};
    for (int i = 0; i < HIGHSCORE_PLACES; ++i) {
        setEntryName(table[i], name);
        table[i].points = topPoints - static_cast<std::uint32_t>(i);
    }
    return table;
}

// The bytes a save of `table` leaves, taken from a save in a folder of its own.
std::string savedBytes(const HighscoreTable& table) {
    const fs::path here = fs::current_path();
    char pattern[] = "/tmp/stapelo_bytes_XXXXXX";
    if (!mkdtemp(pattern)) return {};
    fs::current_path(pattern);
    saveHighscoreTable(table);
    std::string bytes = readFile(HIGHSCORE_FILE);
    fs::current_path(here);
    fs::remove_all(pattern);
    return bytes;
}

// Pressed and let go before the next poll: read once.
void tapKey(double at, int scancode) {
    headlessPressKey(at, scancode);
    headlessReleaseKey(at + 0.0001, scancode);
}

// What a visit is asked to do, and what it saw.
struct Visit {
    double titleSeconds = 0.2;
    std::string name = "Robo";
    bool mix = false;
    bool gamePlayed = false, entryAsked = false;
    long long mixedFrames = 0, loudSamples = 0;
};

// One whole visit: the title screen for a while, Space, a game with Down held (every piece drops
// straight down the middle, so the well is full after a dozen or so), and the name entry when it
// comes, up to the return to the title screen.
void playVisit(Visit& visit) {
    bool started = false, decided = false;
    std::vector<std::int16_t> mix(2 * 441);
    headlessOnPause([&](int milliseconds) {
        const double now = timerSeconds();
        if (!started) {
            started = true;
            headlessPressKey(now + visit.titleSeconds, KEY_SPACE);
            headlessReleaseKey(now + visit.titleSeconds + 0.05, KEY_SPACE);
        }
        if (runningScene() == Scene::Game && !visit.gamePlayed) {
            visit.gamePlayed = true;
            headlessPressKey(now, KEY_DOWN);
            tapKey(now + 0.5, KEY_M);
            tapKey(now + 0.9, KEY_S);
            tapKey(now + 1.3, KEY_S);
        }
        if (runningScene() == Scene::NameEntry && !decided) {  // the pause before the decision
            decided = true;
            headlessReleaseKey(now, KEY_DOWN);
            for (size_t i = 0; i < visit.name.size(); ++i)
                headlessTypeText(now + 0.3 + 0.07 * static_cast<double>(i), visit.name.substr(i, 1));
            headlessPressKey(now + 1.0, KEY_ENTER);
            headlessReleaseKey(now + 1.05, KEY_ENTER);
        }
        if (visit.mix)
            for (int ms = 0; ms < milliseconds; ms += 10) {
                soundMix(mix.data(), 441);
                visit.mixedFrames += 441;
                for (std::int16_t sample : mix) visit.loudSamples += sample != 0;
            }
    });
    Flow flow;
    stepFlowUntil(flow, [&](const Flow& f) {
        if (f.scene == Scene::NameEntry && f.started) visit.entryAsked = f.entry.place.has_value();
        return false;
    });
    headlessOnPause(nullptr);
}

// A child process that dies with the test, and is killed and reaped however the test ends.
struct Child {
    pid_t pid = fork();
    Child() {
        if (pid == 0) prctl(PR_SET_PDEATHSIG, SIGKILL);
    }
    ~Child() {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    int wait() {
        int status = 0;
        waitpid(pid, &status, 0);
        pid = 0;
        return status;
    }
};

// The child saves two tables by turns as fast as it can and is killed at a random moment, by
// SIGKILL, or by SIGTERM and SIGINT as a logout or Ctrl+C sends them (the game keeps their
// default action): what is left is always one of the two tables, whole. `inPlace`: the child
// saves as a user for whom the folder takes no new files, so that every save is the one write
// into the table itself.
void killSavesAtRandom(const fs::path& folder, bool inPlace) {
    const HighscoreTable older = tableOf("Alt", 5000), newer = tableOf("Neu", 7000);
    const std::string olderBytes = savedBytes(older), newerBytes = savedBytes(newer);
    ASSERT_EQ(olderBytes.size(), HIGHSCORE_FILE_SIZE);
    saveHighscoreTable(older);
    struct stat table{};
    ASSERT_EQ(stat(HIGHSCORE_FILE, &table), 0);
    if (inPlace) {
        chmod(HIGHSCORE_FILE, 0666);
        chmod(folder.c_str(), 0555);
    }

    std::mt19937 random(1105);
    constexpr int KILLS = 200;
    constexpr int SIGNALS[] = {SIGKILL, SIGTERM, SIGINT};
    int leftNewer = 0;
    for (int kill = 0; kill < KILLS; ++kill) {
        int pipeEnds[2];
        ASSERT_EQ(pipe(pipeEnds), 0);
        Child child;
        ASSERT_GE(child.pid, 0);
        if (child.pid == 0) {
            // As the game has them, whatever the test runner inherited (a script's background job
            // ignores SIGINT).
            std::signal(SIGINT, SIG_DFL);
            std::signal(SIGTERM, SIG_DFL);
            close(pipeEnds[0]);
            if (inPlace && !becomeUnprivileged()) _exit(3);
            for (unsigned long i = 0;; ++i) {
                saveHighscoreTable(i % 2 ? newer : older);
                const char saved = 1;
                if (write(pipeEnds[1], &saved, 1) != 1) _exit(3);
            }
        }
        close(pipeEnds[1]);
        // After one to three whole saves, somewhere in a later one.
        const int saves = std::uniform_int_distribution<int>(1, 3)(random);
        char byte;
        for (int s = 0; s < saves; ++s) ASSERT_EQ(read(pipeEnds[0], &byte, 1), 1);
        // A sleep, not a busy wait: on a busy machine the child may share one processor with this
        // process, and would then stand still at its last report until killed there.
        const timespec pause{0, std::uniform_int_distribution<long>(1000, 300000)(random)};
        nanosleep(&pause, nullptr);
        const int signal = SIGNALS[kill % std::size(SIGNALS)];
        ASSERT_EQ(::kill(child.pid, signal), 0);
        const int status = child.wait();
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "the child ended by itself: " << status;
        close(pipeEnds[0]);

        const std::string left = readFile(HIGHSCORE_FILE);
        ASSERT_TRUE(left == olderBytes || left == newerBytes) << "kill " << kill << " left " << left.size() << " bytes";
        leftNewer += left == newerBytes;
        const HighscoreTable loaded = loadHighscoreTable();
        EXPECT_EQ(entryName(loaded[0]), left == olderBytes ? "Alt" : "Neu");
    }
    chmod(folder.c_str(), 0700);
    const int leftTemporary = temporaryFilesIn();  // each save killed while writing one leaves it
    std::printf(
        "faults injected: %d saves%s killed, %d of them with the temporary file written or half written, %d "
        "leaving the newer table\n",
        KILLS, inPlace ? " in place" : "", leftTemporary, leftNewer);
    EXPECT_GT(leftNewer, 0) << "no save was ever whole";
    if (!inPlace) {
        EXPECT_GT(leftTemporary, 0) << "no kill came during a save";
        return;
    }
    struct stat after{};
    ASSERT_EQ(stat(HIGHSCORE_FILE, &after), 0);
    EXPECT_EQ(after.st_ino, table.st_ino) << "the table was replaced, not written in place";
    EXPECT_EQ(leftTemporary, 0);
}

using FaultInjection = PlayFixture;

TEST_F(FaultInjection, SavesKilledAtRandomPointsLeaveAWholeOldOrNewTable) { killSavesAtRandom(folder, false); }

TEST_F(FaultInjection, SavesInPlaceKilledAtRandomPointsLeaveAWholeOldOrNewTable) {
    if (runUnprivileged([] {}) == ChildRun::NoOtherUser) { GTEST_SKIP() << "cannot run as a user the folder refuses"; }
    killSavesAtRandom(folder, true);
}

void fillDisk(const char* name) {
    std::ofstream filler(name, std::ios::binary);
    const std::string block(512, 'x');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {}
}

// A small tmpfs filled to the last block: a save is refused and the old file stays, also when the
// name entry of a whole game saves; once there is room again, saves work.
TEST_F(FaultInjection, FullDiskKeepsTheOldFile) {
    if (geteuid() != 0) GTEST_SKIP() << "a full disk needs a small tmpfs, and mounting one needs root";
    const fs::path disk = folder / "disk";
    fs::create_directory(disk);
    if (mount("tmpfs", disk.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    fs::current_path(disk);

    saveHighscoreTable(tableOf("Klein", 10));  // every game earns place 1
    const std::string before = readFile(HIGHSCORE_FILE);
    ASSERT_EQ(before.size(), HIGHSCORE_FILE_SIZE);
    fillDisk("filler");
    saveHighscoreTable(tableOf("Voll", 90000));
    EXPECT_EQ(readFile(HIGHSCORE_FILE), before);
    EXPECT_EQ(temporaryFilesIn(), 0);

    Visit visit;  // silent: the sound files would not fit
    playVisit(visit);
    EXPECT_TRUE(visit.entryAsked);
    EXPECT_EQ(readFile(HIGHSCORE_FILE), before) << "the entry's save on the full disk";
    EXPECT_EQ(temporaryFilesIn(), 0);
    EXPECT_EQ(liveImageCount(), liveBefore);

    fs::remove("filler");
    saveHighscoreTable(tableOf("Frei", 80000));
    EXPECT_EQ(readFile(HIGHSCORE_FILE), savedBytes(tableOf("Frei", 80000)));
    std::printf("faults injected: 2 saves on a full disk\n");

    fs::current_path(folder);
    EXPECT_EQ(umount2(disk.c_str(), MNT_DETACH), 0) << std::strerror(errno);
}

// Garbage under the five sound names: the title screen and a game play silently to their end.
TEST_F(FaultInjection, CorruptSoundFilesPlaySilence) {
    writeSoundFiles();
    const std::string wav = readFile("main.snd");
    std::string random(4096, '\0');
    std::mt19937 bytes(7);
    for (char& c : random) c = static_cast<char>(bytes());
    struct Case {
        const char* name;
        std::string bytes;
        bool audible;
    };
    const Case cases[] = {
        {"whole files, to show that the mix is heard", wav, true},
        {"random bytes", random, false},
        {"WAV header cut", wav.substr(0, 30), false},
        {"empty file", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* name : {"main.snd", "game.snd", "snd0.snd", "snd1.snd", "snd2.snd"}) writeFile(name, c.bytes);
        Visit visit;
        visit.mix = true;
        playVisit(visit);
        EXPECT_TRUE(visit.gamePlayed);
        EXPECT_GT(visit.mixedFrames, 44100);
        EXPECT_EQ(visit.loudSamples > 0, c.audible) << visit.loudSamples;
        EXPECT_EQ(liveImageCount(), liveBefore);
    }
    std::printf("faults injected: 3 sets of corrupt sound files\n");
}

// The folder is made read-only and a child process plays in it as a user that cannot write it
// (root writes anywhere): the panel shows what it can, games end, names are asked for; a table the
// player may write gets them, written in place, and one the player may not write stays as it is,
// each lost name told in one line on standard error.
TEST_F(FaultInjection, UnwritableWorkingFolderKeepsTheGameRunning) {
    writeSoundFiles();
    const std::string lowScores = savedBytes(tableOf("Null", 9));  // 9 down to 0: every game earns place 1
    const std::string lost =
        "stapelo: stapelo.hsc could not be written (Permission denied); it stays as it is, and this game's result is "
        "not saved\n";
    struct Case {
        const char* name;
        unsigned tableMode;  // 0: no table
        const std::string told;
    };
    const Case cases[] = {
        {"a table the player may write", 0666, ""},
        {"a table the player may not write", 0444, lost + lost},
        {"no table", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(HIGHSCORE_FILE);
        if (c.tableMode) {
            writeFile(HIGHSCORE_FILE, lowScores);
            chmod(HIGHSCORE_FILE, c.tableMode);
        }
        chmod(folder.c_str(), 0555);
        const ChildRun run = runUnprivileged([&] {
            std::FILE* probe = std::fopen("probe", "wb");
            EXPECT_EQ(probe, nullptr) << "the folder takes files";
            if (probe) std::fclose(probe);
            ::testing::internal::CaptureStderr();
            for (int round = 0; round < 2; ++round) {
                Visit visit;
                visit.titleSeconds = 31;  // long enough for the highscore panel
                playVisit(visit);
                EXPECT_TRUE(visit.gamePlayed);
                EXPECT_EQ(visit.entryAsked, c.tableMode != 0) << "the defaults, in memory only, hold no place for it";
                EXPECT_EQ(liveImageCount(), liveBefore);
            }
            EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.told);
        });
        chmod(folder.c_str(), 0700);
        if (run == ChildRun::NoOtherUser) { GTEST_SKIP() << "cannot drop root to a user that the folder refuses"; }
        EXPECT_EQ(run, ChildRun::Passed) << "the run in the read-only folder";
        if (c.tableMode == 0666) {
            const HighscoreTable saved = loadHighscoreTable();
            EXPECT_EQ(entryName(saved[0]), "Robo");
            EXPECT_EQ(entryName(saved[1]), "Robo");
        } else if (c.tableMode) {
            EXPECT_EQ(readFile(HIGHSCORE_FILE), lowScores);
        } else {
            EXPECT_FALSE(fs::exists(HIGHSCORE_FILE));
        }
        EXPECT_EQ(temporaryFilesIn(), 0);
    }
    std::printf("faults injected: 6 visits in a read-only folder\n");
}

}  // namespace
