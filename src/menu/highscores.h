// The ten best results: the table, its file "stapelo.hsc" in the working directory, and its
// drawing in the title screen's panel. The file is the only state the game keeps between runs.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/core/graphics.h"

inline constexpr int HIGHSCORE_PLACES = 10;
inline constexpr int HIGHSCORE_NAME_LENGTH = 12;
inline constexpr const char* HIGHSCORE_FILE = "stapelo.hsc";  // in the working directory, or per user
inline constexpr std::size_t HIGHSCORE_RECORD_SIZE = HIGHSCORE_NAME_LENGTH + 4;
inline constexpr std::size_t HIGHSCORE_FILE_SIZE = HIGHSCORE_PLACES * HIGHSCORE_RECORD_SIZE;

// One place: the name is the bytes before the first zero, or all 12 when none is zero.
struct HighscoreEntry {
    char name[HIGHSCORE_NAME_LENGTH] = {};
    std::uint32_t points = 0;
};

// Place p is index p - 1; place 1 is the best. Only insertion keeps the points descending.
using HighscoreTable = std::array<HighscoreEntry, HIGHSCORE_PLACES>;

// Keeps the first 12 bytes of `name` and sets every byte after them to zero.
void setEntryName(HighscoreEntry& entry, std::string_view name);
std::string_view entryName(const HighscoreEntry& entry);

// Reads the file in file order. A missing or 0-byte file gets the default table written first;
// a file that exists but cannot be read is left alone and the defaults are returned instead.
HighscoreTable loadHighscoreTable();

// A table loaded to be saved again. `fileKept`: a file is there that could not be read, so no save
// may replace it, or the results in it would be lost to the defaults shown in their place.
struct LoadedHighscores {
    HighscoreTable table;
    bool fileKept = false;
};
// loadHighscoreTable for the game-over step; when the file is kept, one line on standard error
// says which file and why.
LoadedHighscores loadHighscoresToSave();
// Writes exactly this table: the 160 bytes replace the file whole, where it really is
// (replaceFile). A save that fails leaves the old file as it was and says which file and why in one
// line on standard error.
void saveHighscoreTable(const HighscoreTable& table);

// The first place, 1 to 10, whose points are below `points`; none when the result beats no place.
// Equal points do not displace an entry, and the table need not be sorted.
std::optional<int> findPlace(const HighscoreTable& table, std::uint32_t points);
// Puts a result with an empty name at `place`: every entry from there on moves one place down, and
// the old place 10 drops out.
void insertResult(HighscoreTable& table, int place, std::uint32_t points);
// Saves a game's result into the table as it is on the disk now, under the file's lock, so that
// what another copy of the game saved since this one loaded the table is kept: the result goes to
// the place findPlace gives there, with `name`, and a result that no longer earns a place is not
// written. A file missing or empty now gets the default table first; one that cannot be read now
// is never replaced. Failures are said in one line on standard error, as saveHighscoreTable says
// them. The place stored may differ from the one the name entry showed.
void saveResult(std::uint32_t points, std::string_view name);

// Where the ten rows of a table go: place numbers end at placeRight, names start at nameLeft,
// points end at pointsRight; place p's row has its top at rowZeroTop + rowHeight * p.
struct HighscoreLayout {
    int placeRight, nameLeft, pointsRight, rowZeroTop, rowHeight;
};
void drawHighscoreRows(const HighscoreTable& table, const Image* font, const HighscoreLayout& layout);

// Loads the table and draws its ten rows into the title screen's panel; no wait.
void showHighscores(const Image* font);
