// Renders the game's screens and assets to PNG with the headless backend, for the README and
// for looking at what the game draws: render_screens [--highscores FILE] OUTDIR [WIDTHxHEIGHT ...].
// For each window size given, title_WIDTHxHEIGHT.png is the title screen as a window of that size
// shows it.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/startup.h"
#include "assets/brick.h"
#include "assets/font.h"
#include "game/board.h"
#include "game/playfield.h"
#include "menu/credits.h"
#include "menu/highscores.h"
#include "menu/main_menu.h"
#include "menu/title_panel.h"
#include "platform/core/picture.h"
#include "platform/headless/headless.h"

#include "command_line.h"
#include "own_folder.h"

namespace {

// Set once by main, before any picture is saved. It must be absolute, because the program then
// moves to a working folder of its own and a relative path would lead there.
std::string outDir;

// A failed write is only reported on standard error: the run goes on to the next picture and the
// exit status stays 0.
void save(const Image* image, const char* name) {
    const std::string path = outDir + "/" + name;
    if (!savePng(image, path)) std::fprintf(stderr, "could not write %s\n", path.c_str());
}

// Every glyph at 1:1 and enlarged 4x with its code, then sample lines.
void renderFont(const Image* font) {
    constexpr int perRow = 16, cellWidth = 4 * 15 + 8, cellHeight = 4 * 17 + 16 + 24;
    // Codes 32 to 255 are 224 glyphs, so 14 rows of 16. The 11 sample lines take 20 pixels each,
    // so another sample means raising that 11 or the sheet ends too soon.
    const int sheetHeight = 14 * cellHeight + 11 * 20 + 20;
    OwnedImage sheet = createImage(perRow * cellWidth + 16, sheetHeight, 0);
    OwnedImage glyph = createImage(20, 17, 0);
    for (int code = 32; code <= 255; ++code) {
        // Code 65 is the 33rd after 32: column 1, row 2, so its cell starts at (76, 224).
        const int x0 = 8 + ((code - 32) % perRow) * cellWidth, y0 = 8 + ((code - 32) / perRow) * cellHeight;
        char label[8];
        std::snprintf(label, sizeof label, "%d", code);
        drawText(sheet.get(), x0, y0, label, font);
        // The scratch image serves every code, so the previous glyph must be wiped or its pixels
        // would be enlarged again with this one. Box corners are inclusive, hence 19 and 16 for a
        // 20 x 17 image.
        fillBox(glyph.get(), 0, 0, 19, 16, 0x00000000);
        const int width = drawText(glyph.get(), 0, 0, std::string(1, static_cast<char>(code)), font);
        drawText(sheet.get(), x0 + 36, y0, std::string(1, static_cast<char>(code)), font);
        // The enlarged glyph on a dark grey cell showing its advance width.
        fillBox(sheet.get(), x0, y0 + 20, x0 + 4 * width - 1, y0 + 20 + 4 * 17 - 1, 0x00303030);
        // Each white scratch pixel becomes a 4 x 4 block: pixel (2, 3) fills x0 + 8 to x0 + 11 and
        // y0 + 32 to y0 + 35.
        for (int y = 0; y < 17; ++y)
            for (int x = 0; x < width; ++x)
                if (getPixel(glyph.get(), x, y) == 0x00FFFFFF)
                    fillBox(sheet.get(), x0 + 4 * x, y0 + 20 + 4 * y, x0 + 4 * x + 3, y0 + 20 + 4 * y + 3, 0x00FFFFFF);
    }
    // Characters beyond ASCII are single-byte codes. A literal is split where the next letter is a
    // hex digit, since "\xFCber" would read "be" as part of the escape.
    const char* samples[] = {
        "Zw\xF6lf Boxk\xE4mpfer jagen Viktor quer \xFC"
        "ber den gro\xDF"
        "en Sylter Deich",
        "\xC4RGER \xD6L \xDC"
        "BER \xE4rger \xF6l \xFC"
        "ber Stra\xDF"
        "e",
        "Vorschau  Punkte  Stufe  0000012345  PAUSE  Musik An  Sound Aus",
        "Leertaste -> Spiel starten   ESC -> Beenden   M -> Musik An/Aus",
        "Pfeiltaste (Runter) -> Fallen lassen   P -> Pause   S -> Sound An/Aus",
        "Gratuliere Du hast Platz 10 erreicht,  bitte trage Deinen Namen ein.",
        "Tips und Vorschl\xE4"
        "ge :o)   f\xFCr die vielen   -- Stapelo --",
        "\x80 \x82 \x84 \x93 \x94 \x91 \x92 \x96 \x97 \x85 \x89 \x86 \x87 \x95 \x99 \x8A \x9A \x8C \x9C \x8E \x9E \x9F "
        "\x83 \x88 \x98 \x8B \x9B",
        "\xA1 \xA2 \xA3 \xA4 \xA5 \xA6 \xA7 \xA8 \xA9 \xAA \xAB \xAC \xAE \xAF \xB0 \xB1 \xB2 \xB3 \xB4 \xB5 \xB6 \xB7 "
        "\xB8 \xB9 \xBA \xBB \xBC \xBD \xBE \xBF",
        "\xC0\xC1\xC2\xC3\xC4\xC5\xC6\xC7\xC8\xC9\xCA\xCB\xCC\xCD\xCE\xCF\xD0\xD1\xD2\xD3\xD4\xD5\xD6\xD7\xD8\xD9\xDA"
        "\xDB\xDC\xDD\xDE\xDF",
        "\xE0\xE1\xE2\xE3\xE4\xE5\xE6\xE7\xE8\xE9\xEA\xEB\xEC\xED\xEE\xEF\xF0\xF1\xF2\xF3\xF4\xF5\xF6\xF7\xF8\xF9\xFA"
        "\xFB\xFC\xFD\xFE\xFF",
    };
    int y = 14 * cellHeight + 12;
    for (const char* sample : samples) {
        drawText(sheet.get(), 8, y, sample, font);
        y += 20;
    }
    save(sheet.get(), "font.png");
}

void renderBricks() {
    // Room for seven bricks, 28 pixels apart after a margin of 8; the last starts at x = 176. More
    // colours need a wider strip.
    OwnedImage strip = createImage(7 * 28 + 8, 36, 0);
    for (int k = 0; k < BRICK_COLOUR_COUNT; ++k) drawBrick(strip.get(), 8 + 28 * k, 8, k);
    save(strip.get(), "bricks.png");
}

// A game in progress: a settled stack, a falling piece, the panels at level 3.
void renderGame(const Image* font) {
    // One character per column, so each string needs BOARD_COLUMNS of them; a digit is a colour
    // index and a dot is empty. Every row keeps a gap, as a full row would not stay in a settled
    // well.
    static const char* const stack[] = {
        "..................", "...............2..", "....3.........1122", "...33.....5...1155",
        "2..3444..55.4.3355", "22.1144..5.44433.5", "21111.42255.4.3335", "22114442.5154422.5",
        "23333442415551122.", ".3312222411553.4.5", "113112.44233.55445",
    };
    OwnedImage board = createImage(BOARD_COLUMNS, BOARD_ROWS, 0);
    // The first string lands in board row 19 and the last in row 29. The pixel holds the colour
    // index itself, not an RGB value.
    for (int r = 0; r < 11; ++r)
        for (int c = 0; c < BOARD_COLUMNS; ++c)
            if (stack[r][c] != '.') setPixel(board.get(), c, 19 + r, static_cast<Colour>(stack[r][c] - '0'));
    OwnedImage falling = createImage(PIECE_BOX, PIECE_BOX, 0);
    OwnedImage next = createImage(PIECE_BOX, PIECE_BOX, 0);
    // Pairs are box column, then box row: the falling piece is three cells high with a foot to the
    // right, the next one a bar with a stub below its middle.
    for (auto [k, j] : {std::pair{1, 0}, {1, 1}, {1, 2}, {2, 2}}) setPixel(falling.get(), k, j, 4);
    for (auto [k, j] : {std::pair{0, 1}, {1, 1}, {2, 1}, {1, 2}}) setPixel(next.get(), k, j, 2);
    drawSidePanel(GameState{1275, 3}, font, next.get());
    drawBoard(board.get());
    // The position is in screen pixels: 20 per cell from the well's left edge at 220, so the box
    // sits at column 7, row 12, clear of the stack.
    drawPiece(falling.get(), 220 + 20 * 7, 20 * 12);
    save(Screen(), "game.png");
}

void renderTitle(const Image* font) {
    drawTitleScreen(font);
    OwnedImage credits = buildCreditsImage(font);
    OwnedImage window = createImage(PANEL_WIDTH, PANEL_HEIGHT, BLACK);
    CreditsScroll scroll{60, 0};  // a few lines in, as a player sees them
    scrollCredits(window.get(), credits.get(), scroll);
    blit(Screen(), PANEL_X, PANEL_Y, window.get(), BlitMode::Copy);
    // Must be saved before showHighscores draws on the same screen.
    save(Screen(), "title.png");
    save(credits.get(), "credits.png");
    showHighscores(font);
    save(Screen(), "title_highscores.png");
}

// The title screen, its panel still black, placed and scaled into a window as the game presents it.
void renderScaledTitle(const Image* font, const std::string& size) {
    int width = 0, height = 0;
    // Both numbers must be read and be positive: "800" or "0x600" is reported and skipped, and the
    // remaining sizes are still rendered.
    if (std::sscanf(size.c_str(), "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0) {
        std::fprintf(stderr, "not a window size: %s\n", size.c_str());
        return;
    }
    // Drawn afresh because the screen still holds the highscore panel from renderTitle.
    drawTitleScreen(font);
    OwnedImage window = createImage(width, height, BLACK);
    // Describes the image's own memory without copying it, so what fillBars and copyScaled write
    // ends up in the saved picture. A row is width * 4 bytes, 3200 for a width of 800.
    const WindowPixels pixels{reinterpret_cast<std::uint8_t*>(window->pixels), width, height, width * 4, false};
    const Placement placement = placePicture(width, height, SCREEN_WIDTH, SCREEN_HEIGHT);
    fillBars(placement, pixels);
    copyScaled(*Screen(), {0, 0, SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1}, placement, pixels);
    save(window.get(), ("title_" + size + ".png").c_str());
}

}  // namespace

int main(int argc, char** argv) {
    constexpr char USAGE[] = R"(usage: render_screens [--highscores FILE] [OUTDIR [WIDTHxHEIGHT ...]]
Renders the game's screens, font and bricks to PNG files in OUTDIR (default: the working directory),
and for each size given, title_WIDTHxHEIGHT.png: the title screen as a window of that size shows it.
The highscore panel shows the default table, or the one in FILE (a copy is read; FILE stays as it is).
)";
    namespace fs = std::filesystem;
    std::vector<std::string> words;
    std::string highscores;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (isHelpOption(argument)) endWithUsage(USAGE, true);
        // Takes the next word as its value. Given last or a second time, the option falls through
        // to the usage error below. The path is made absolute while the caller's working directory
        // still applies.
        if (argument == "--highscores" && i + 1 < argc && highscores.empty()) {
            highscores = fs::absolute(argv[++i]).string();
        } else if (argument.size() > 1 && argument.front() == '-') {
            endWithUsage(USAGE, false);
        } else {
            words.emplace_back(argument);
        }
    }
    outDir = fs::absolute(words.empty() ? "." : words.front()).string();
    fs::create_directories(outDir);

    // The panel writes the default table where it finds none: a folder of its own keeps the
    // caller's table out of reach.
    const OwnFolder own("render");
    std::error_code error;
    // HIGHSCORE_FILE is a relative name, so the copy lands in the program's own folder, where
    // showHighscores finds it.
    if (!highscores.empty() && !fs::copy_file(highscores, HIGHSCORE_FILE, error)) {
        std::fprintf(stderr, "render_screens: cannot read %s: %s\n", highscores.c_str(), error.message().c_str());
        return 1;
    }
    headlessReset();
    setupDisplay();
    OwnedImage font = buildGameFont();
    renderFont(font.get());
    renderBricks();
    renderGame(font.get());
    renderTitle(font.get());
    // The first word is OUTDIR, so sizes start at index 1; with no words the loop does not run.
    for (std::size_t i = 1; i < words.size(); ++i) renderScaledTitle(font.get(), words[i]);
    return 0;
}
