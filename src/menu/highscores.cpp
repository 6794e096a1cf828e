// The highscore file: reading it as far as it goes, writing it so that a result once saved is
// never lost, and drawing the table into the title screen's panel.
#include "menu/highscores.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "assets/font.h"
#include "menu/title_panel.h"
#include "platform/files/files.h"

namespace {

constexpr char DEFAULT_NAME[] = "NoName------";
static_assert(sizeof DEFAULT_NAME - 1 == HIGHSCORE_NAME_LENGTH);
constexpr std::uint32_t DEFAULT_TOP_POINTS = 11000;
constexpr std::uint32_t DEFAULT_POINTS_STEP = 1000;

// The three columns of the table in the title screen's panel.
constexpr HighscoreLayout PANEL_LAYOUT{480, 500, 670, 302, 18};

using FileBytes = std::array<unsigned char, HIGHSCORE_FILE_SIZE>;

struct FileRead {
    FileFound found = FileFound::Missing;
    FileBytes bytes{};  // zero past what the file held
    std::size_t count = 0;
    std::string reason;  // why it could not be read
};

// Reads at most the 160 bytes of the table; whatever follows them is never looked at.
FileRead readHighscoreFile() {
    const FileStart start = readFileStart(userFilePath(HIGHSCORE_FILE), HIGHSCORE_FILE_SIZE);
    FileRead read{start.found, {}, start.bytes.size(), start.reason};
    std::memcpy(read.bytes.data(), start.bytes.data(), read.count);
    return read;
}

HighscoreTable defaultTable() {
    HighscoreTable table;
    for (int place = 1; place <= HIGHSCORE_PLACES; ++place) {
        setEntryName(table[place - 1], DEFAULT_NAME);
        table[place - 1].points = DEFAULT_TOP_POINTS - DEFAULT_POINTS_STEP * static_cast<std::uint32_t>(place);
    }
    return table;
}

HighscoreTable decode(const FileBytes& bytes) {
    HighscoreTable table;
    for (int i = 0; i < HIGHSCORE_PLACES; ++i) {
        const unsigned char* record = bytes.data() + i * HIGHSCORE_RECORD_SIZE;
        const auto* name = reinterpret_cast<const char*>(record);
        setEntryName(table[i], {name, strnlen(name, HIGHSCORE_NAME_LENGTH)});
        const unsigned char* points = record + HIGHSCORE_NAME_LENGTH;
        table[i].points = static_cast<std::uint32_t>(points[0]) | static_cast<std::uint32_t>(points[1]) << 8 |
                          static_cast<std::uint32_t>(points[2]) << 16 | static_cast<std::uint32_t>(points[3]) << 24;
    }
    return table;
}

FileBytes encode(const HighscoreTable& table) {
    FileBytes bytes{};
    for (int i = 0; i < HIGHSCORE_PLACES; ++i) {
        unsigned char* record = bytes.data() + i * HIGHSCORE_RECORD_SIZE;
        std::memcpy(record, table[i].name, HIGHSCORE_NAME_LENGTH);
        for (int b = 0; b < 4; ++b)
            record[HIGHSCORE_NAME_LENGTH + b] = static_cast<unsigned char>(table[i].points >> (8 * b));
    }
    return bytes;
}

struct TableLoad {
    HighscoreTable table;
    bool unreadable = false;  // a file is there that could not be read
    std::string reason;
};

FileSaved writeTable(const HighscoreTable& table) {
    const FileBytes bytes = encode(table);
    return replaceFile(userFilePath(HIGHSCORE_FILE), bytes.data(), bytes.size());
}

bool nothingToLose(FileFound found, std::size_t count) {
    return found == FileFound::Missing || (found == FileFound::Read && count == 0);
}

// The table as a file start holds it: as far as it goes, the rest empty.
HighscoreTable tableOf(const FileStart& start) {
    FileBytes bytes{};
    std::memcpy(bytes.data(), start.bytes.data(), std::min(start.bytes.size(), bytes.size()));
    return decode(bytes);
}

std::string bytesOf(const HighscoreTable& table) {
    const FileBytes bytes = encode(table);
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Another copy of the game may have saved since this one found the file missing or empty: the
// defaults go only where that is still so.
std::optional<std::string> defaultsWhereEmpty(const FileStart& now) {
    if (!nothingToLose(now.found, now.bytes.size())) return std::nullopt;
    return bytesOf(defaultTable());
}

// The player's result is lost: one line says which file and why.
void tellNotSaved(const char* couldNotBe, const std::string& reason) {
    std::fprintf(stderr, "stapelo: %s could not be %s (%s); it stays as it is, and this game's result is not saved\n",
                 userFilePath(HIGHSCORE_FILE).c_str(), couldNotBe, reason.c_str());
}

TableLoad loadTable() {
    FileRead file = readHighscoreFile();
    const bool missing = nothingToLose(file.found, file.count);
    TableLoad load;
    if (missing || file.found == FileFound::Unreadable) load.table = defaultTable();
    if (missing) {
        // Silent when it fails: the defaults are shown all the same, and the next load tries again.
        updateFile(userFilePath(HIGHSCORE_FILE), HIGHSCORE_FILE_SIZE, defaultsWhereEmpty);
        file = readHighscoreFile();
    }
    // When the defaults could not be written, they are what the player sees until a later load can.
    if (file.found == FileFound::Read && file.count > 0) load.table = decode(file.bytes);
    load.unreadable = file.found == FileFound::Unreadable;
    load.reason = file.reason;
    return load;
}

}  // namespace

void setEntryName(HighscoreEntry& entry, std::string_view name) {
    const std::size_t kept = std::min(name.size(), static_cast<std::size_t>(HIGHSCORE_NAME_LENGTH));
    std::memset(entry.name, 0, sizeof entry.name);
    std::memcpy(entry.name, name.data(), kept);
}

std::string_view entryName(const HighscoreEntry& entry) {
    return {entry.name, strnlen(entry.name, HIGHSCORE_NAME_LENGTH)};
}

HighscoreTable loadHighscoreTable() { return loadTable().table; }

LoadedHighscores loadHighscoresToSave() {
    const TableLoad load = loadTable();
    if (load.unreadable) tellNotSaved("read", load.reason);
    return {load.table, load.unreadable};
}

void saveHighscoreTable(const HighscoreTable& table) {
    const FileSaved save = writeTable(table);
    if (!save.saved) tellNotSaved("written", save.reason);
}

std::optional<int> findPlace(const HighscoreTable& table, std::uint32_t points) {
    for (int place = 1; place <= HIGHSCORE_PLACES; ++place)
        if (table[place - 1].points < points) return place;
    return std::nullopt;
}

void insertResult(HighscoreTable& table, int place, std::uint32_t points) {
    for (int p = HIGHSCORE_PLACES; p > place; --p) table[p - 1] = table[p - 2];
    table[place - 1] = HighscoreEntry{};
    table[place - 1].points = points;
}

void saveResult(std::uint32_t points, std::string_view name) {
    const std::string path = userFilePath(HIGHSCORE_FILE);
    const FileUpdated update =
        updateFile(path, HIGHSCORE_FILE_SIZE, [points, kept = std::string(name)](const FileStart& now) {
            std::optional<std::string> bytes;
            if (now.found == FileFound::Unreadable) return bytes;
            HighscoreTable table = nothingToLose(now.found, now.bytes.size()) ? defaultTable() : tableOf(now);
            if (const std::optional<int> place = findPlace(table, points)) {
                insertResult(table, *place, points);
                setEntryName(table[*place - 1], kept);
                bytes = bytesOf(table);
            }
            return bytes;
        });
    if (update.lockWaitedOut)
        std::fprintf(stderr,
                     "stapelo: %s was held by another copy of the game for %g s; saved without waiting longer\n",
                     path.c_str(), FILE_LOCK_WAIT_SECONDS);
    if (update.before.found == FileFound::Unreadable) tellNotSaved("read", update.before.reason);
    if (update.changed && !update.save.saved) tellNotSaved("written", update.save.reason);
}

void drawHighscoreRows(const HighscoreTable& table, const Image* font, const HighscoreLayout& layout) {
    for (int place = 1; place <= HIGHSCORE_PLACES; ++place) {
        const int y = layout.rowZeroTop + layout.rowHeight * place;
        const std::string digits = std::to_string(place);
        const std::string points = std::to_string(table[place - 1].points);
        drawText(Screen(), layout.placeRight - textWidth(font, digits), y, digits, font);
        drawText(Screen(), layout.nameLeft, y, entryName(table[place - 1]), font);
        drawText(Screen(), layout.pointsRight - textWidth(font, points), y, points, font);
    }
}

void showHighscores(const Image* font) {
    fillBox(Screen(), PANEL_X, PANEL_Y, PANEL_X + PANEL_WIDTH - 1, PANEL_Y + PANEL_HEIGHT - 1, BLACK);
    drawHighscoreRows(loadHighscoreTable(), font, PANEL_LAYOUT);
}
