// The name-entry screen: the brick frame, the banner, the ten places with the new result among
// them, and the typed name with its blinking cursor.
#include "menu/name_entry.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "assets/brick.h"
#include "assets/font.h"
#include "menu/highscore_banner.h"
#include "menu/name_picker.h"

namespace {

constexpr int PASS_PAUSE_MS = 1;

constexpr int BAR_BRICKS = 15, COLUMN_BRICKS = 30;
constexpr int BAR_X = 250, BAR_Y = 80, LEFT_COLUMN_X = 230, RIGHT_COLUMN_X = 550;
constexpr int BANNER_X = 280, BANNER_Y = 20;

// The table: row p has its text top at ROW_ZERO_TOP + ROW_HEIGHT * p.
constexpr int ROW_ZERO_TOP = 80, ROW_HEIGHT = 20;
constexpr int PLACE_RIGHT = 280, NAME_LEFT = 310, NAME_AREA_RIGHT = 500, POINTS_RIGHT = 530;

constexpr int INVITATION_X = 280, INVITATION_Y = 400, INVITATION_LINE = 20;
constexpr int ENTRY_X = 280, ENTRY_Y = 440, ENTRY_RIGHT = 500;

constexpr int FIRST_NAME_CODE = 32, LAST_NAME_CODE = 254;

int randomBrickColour() { return randomBelow(4) + 1; }

void drawBanner() {
    const int bytesPerRow = HIGHSCORE_BANNER[0] + 1, rows = HIGHSCORE_BANNER[1] + 1;
    for (int row = 0; row < rows; ++row)
        for (int b = 0; b < bytesPerRow; ++b) {
            const int bits = HIGHSCORE_BANNER[2 + row * bytesPerRow + b];
            for (int k = 0; k < 8; ++k)
                if (bits & (1 << k)) setPixel(Screen(), BANNER_X + 8 * b + k, BANNER_Y + row, WHITE);
        }
}

void drawEntryScreen(const HighscoreTable& table, const Image* font) {
    OwnedImage bar = createImage(BAR_BRICKS * CELL_SIZE, CELL_SIZE, BLACK);
    for (int i = 0; i < BAR_BRICKS; ++i) drawBrick(bar.get(), CELL_SIZE * i, 0, randomBrickColour());
    OwnedImage column = createImage(CELL_SIZE, COLUMN_BRICKS * CELL_SIZE, BLACK);
    for (int i = 0; i < COLUMN_BRICKS; ++i) drawBrick(column.get(), 0, CELL_SIZE * i, randomBrickColour());

    lockScreen();
    fillBox(Screen(), 0, 0, SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1, BLACK);
    blit(Screen(), BAR_X, BAR_Y, bar.get(), BlitMode::Copy);
    blit(Screen(), LEFT_COLUMN_X, 0, column.get(), BlitMode::Copy);
    blit(Screen(), RIGHT_COLUMN_X, 0, column.get(), BlitMode::Copy);
    drawBanner();
    drawHighscoreRows(table, font, {PLACE_RIGHT, NAME_LEFT, POINTS_RIGHT, ROW_ZERO_TOP, ROW_HEIGHT});
    unlockScreen();
}

// The row's name area ends at x = 500, or before the row's points where they begin further left
// (four digits and more): the points are drawn once, so the clear must leave them whole.
int nameAreaRight(std::uint32_t points, const Image* font) {
    return std::min(NAME_AREA_RIGHT, POINTS_RIGHT - textWidth(font, std::to_string(points)) - 1);
}

// What a pass takes from the keys, all from the batch of its first key query.
struct EntryKeys {
    int code = 0;        // the first byte of the buffered press read, 0 when there was none
    bool erase = false;  // Backspace held
};

EntryKeys readEntryKeys() {
    const std::string key = readKey();
    return {key.empty() ? 0 : static_cast<unsigned char>(key[0]), isKeyDown(KEY_BACKSPACE)};
}

// The typed name in its table row and on the entry line with the cursor.
void drawTypedName(const NameEntry& entry) {
    lockScreen();
    fillBox(Screen(), NAME_LEFT, entry.rowTop, entry.rowRight, entry.rowTop + ROW_HEIGHT - 1, BLACK);
    drawText(Screen(), NAME_LEFT, entry.rowTop, entry.name, entry.font.get());
    fillBox(Screen(), ENTRY_X, ENTRY_Y, ENTRY_RIGHT, ENTRY_Y + ROW_HEIGHT - 1, BLACK);
    if (candidateShown(entry.picker, entry.name, HIGHSCORE_NAME_LENGTH)) {
        const int pen = drawText(Screen(), ENTRY_X, ENTRY_Y, entry.name, entry.font.get());
        drawPickerCandidate(Screen(), pen, ENTRY_Y, entry.picker, !entry.cursor.empty(), entry.font.get());
    } else {
        drawText(Screen(), ENTRY_X, ENTRY_Y, entry.name + entry.cursor, entry.font.get());
    }
    unlockScreen();
}

// What follows the pause after the load: without a place the step is done; with one its screen
// is drawn and the name entry begins.
void decide(NameEntry& entry) {
    entry.decided = true;
    dropStart();  // pressed while the game was over: no press for what follows
    if (!entry.place) {
        entry.done = true;
        return;
    }
    entry.font = buildGameFont();
    const Image* font = entry.font.get();
    insertResult(entry.table, *entry.place, entry.points);
    drawEntryScreen(entry.table, font);
    std::string invitation = "Gratuliere Du hast Platz ";
    invitation += std::to_string(*entry.place);
    invitation += " erreicht,";
    drawText(Screen(), INVITATION_X, INVITATION_Y, invitation, font);
    drawText(Screen(), INVITATION_X, INVITATION_Y + INVITATION_LINE, "bitte trage Deinen Namen ein.", font);
    entry.rowTop = ROW_ZERO_TOP + ROW_HEIGHT * *entry.place;
    entry.rowRight = nameAreaRight(entry.points, font);
    entry.lastEdit = timerSeconds();
    entry.lastToggle = entry.lastEdit;
    beginTextEntry();
}

}  // namespace

void startNameEntry(NameEntry& entry, const GameState& state) {
    const LoadedHighscores loaded = loadHighscoresToSave();
    entry.table = loaded.table;
    entry.fileKept = loaded.fileKept;
    entry.points = static_cast<std::uint32_t>(state.points);
    entry.place = findPlace(entry.table, entry.points);
    sleepFor(DECISION_PAUSE_MS);
}

// Takes at most one edit per pass, each after the edit interval.
void nameEntryPass(NameEntry& entry) {
    if (!entry.decided) {
        decide(entry);
        return;
    }
    const double now = timerSeconds();
    const double sinceEdit = now - entry.lastEdit, sinceToggle = now - entry.lastToggle;
    const EntryKeys keys = readEntryKeys();

    if (entry.redraw) {
        drawTypedName(entry);
        entry.redraw = false;
    }

    // Held Backspace; the flag is only ever set here by this, so it waits for its own redraw.
    if (keys.erase && sinceEdit > NAME_EDIT_INTERVAL && !entry.redraw) {
        if (!entry.name.empty()) entry.name.pop_back();
        entry.redraw = true;
        entry.lastEdit = timerSeconds();
    }

    // Control codes, extended keys (255) and keys arriving too soon are lost, not kept for later.
    if (!entry.redraw && keys.code >= FIRST_NAME_CODE && keys.code <= LAST_NAME_CODE &&
        sinceEdit > NAME_EDIT_INTERVAL && entry.name.size() < static_cast<std::size_t>(HIGHSCORE_NAME_LENGTH)) {
        entry.name += static_cast<char>(keys.code);
        entry.redraw = true;
        entry.lastEdit = timerSeconds();
    }

    // The picker of a pad or the page: one step per pass, an edit like a typed character, under
    // the same interval and redraw rule. Unlike a key it waits in its queue until it may act:
    // a pad has no text to type again, so a lost press would feel like a broken button.
    if (!entry.redraw && sinceEdit > NAME_EDIT_INTERVAL) {
        if (const PickerStep step = readPickerStep(); step != PickerStep::None) {
            applyPickerStep(entry.picker, entry.name, step, HIGHSCORE_NAME_LENGTH);
            entry.redraw = true;
            entry.lastEdit = timerSeconds();
        }
    }

    if (sinceToggle > CURSOR_BLINK_INTERVAL) {
        if (entry.cursor.empty()) {
            entry.cursor.push_back('_');
        } else {
            entry.cursor.clear();
        }
        entry.lastToggle = timerSeconds();
        entry.redraw = true;
    }

    sleepFor(PASS_PAUSE_MS);
    entry.done = isKeyDown(KEY_ENTER);
}

void endNameEntry(NameEntry& entry) {
    if (!entry.place) return;
    endTextEntry();
    entry.font.reset();
    // Placed again in the table as it is now: another copy of the game may have saved meanwhile.
    if (!entry.fileKept) saveResult(entry.points, entry.name);
}
