// The highscore file: reading it as far as it goes, writing it so that a result once saved is
// never lost, and drawing the table into the title screen's panel.
#include "menu/highscores.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "assets/font.h"
#include "menu/title_panel.h"
#include "platform/files.h"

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

TableLoad loadTable() {
    FileRead file = readHighscoreFile();
    const bool nothingToLose = file.found == FileFound::Missing || (file.found == FileFound::Read && file.count == 0);
    TableLoad load;
    if (nothingToLose || file.found == FileFound::Unreadable) load.table = defaultTable();
    if (nothingToLose) {
        // Silent when it fails: the defaults are shown all the same, and the next load tries again.
        writeTable(load.table);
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
    if (load.unreadable)
        std::fprintf(stderr,
                     "stapelo: %s could not be read (%s); it stays as it is, and this game's result is not saved\n",
                     userFilePath(HIGHSCORE_FILE).c_str(), load.reason.c_str());
    return {load.table, load.unreadable};
}

void saveHighscoreTable(const HighscoreTable& table) {
    const FileSaved save = writeTable(table);
    if (!save.saved)
        std::fprintf(stderr,
                     "stapelo: %s could not be written (%s); it stays as it is, and this game's result is not saved\n",
                     userFilePath(HIGHSCORE_FILE).c_str(), save.reason.c_str());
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
