// The robot player: whole visits of the program on the headless backend (title screen, a game
// steered by a board evaluation or played by random keys, the name entry) with the game's rules
// checked after every landing and every screen. Exits 1 on the first broken rule, with its seed.
#include <sndfile.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/flow.h"
#include "app/startup.h"
#include "game/board.h"
#include "game/game_loop.h"
#include "menu/highscores.h"
#include "menu/main_menu.h"
#include "menu/name_entry.h"
#include "own_folder.h"
#include "platform/headless/headless.h"
#include "platform/headless/sound_probe.h"
#include "platform/sound/sound.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Options {
    int games = 200;
    std::uint64_t seed = 1;
    int pieces = 150;          // a steered game stops steering after about this many landings
    double gameMinutes = 30;   // ... or after this much virtual time
    double randomShare = 0.2;  // share of games played by random keys
    double titleHours = 1.0;   // how long the first title visit waits before Space
    int mixRate = 4000;        // Hz the sound is mixed at as virtual time passes; 0 mixes nothing
    int progressEvery = 0;     // games between progress lines; 0 for none
};

// The well as the robot sees it: rows top to bottom, columns left to right, colour indices.
using Cells = std::array<std::array<int, BOARD_COLUMNS>, BOARD_ROWS>;
// A piece's 4 x 4 box, indexed [k][j]: box column k, box row j, like the game's PieceImage.
using Box = std::array<std::array<int, PIECE_BOX>, PIECE_BOX>;

constexpr int TITLE_IMAGES = 3;  // the visit's font, credits image and credits window
constexpr int GAME_IMAGES = 4;   // the game's font, board, current and next piece
constexpr int ENTRY_IMAGES = 1;  // the entry's font
constexpr double TAP = 0.0001;   // a press released before the next batch of key events
constexpr double KEY_TIMEOUT = 2.0;
constexpr int NO_MOVE = -100;
constexpr double ENDING_LIMIT = 600;  // virtual seconds a game may last once nobody steers it
constexpr double RANDOM_KEYS_MINUTES = 2;
constexpr int MIX_CHUNK_MS = 46;      // like a sound device that asks for 2048 frames at 44100 Hz
constexpr int FRESH_FILE_EVERY = 25;  // visits between two removals of the highscore file

enum class Style { Steered, Random };

// What the game looked like when its piece was about to land.
struct Snapshot {
    Cells board{};
    Box current{};
    Box next{};
    PiecePosition position;
    std::int32_t points = 0;
    int level = 1;
};

struct Totals {
    long long games = 0, steeredGames = 0, landings = 0, rows = 0, points = 0, entries = 0;
    long long steeredRows = 0, mostRows = 0, longestGame = 0;
    int highestLevel = 1;
    double titleSeconds = 0, gameSeconds = 0, afterSeconds = 0;
    long long passes = 0;
    double codeSeconds = 0;  // real time spent in the game's code between two pauses
    Clock::duration longestPass{};
    std::string longestPassWhere;
    std::array<long long, 6> passesBelow{};  // under 1 us, 10 us, 100 us, 1 ms, 10 ms, and longer
};

struct Steering {
    bool planned = false;
    int turnsLeft = 0;
    int targetX = 0;
    int refusedMoves = 0;
    int movedFrom = NO_MOVE;  // the column a sideways tap started from
    bool dropped = false;
    int pendingKey = 0;  // the key held until the game acts on it; 0 for none
    double pendingLastKey = 0;
    double pendingSince = 0;
};

struct Robot {
    Options options;
    std::mt19937_64 random;
    Totals totals;
    fs::path folder;
    const char* stage = "start";  // where a broken rule was seen

    // This visit.
    Style style = Style::Steered;
    int liveBase = 0;
    double visitStart = 0, gameStart = 0;
    bool visitPlanned = false;
    std::optional<Snapshot> landing;  // taken once the piece is marked landed, checked once it has
    long long gameLandings = 0, gameRows = 0;
    long long pieceLimit = 0;
    bool topReached = false;
    Steering steering;
    bool gameEnded = false, decisionSeen = false, expectEntry = false, entryShown = false, entryTyped = false;
    std::string expectedName;
    std::int32_t finalPoints = 0;

    // The highscore table the file must hold: none until the game first wrote it.
    std::optional<HighscoreTable> table;

    Clock::time_point lastReturn{};
    bool timing = false;
    std::vector<std::int16_t> mixBuffer;
    int unmixedMs = 0;
};

Robot robot;

[[noreturn]] void fail(const char* format, ...) {
    std::fprintf(stderr, "robot: broken rule in game %lld (%s, virtual time %.3f s): ", robot.totals.games + 1,
                 robot.stage, timerSeconds());
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fprintf(stderr,
                 "\nreplay: robot --seed %llu --games %lld --pieces %d --game-minutes %g --random-share %g "
                 "--title-hours %g --mix-rate %d\nworking folder kept: %s\n",
                 static_cast<unsigned long long>(robot.options.seed), robot.totals.games + 1, robot.options.pieces,
                 robot.options.gameMinutes, robot.options.randomShare, robot.options.titleHours, robot.options.mixRate,
                 robot.folder.c_str());
    std::_Exit(1);
}

double uniform(double low, double high) { return std::uniform_real_distribution<double>(low, high)(robot.random); }
int below(int count) { return static_cast<int>(std::uniform_int_distribution<int>(0, count - 1)(robot.random)); }

void tap(int scancode, double at) {
    headlessPressKey(at, scancode);
    headlessReleaseKey(at + TAP, scancode);
}

// ---- The rules of the well, as the robot models them ----

int levelThreshold(int level) { return static_cast<int>(LEVEL_BASE_POINTS) << (level - 1); }

// The level that the points have reached: one rise per threshold, at most 10.
int levelForPoints(std::int64_t points) {
    int level = 1;
    while (level < MAX_LEVEL && points >= levelThreshold(level)) ++level;
    return level;
}

Cells readBoard(const Board* board) {
    Cells cells{};
    for (int r = 0; r < BOARD_ROWS; ++r)
        for (int c = 0; c < BOARD_COLUMNS; ++c) cells[r][c] = static_cast<int>(getPixel(board, c, r));
    return cells;
}

Box readBox(const PieceImage* piece) {
    Box box{};
    for (int k = 0; k < PIECE_BOX; ++k)
        for (int j = 0; j < PIECE_BOX; ++j) box[k][j] = static_cast<int>(getPixel(piece, k, j));
    return box;
}

Box turned(const Box& box) {
    Box out{};
    for (int k = 0; k < PIECE_BOX; ++k)
        for (int j = 0; j < PIECE_BOX; ++j) out[k][j] = box[3 - j][k];
    return out;
}

// Nothing is tested beyond the side walls or while the box's top row is above the well; row 30 is the floor.
bool fits(const Box& box, int bx, int by, const Cells& cells) {
    for (int k = 0; k < PIECE_BOX; ++k)
        for (int j = 0; j < PIECE_BOX; ++j) {
            const bool tested = bx + k >= 0 && bx + k < BOARD_COLUMNS && by >= 0 && by + j <= BOARD_ROWS;
            if (!tested || box[k][j] == 0) continue;
            if (by + j == BOARD_ROWS || cells[by + j][bx + k] != 0) return false;
        }
    return true;
}

std::pair<int, int> filledColumns(const Box& box) {
    int left = PIECE_BOX, right = -1;
    for (int k = 0; k < PIECE_BOX; ++k)
        for (int j = 0; j < PIECE_BOX; ++j)
            if (box[k][j] != 0) left = std::min(left, k), right = std::max(right, k);
    return {left, right};
}

// Stamps the box; true when its top row is at row 0 or above.
bool stamp(const Box& box, int x, int y, Cells& cells) {
    for (int j = 0; j < PIECE_BOX; ++j)
        for (int k = 0; k < PIECE_BOX; ++k)
            if (box[k][j] != 0 && x + k >= 0 && x + k < BOARD_COLUMNS && y + j >= 0 && y + j < BOARD_ROWS)
                cells[y + j][x + k] = box[k][j];
    return y <= 0;
}

int lowestFullRow(const Cells& cells) {
    for (int r = BOARD_ROWS - 1; r >= 0; --r)
        if (std::all_of(cells[r].begin(), cells[r].end(), [](int v) { return v != 0; })) return r;
    return -1;
}

void removeRow(int row, Cells& cells) {
    for (int r = row; r > 0; --r) cells[r] = cells[r - 1];
    cells[0].fill(0);
}

// One landing as the game must play it: stamp, five points, rows one at a time from the lowest, each
// followed by the level check.
struct LandingResult {
    Cells cells;
    std::int32_t points;
    int level;
    int rows = 0;
    bool top;
};

LandingResult land(const Snapshot& s) {
    LandingResult result{s.board, s.points + POINTS_PER_PIECE, s.level, 0, false};
    result.top = stamp(s.current, s.position.x, s.position.y, result.cells);
    std::int64_t threshold = levelThreshold(result.level);
    do {
        const int row = lowestFullRow(result.cells);
        if (row != -1) {
            removeRow(row, result.cells);
            result.points += POINTS_PER_ROW;
            ++result.rows;
        }
        if (result.points >= threshold && result.level < MAX_LEVEL) threshold = levelThreshold(++result.level);
    } while (lowestFullRow(result.cells) != -1);
    return result;
}

bool sameUpToTurns(const Box& a, Box b) {
    for (int t = 0; t < 4; ++t, b = turned(b))
        if (a == b) return true;
    return false;
}

// A new piece: one colour of 1..5, three or four cells, a shape of the table turned 1 to 3 times.
bool validNewPiece(const Box& box) {
    int colour = 0, cells = 0;
    for (const auto& column : box)
        for (int v : column) {
            if (v == 0) continue;
            if (v < 1 || v > 5 || (colour != 0 && v != colour)) return false;
            colour = v;
            ++cells;
        }
    if (cells < 3) return false;
    for (const auto& shape : PIECE_SHAPES) {
        Box table{};
        for (int k = 0; k < PIECE_BOX; ++k)
            for (int j = 0; j < PIECE_BOX; ++j) table[k][j] = shape[4 * k + j] == 1 ? colour : 0;
        Box turn = turned(table);
        for (int t = 1; t <= 3; ++t, turn = turned(turn))
            if (turn == box) return true;
    }
    return false;
}

// ---- Steering: every orientation and column, scored by height, holes, bumpiness and rows ----

double evaluate(const Cells& cells, int rows, bool top) {
    if (top) return -1e9;
    int height = 0, holes = 0, bumpiness = 0, previous = -1;
    for (int c = 0; c < BOARD_COLUMNS; ++c) {
        int r = 0;
        while (r < BOARD_ROWS && cells[r][c] == 0) ++r;
        const int columnHeight = BOARD_ROWS - r;
        for (; r < BOARD_ROWS; ++r) holes += cells[r][c] == 0;
        height += columnHeight;
        if (previous >= 0) bumpiness += std::abs(columnHeight - previous);
        previous = columnHeight;
    }
    return -0.51 * height + 0.76 * rows - 0.36 * holes - 0.18 * bumpiness;
}

void plan(const Game& game) {
    const Cells cells = readBoard(game.board.get());
    Box box = readBox(game.current.get());
    double best = -1e18;
    Steering& s = robot.steering;
    s = Steering{};
    s.planned = true;
    s.targetX = game.position.x;
    for (int turns = 0; turns < 4; ++turns, box = turned(box)) {
        const auto [left, right] = filledColumns(box);
        for (int x = -left; x <= BOARD_COLUMNS - 1 - right; ++x) {
            int y = SPAWN_Y;
            while (fits(box, x, y + 1, cells)) ++y;
            Snapshot trial;
            trial.board = cells;
            trial.current = box;
            trial.position = {x, y};
            const LandingResult after = land(trial);
            const double score = evaluate(after.cells, after.rows, after.top);
            if (score > best) {
                best = score;
                s.turnsLeft = turns;
                s.targetX = x;
            }
        }
    }
}

// Like a player, the robot holds a key until the game has acted on it (its last key time moved),
// or lets go after a long wait, and then releases it before the key's delay would repeat it.
bool keyStillPending(const Game& game) {
    Steering& s = robot.steering;
    if (s.pendingKey == 0) return false;
    if (game.lastKeyTime != s.pendingLastKey || timerSeconds() - s.pendingSince > KEY_TIMEOUT) {
        headlessReleaseKey(timerSeconds(), s.pendingKey);
        s.pendingKey = 0;
        return false;
    }
    return true;
}

void pressForGame(const Game& game, int scancode) {
    Steering& s = robot.steering;
    s.pendingKey = scancode;
    s.pendingLastKey = game.lastKeyTime;
    s.pendingSince = timerSeconds();
    headlessPressKey(timerSeconds(), scancode);
}

bool steeringOver() {
    const double minutes = robot.style == Style::Random ? std::min(robot.options.gameMinutes, RANDOM_KEYS_MINUTES)
                                                        : robot.options.gameMinutes;
    return robot.gameLandings >= robot.pieceLimit || timerSeconds() - robot.gameStart > 60 * minutes;
}

void steer(const Game& game) {
    Steering& s = robot.steering;
    if (keyStillPending(game)) return;
    if (game.paused) return pressForGame(game, KEY_P);
    if (s.dropped) return;
    if (!s.planned) {
        if (steeringOver() || robot.style == Style::Random) {
            s = Steering{};
            s.planned = true;
            s.targetX = game.position.x;
        } else {
            plan(game);
        }
    }
    if (s.turnsLeft > 0) {
        --s.turnsLeft;
        return pressForGame(game, KEY_UP);
    }
    // The wall rule after a turn may have shifted the piece; a piece that cannot get there drops.
    const int x = game.position.x;
    if (s.movedFrom == x) ++s.refusedMoves;
    s.movedFrom = NO_MOVE;
    if (x != s.targetX && s.refusedMoves < 2) {
        s.movedFrom = x;
        return pressForGame(game, x < s.targetX ? KEY_RIGHT : KEY_LEFT);
    }
    s.dropped = true;
    pressForGame(game, KEY_DOWN);
}

// Random presses of the game's keys, held for random times, and text typed into the key buffer.
void playRandomKeys(const Game& game) {
    if (steeringOver()) return steer(game);
    if (uniform(0, 1) > 0.02) return;
    static constexpr int KEYS[] = {KEY_LEFT, KEY_RIGHT, KEY_UP, KEY_DOWN, KEY_P, KEY_M, KEY_S};
    const int key = KEYS[below(static_cast<int>(std::size(KEYS)))];
    const double now = timerSeconds();
    headlessPressKey(now, key);
    headlessReleaseKey(now + (below(3) == 0 ? TAP : uniform(0.01, 0.6)), key);
    if (below(20) == 0) headlessTypeText(now, std::string(1, static_cast<char>(32 + below(223))));
}

// ---- Checks ----

void expectLiveImages(int extra, const char* screen) {
    if (liveImageCount() != robot.liveBase + extra)
        fail("%d live images on the %s, %d expected", liveImageCount(), screen, robot.liveBase + extra);
}

void checkLanding(const Game& game) {
    const Snapshot& before = *robot.landing;
    const LandingResult after = land(before);
    const Cells cells = readBoard(game.board.get());
    for (int r = 0; r < BOARD_ROWS; ++r)
        for (int c = 0; c < BOARD_COLUMNS; ++c)
            if (cells[r][c] < 0 || cells[r][c] > 5) fail("board cell (%d, %d) holds %d", c, r, cells[r][c]);
    if (cells != after.cells)
        fail("the board after a landing at (%d, %d) is not the stamped board less its full rows", before.position.x,
             before.position.y);
    ++robot.gameLandings;
    robot.gameRows += after.rows;
    const std::int64_t expected = POINTS_PER_PIECE * robot.gameLandings + POINTS_PER_ROW * robot.gameRows;
    if (game.state.points != after.points || game.state.points != expected)
        fail("%d points after %lld landings and %lld rows, %lld expected", game.state.points, robot.gameLandings,
             robot.gameRows, static_cast<long long>(expected));
    if (game.state.level != after.level || game.state.level != levelForPoints(game.state.points))
        fail("level %d at %d points, %d expected", game.state.level, game.state.points, after.level);
    if (game.gameOver != after.top)
        fail("game over is %d after a landing with its box at row %d", game.gameOver, before.position.y);
    // Keys of the landing's own pass may already have turned the new piece.
    if (!sameUpToTurns(readBox(game.current.get()), before.next)) fail("the next piece did not become the current one");
    if (!validNewPiece(readBox(game.next.get()))) fail("the new next piece is not a turned piece of the table");
    if (game.position.y > SPAWN_Y + 2) fail("the new piece starts at row %d", game.position.y);
    robot.topReached = after.top;
    robot.landing.reset();
    // A key tapped for the old piece and not yet taken acts on the new one: wait for it.
    const Steering old = robot.steering;
    robot.steering = Steering{};
    robot.steering.pendingKey = old.pendingKey;
    robot.steering.pendingLastKey = old.pendingLastKey;
    robot.steering.pendingSince = old.pendingSince;
    robot.totals.highestLevel = std::max(robot.totals.highestLevel, static_cast<int>(game.state.level));
}

Snapshot snapshotOf(const Game& game) {
    Snapshot s;
    s.board = readBoard(game.board.get());
    s.current = readBox(game.current.get());
    s.next = readBox(game.next.get());
    s.position = game.position;
    s.points = game.state.points;
    s.level = game.state.level;
    return s;
}

std::optional<std::string> readFileBytes(const char* name) {
    std::ifstream in(name, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string encode(const HighscoreTable& table) {
    std::string bytes;
    for (const HighscoreEntry& entry : table) {
        bytes.append(entry.name, HIGHSCORE_NAME_LENGTH);
        for (int b = 0; b < 4; ++b) bytes += static_cast<char>(entry.points >> (8 * b));
    }
    return bytes;
}

HighscoreTable defaults() {
    HighscoreTable table;
    for (int place = 1; place <= HIGHSCORE_PLACES; ++place) {
        setEntryName(table[place - 1], "NoName------");
        table[place - 1].points = 11000 - 1000 * static_cast<std::uint32_t>(place);
    }
    return table;
}

std::optional<int> placeFor(const HighscoreTable& table, std::uint32_t points) {
    for (int place = 1; place <= HIGHSCORE_PLACES; ++place)
        if (table[place - 1].points < points) return place;
    return std::nullopt;
}

// The file holds exactly the table the robot expects: 160 bytes, sorted by the game's own inserts.
void checkHighscoreFile() {
    const std::optional<std::string> bytes = readFileBytes(HIGHSCORE_FILE);
    if (!bytes) {
        if (robot.table) fail("\"%s\" is gone", HIGHSCORE_FILE);
        return;
    }
    if (!robot.table) robot.table = defaults();
    if (bytes->size() != HIGHSCORE_FILE_SIZE) fail("\"%s\" holds %zu bytes", HIGHSCORE_FILE, bytes->size());
    if (*bytes != encode(*robot.table)) fail("\"%s\" is not the table of the game's inserts", HIGHSCORE_FILE);
    for (int place = 2; place <= HIGHSCORE_PLACES; ++place)
        if ((*robot.table)[place - 1].points > (*robot.table)[place - 2].points)
            fail("place %d beats place %d", place, place - 1);
}

// ---- The screens ----

// Space after a wait (the first visit waits long, every eighth one long enough for the highscore
// panel), and now and then M.
void planTitleVisit() {
    const bool first = robot.totals.games == 0;
    const double wait =
        first ? 3600 * robot.options.titleHours : (robot.totals.games % 8 == 0 ? uniform(31, 70) : uniform(0.01, 3));
    const double now = timerSeconds();
    for (int i = below(3); i > 0; --i) tap(KEY_M, now + uniform(0, wait));
    headlessPressKey(now + wait, KEY_SPACE);
    headlessReleaseKey(now + wait + 0.05, KEY_SPACE);
}

void startGameWatch(const Game& game) {
    robot.totals.titleSeconds += timerSeconds() - robot.visitStart;
    robot.stage = "game";
    robot.gameStart = timerSeconds();
    robot.gameLandings = robot.gameRows = 0;
    robot.topReached = false;
    robot.landing.reset();
    robot.steering = Steering{};
    robot.style = uniform(0, 1) < robot.options.randomShare ? Style::Random : Style::Steered;
    // Games of different lengths, so that later results still find places in the table.
    robot.pieceLimit = std::llround(robot.options.pieces * uniform(1.0 / 3, 4.0 / 3));
    expectLiveImages(GAME_IMAGES, "game's first pass (the title screen's are released)");
    const Cells cells = readBoard(game.board.get());
    for (const auto& row : cells)
        for (int v : row)
            if (v != 0) fail("a new game's well is not empty");
    if (game.state.points != 0 || game.state.level != 1)
        fail("a new game starts at %d points, level %d", game.state.points, game.state.level);
}

void endGameWatch() {
    robot.totals.gameSeconds += timerSeconds() - robot.gameStart;
    robot.gameStart = timerSeconds();
    if (robot.landing) fail("the game ended with a landing unchecked");
    if (!robot.topReached) fail("the game ended before a piece reached the top");
    robot.gameEnded = true;
    robot.stage = "game over";
    expectLiveImages(0, "decision pause (the game's are released)");
    const Totals& t = robot.totals;
    robot.totals.landings += robot.gameLandings;
    robot.totals.rows += robot.gameRows;
    robot.finalPoints =
        static_cast<std::int32_t>(POINTS_PER_PIECE * robot.gameLandings + POINTS_PER_ROW * robot.gameRows);
    robot.totals.points += robot.finalPoints;
    if (robot.style == Style::Steered) {
        ++robot.totals.steeredGames;
        robot.totals.steeredRows += robot.gameRows;
        robot.totals.mostRows = std::max(t.mostRows, robot.gameRows);
    }
    robot.totals.longestGame = std::max(t.longestGame, robot.gameLandings);
    const HighscoreTable table = robot.table.value_or(defaults());
    robot.expectEntry = placeFor(table, static_cast<std::uint32_t>(robot.finalPoints)).has_value();
}

// A generated name: letters and any other code of 32..254, now and then a Backspace, sometimes
// more than twelve characters; typed a little slower than the entry takes edits.
void typeName() {
    const double start = timerSeconds() + 0.08;
    const int actions = below(16);
    std::string name;
    double at = start;
    for (int i = 0; i < actions; ++i, at += 0.07) {
        if (below(7) == 0) {
            tap(KEY_BACKSPACE, at);
            if (!name.empty()) name.pop_back();
        } else {
            const char c = static_cast<char>(below(3) == 0 ? 32 + below(223) : 'A' + below(26));
            headlessTypeText(at, std::string(1, c));
            if (name.size() < static_cast<std::size_t>(HIGHSCORE_NAME_LENGTH)) name += c;
        }
    }
    headlessPressKey(at + 0.01, KEY_ENTER);
    headlessReleaseKey(at + 0.06, KEY_ENTER);
    robot.expectedName = name;
    robot.entryTyped = true;
}

// The sound plays on as virtual time passes, mixed in blocks like a device would ask for them.
void mixSound(int milliseconds) {
    if (robot.options.mixRate <= 0) return;
    robot.unmixedMs += std::max(milliseconds, 0);
    if (robot.unmixedMs < MIX_CHUNK_MS) return;
    const int frames = static_cast<int>(static_cast<long long>(robot.unmixedMs) * robot.options.mixRate / 1000);
    robot.unmixedMs = 0;
    robot.mixBuffer.resize(2 * static_cast<std::size_t>(std::max(frames, 1)));
    soundMix(robot.mixBuffer.data(), frames);
}

// Between two passes of the game.
void watchGame(const Game& game) {
    if (timerSeconds() - robot.gameStart > 60 * robot.options.gameMinutes + ENDING_LIMIT)
        fail("the game goes on %.0f s after the robot stopped steering", ENDING_LIMIT);
    if (game.landed) {
        if (!robot.landing) robot.landing = snapshotOf(game);
        // Landing now, or at the next pass once the game is resumed.
        if (game.paused && steeringOver() && !keyStillPending(game)) pressForGame(game, KEY_P);
        return;
    }
    if (robot.landing) checkLanding(game);
    if (game.gameOver) return;
    expectLiveImages(GAME_IMAGES, "game");
    if (robot.style == Style::Steered)
        steer(game);
    else
        playRandomKeys(game);
}

// The real time the program's code took since the last pause, filed under the screens it ran on.
void notePass(Clock::duration pass, const char* stageBefore) {
    Totals& t = robot.totals;
    t.codeSeconds += std::chrono::duration<double>(pass).count();
    ++t.passes;
    const double micros = std::chrono::duration<double, std::micro>(pass).count();
    std::size_t bucket = 0;
    for (double limit = 1; bucket + 1 < t.passesBelow.size() && micros >= limit; limit *= 10) ++bucket;
    ++t.passesBelow[bucket];
    if (pass <= t.longestPass) return;
    t.longestPass = pass;
    const std::string before = stageBefore, now = robot.stage;
    const std::string where = before == now ? now : before + " to " + now;
    char at[64];
    std::snprintf(at, sizeof at, ", %.3f s into visit %lld", timerSeconds() - robot.visitStart, t.games + 1);
    t.longestPassWhere = where + at;
}

// Called at the start of every pause of the program.
void onPause(int milliseconds) {
    const Clock::duration pass = Clock::now() - robot.lastReturn;
    const char* stageBefore = robot.stage;
    switch (runningScene()) {
    case Scene::Title:
        if (!robot.visitPlanned) {
            planTitleVisit();
            robot.visitPlanned = true;
        }
        expectLiveImages(TITLE_IMAGES, "title screen");
        break;
    case Scene::Game: break;  // watched between its passes
    case Scene::NameEntry:
        if (!robot.decisionSeen) {
            if (milliseconds != DECISION_PAUSE_MS) fail("the decision pause is %d ms", milliseconds);
            robot.decisionSeen = true;
            break;
        }
        if (!robot.expectEntry) fail("a name entry for %d points, which earn no place", robot.finalPoints);
        robot.entryShown = true;
        robot.stage = "name entry";
        expectLiveImages(ENTRY_IMAGES, "name entry");
        if (!robot.entryTyped) typeName();
        break;
    case Scene::None: fail("a pause outside the visit");
    }
    if (robot.timing) notePass(pass, stageBefore);
    mixSound(milliseconds);
    robot.timing = true;
    robot.lastReturn = Clock::now();
}

void afterVisit() {
    robot.timing = false;
    robot.stage = "title screen again";
    if (!robot.gameEnded) fail("the visit returned without a whole game");
    robot.totals.afterSeconds += timerSeconds() - robot.gameStart;
    if (robot.expectEntry && !robot.entryShown)
        fail("%d points earn a place but no name was asked for", robot.finalPoints);
    expectLiveImages(0, "return from the visit");
    if (robot.expectEntry) {
        HighscoreTable table = robot.table.value_or(defaults());
        const int place = *placeFor(table, static_cast<std::uint32_t>(robot.finalPoints));
        for (int p = HIGHSCORE_PLACES; p > place; --p) table[p - 1] = table[p - 2];
        table[place - 1] = HighscoreEntry{};
        setEntryName(table[place - 1], robot.expectedName);
        table[place - 1].points = static_cast<std::uint32_t>(robot.finalPoints);
        robot.table = table;
        ++robot.totals.entries;
    }
    checkHighscoreFile();
    ++robot.totals.games;
}

void playVisit() {
    // Now and then the file goes, and the game must write the defaults again.
    if (robot.totals.games % FRESH_FILE_EVERY == FRESH_FILE_EVERY - 1) {
        fs::remove(HIGHSCORE_FILE);
        robot.table.reset();
    }
    robot.stage = "title screen";
    robot.visitPlanned = false;
    robot.gameEnded = robot.decisionSeen = robot.expectEntry = robot.entryShown = robot.entryTyped = false;
    robot.liveBase = liveImageCount();
    robot.visitStart = timerSeconds();
    robot.timing = true;
    robot.lastReturn = Clock::now();
    // The visit as the program makes it, stepped by the robot to watch the game between its passes
    // (and once more before its end) and the screens at their hand-overs.
    Flow flow;
    while (flow.scene != Scene::None) {
        const Scene scene = flow.scene;
        const bool started = flow.started;
        if (scene == Scene::Game && started) watchGame(flow.game);
        robot.lastReturn = Clock::now();  // the robot's own thinking is not the game's time
        stepFlow(flow);
        if (scene == Scene::Title && flow.scene == Scene::None)
            fail("the title screen quit, but the robot never presses Escape");
        if (scene == Scene::Game && !started) startGameWatch(flow.game);
        if (scene == Scene::Game && flow.scene != Scene::Game) endGameWatch();
        if (scene == Scene::NameEntry && !started && flow.entry.place.has_value() != robot.expectEntry)
            fail("%d points: the name entry %s a place", robot.finalPoints, flow.entry.place ? "found" : "found no");
    }
    afterVisit();
}

// ---- Set-up and report ----

void writeSound(const char* name, int rate, int channels, int format, double seconds, double pitch) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(name, SFM_WRITE, &info);
    if (!file) {
        std::fprintf(stderr, "robot: cannot write %s\n", name);
        std::exit(2);
    }
    const int frames = static_cast<int>(seconds * rate);
    std::vector<short> samples(static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels));
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples[static_cast<std::size_t>(i * channels + c)] =
                static_cast<short>(((i * static_cast<int>(pitch)) % 200 - 100) * 60);
    sf_writef_short(file, samples.data(), frames);
    sf_close(file);
}

// Short sounds at the mix rate and beside it, in the formats the game meets: WAV, FLAC and Ogg.
void writeSounds(int mixRate) {
    const int rate = mixRate > 0 ? mixRate : 8000;
    writeSound("main.snd", rate, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 7.0, 3);
    writeSound("game.snd", rate, 2, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 11.0, 5);
    writeSound("snd0.snd", rate, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.15, 7);
    writeSound("snd1.snd", 2 * rate, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.4, 11);
    writeSound("snd2.snd", rate, 1, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 0.1, 13);
}

// On standard output with 0 when asked for (--help, -h), else on standard error with 2.
void usage(const char* program, bool asked = false) {
    std::fprintf(asked ? stdout : stderr,
                 "usage: %s [--games N] [--seed N] [--pieces N] [--game-minutes M] [--random-share F]\n"
                 "          [--title-hours H] [--mix-rate HZ] [--progress N]\n"
                 "Plays whole games on the headless backend, checking the game's rules as it goes.\n",
                 program);
    std::exit(asked ? 0 : 2);
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--help" || flag == "-h") usage(argv[0], true);
        if (i + 1 >= argc) usage(argv[0]);
        const char* value = argv[++i];
        if (flag == "--games")
            o.games = std::atoi(value);
        else if (flag == "--seed")
            o.seed = std::strtoull(value, nullptr, 10);
        else if (flag == "--pieces")
            o.pieces = std::atoi(value);
        else if (flag == "--game-minutes")
            o.gameMinutes = std::atof(value);
        else if (flag == "--random-share")
            o.randomShare = std::atof(value);
        else if (flag == "--title-hours")
            o.titleHours = std::atof(value);
        else if (flag == "--mix-rate")
            o.mixRate = std::atoi(value);
        else if (flag == "--progress")
            o.progressEvery = std::atoi(value);
        else
            usage(argv[0]);
    }
    if (o.games < 0 || o.pieces < 0 || o.mixRate < 0 || o.titleHours < 0) usage(argv[0]);
    return o;
}

void report(double realSeconds) {
    const Totals& t = robot.totals;
    const double hours = (t.titleSeconds + t.gameSeconds + t.afterSeconds) / 3600;
    std::printf("robot: seed %llu: %lld games (%lld steered, %lld by random keys), %lld names entered\n",
                static_cast<unsigned long long>(robot.options.seed), t.games, t.steeredGames, t.games - t.steeredGames,
                t.entries);
    std::printf("robot: %lld landings, %lld rows, %lld points, highest level %d\n", t.landings, t.rows, t.points,
                t.highestLevel);
    std::printf("robot: rows per steered game %.1f (most %lld); landings in the longest game %lld\n",
                t.steeredGames ? static_cast<double>(t.steeredRows) / static_cast<double>(t.steeredGames) : 0.0,
                t.mostRows, t.longestGame);
    std::printf("robot: %.2f virtual hours: %.2f on the title screen, %.2f in games, %.2f after them\n", hours,
                t.titleSeconds / 3600, t.gameSeconds / 3600, t.afterSeconds / 3600);
    std::printf(
        "robot: %lld passes, %.3f s real in the game's code, mean %.2f us, longest %.3f ms (%s); %.1f s real in all\n",
        t.passes, t.codeSeconds, t.passes ? 1e6 * t.codeSeconds / static_cast<double>(t.passes) : 0.0,
        std::chrono::duration<double, std::milli>(t.longestPass).count(), t.longestPassWhere.c_str(), realSeconds);
    std::printf("robot: passes under 1 us %lld, 10 us %lld, 100 us %lld, 1 ms %lld, 10 ms %lld, longer %lld\n",
                t.passesBelow[0], t.passesBelow[1], t.passesBelow[2], t.passesBelow[3], t.passesBelow[4],
                t.passesBelow[5]);
    std::printf("robot: every rule held\n");
}

}  // namespace

int main(int argc, char** argv) {
    robot.options = parse(argc, argv);
    robot.random.seed(robot.options.seed);

    // The game keeps its files in the working directory: give it a folder of its own, kept when a
    // rule fails (the report ends the program before the folder would go).
    const OwnFolder own("robot");
    robot.folder = own.folder;
    writeSounds(robot.options.mixRate);

    headlessReset();
    setupDisplay();
    soundInitWithoutDevice(robot.options.mixRate > 0 ? robot.options.mixRate : 44100, 6);
    seedRandom(static_cast<double>(robot.options.seed));
    headlessOnPause(onPause);

    const Clock::time_point began = Clock::now();
    for (int game = 0; game < robot.options.games; ++game) {
        playVisit();
        if (robot.options.progressEvery > 0 && robot.totals.games % robot.options.progressEvery == 0)
            std::fprintf(stderr, "robot: %lld games, %lld rows, %.1f virtual hours\n", robot.totals.games,
                         robot.totals.rows, timerSeconds() / 3600);
    }
    headlessOnPause(nullptr);
    FSOUND_Close();
    closeScreen();
    report(std::chrono::duration<double>(Clock::now() - began).count());
    return 0;
}
