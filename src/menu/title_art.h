// The title screen's wall of bricks: the game's name, the frame around the key help and the
// frame around the information panel, one 20 x 20 cell of the 800 x 600 screen per entry.
// Pictures laid out by hand: the formatter keeps out.
// clang-format off
#pragma once
#include <array>
#include <string_view>

inline constexpr int TITLE_ART_ROWS = 30;
inline constexpr int TITLE_ART_COLUMNS = 40;

namespace title_art_detail {

// '0'..'6' is a brick of that colour index, '.' a black cell that the texts and the panel use.
// The frames are laid as pieces would settle, coloured in turn around each window.
inline constexpr std::array<std::string_view, TITLE_ART_ROWS> PICTURE = {
    "0000000000000000000000000000000000000000",  // 0
    "0000000000000000000000000000000000000000",  // 1
    "0000000000000000000000000000000000000000",  // 2
    "0066600100000000000000000500000000000000",  // 3
    "0600001110000000000000000500000000000000",  // 4
    "0600000100222003330004400500660000000000",  // 5
    "0066000100000203003040040506006000000000",  // 6
    "0000600100022203003044440506006000000000",  // 7
    "0000600100200203330040000506006000000000",  // 8
    "0666000010022203000004440500660000000000",  // 9
    "0000000000000000000000000000000000000000",  // 10
    "0000000033344555110000000000000000000000",  // 11
    "000022223...445..10000000000000000000000",  // 12
    "00111............10000000000000000000000",  // 13
    "001..............20002223444111233340000",  // 14
    "002..............20001123334122234440000",  // 15
    "0022............2200015...........550000",  // 16
    "0012............3000015...........150000",  // 17
    "001.............3000055...........150000",  // 18
    "001.............3000044...........110000",  // 19
    "001.............3400034...........220000",  // 20
    "005..............400034...........320000",  // 21
    "0055............4400033...........320000",  // 22
    "0005....32211..55000022...........330000",  // 23
    "00044443332211550000021...........440000",  // 24
    "0000000000000000000002155543332155540000",  // 25
    "0000000000000000000001154443222111540000",  // 26
    "0000000000000000000000000000000000000000",  // 27
    "0000000000000000000000000000000000000000",  // 28
    "0000000000000000000000000000000000000000",  // 29
};

// Black cells of the key help, one run of columns per entry; the texts are placed to fit them.
struct BlackRun {
    int row, first, last;
};
inline constexpr BlackRun KEY_HELP_RUNS[] = {
    {12, 9, 11}, {12, 15, 16}, {13, 5, 16}, {14, 3, 16}, {15, 3, 16}, {16, 4, 15}, {17, 4, 15},
    {18, 3, 15}, {19, 3, 15},  {20, 3, 15}, {21, 3, 16}, {22, 4, 15}, {23, 4, 7},  {23, 13, 14},
};

constexpr bool isBlackCell(int row, int column) {
    for (const BlackRun& run : KEY_HELP_RUNS)
        if (row == run.row && column >= run.first && column <= run.last) return true;
    return row >= 16 && row <= 24 && column >= 23 && column <= 33;  // the information panel
}

constexpr bool inBox(int row, int column, int top, int left, int bottom, int right) {
    return row >= top && row <= bottom && column >= left && column <= right;
}

// Coloured bricks belong to the word or to one of the two frames; everything else is wall.
constexpr bool mayBeColoured(int row, int column) {
    return inBox(row, column, 3, 1, 12, 31) || inBox(row, column, 11, 1, 25, 17) ||
           inBox(row, column, 14, 21, 26, 35);
}

constexpr int cellValue(char cell) { return cell == '.' ? -1 : cell - '0'; }

constexpr bool rowsWellFormed() {
    for (std::string_view row : PICTURE) {
        if (row.size() != TITLE_ART_COLUMNS) return false;
        for (char cell : row)
            if (cell != '.' && (cell < '0' || cell > '6')) return false;
    }
    return true;
}

constexpr std::array<int, TITLE_ART_ROWS * TITLE_ART_COLUMNS> toCells() {
    std::array<int, TITLE_ART_ROWS * TITLE_ART_COLUMNS> cells{};
    for (int row = 0; row < TITLE_ART_ROWS; ++row)
        for (int column = 0; column < TITLE_ART_COLUMNS; ++column)
            cells[row * TITLE_ART_COLUMNS + column] = cellValue(PICTURE[row][column]);
    return cells;
}

}  // namespace title_art_detail

static_assert(title_art_detail::rowsWellFormed(), "each title row has 40 cells of '0'..'6' or '.'");

// Row by row, values -1 (black) to 6 (a brick of that colour index).
inline constexpr std::array<int, TITLE_ART_ROWS * TITLE_ART_COLUMNS> TITLE_ART = title_art_detail::toCells();

namespace title_art_detail {

constexpr int at(int row, int column) { return TITLE_ART[row * TITLE_ART_COLUMNS + column]; }

constexpr bool blackCellsAsLaidOut() {
    for (int row = 0; row < TITLE_ART_ROWS; ++row)
        for (int column = 0; column < TITLE_ART_COLUMNS; ++column)
            if ((at(row, column) == -1) != isBlackCell(row, column)) return false;
    return true;
}

constexpr int blackCellCount() {
    int count = 0;
    for (int value : TITLE_ART) count += value == -1;
    return count;
}

constexpr bool edgeRowsAreWall() {
    for (int row : {0, 1, 2, 27, 28, 29})
        for (int column = 0; column < TITLE_ART_COLUMNS; ++column)
            if (at(row, column) != 0) return false;
    return true;
}

constexpr bool colouredOnlyInWordAndFrames() {
    for (int row = 0; row < TITLE_ART_ROWS; ++row)
        for (int column = 0; column < TITLE_ART_COLUMNS; ++column)
            if (at(row, column) > 0 && !mayBeColoured(row, column)) return false;
    return true;
}

// Every wall cell touching a black cell, also across a corner, is a frame brick: no gaps.
constexpr bool framesClosed() {
    for (int row = 0; row < TITLE_ART_ROWS; ++row)
        for (int column = 0; column < TITLE_ART_COLUMNS; ++column) {
            if (at(row, column) != -1) continue;
            for (int dr = -1; dr <= 1; ++dr)
                for (int dc = -1; dc <= 1; ++dc)
                    if (at(row + dr, column + dc) == 0) return false;
        }
    return true;
}

}  // namespace title_art_detail

static_assert(title_art_detail::blackCellsAsLaidOut(), "black cells are the key help and the panel, no others");
static_assert(title_art_detail::blackCellCount() == 239, "the title screen has 239 black cells");
static_assert(title_art_detail::edgeRowsAreWall(), "rows 0 to 2 and 27 to 29 are plain wall");
static_assert(title_art_detail::colouredOnlyInWordAndFrames(), "coloured bricks only in the word and frames");
static_assert(title_art_detail::framesClosed(), "both frames close around their black cells");
// clang-format on
