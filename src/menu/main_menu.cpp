// The title screen: brick art, key help, music, and the panel that alternates between the
// scrolling credits and the highscores, until the player chooses to play or to quit.
#include "menu/main_menu.h"

#include <algorithm>
#include <array>

#include "assets/brick.h"
#include "assets/font.h"
#include "game/music.h"
#include "menu/credits.h"
#include "menu/highscores.h"
#include "menu/title_art.h"
#include "menu/title_panel.h"
#include "platform/files/files.h"

namespace {

// The credits go on where they stopped, from one visit to the next and across games.
CreditsScroll creditsScroll;

// Until the credits' next step after one at `lastStep`, or the panel's switch, nothing moves by
// itself, and the music plays on until its end wakes the program.
void declareQuiet(const Title& title, double lastStep) {
    if (!musicQuiet(title.music) || (title.view == PanelView::Highscores && !title.highscoresShown)) return;
    double next = title.lastPanelSwitch + PANEL_SWITCH_INTERVAL;
    if (title.view == PanelView::Credits) next = std::min(next, lastStep + CREDITS_STEP_INTERVAL);
    quietUntil(next);
}

}  // namespace

void drawTitleScreen(const Image* font) {
    std::array<OwnedImage, BRICK_COLOUR_COUNT> bricks{};
    for (int k = 0; k < BRICK_COLOUR_COUNT; ++k) bricks[k] = createBrickImage(k);
    Image* screen = Screen();
    lockScreen();
    for (int r = 0; r < TITLE_ART_ROWS; ++r)
        for (int c = 0; c < TITLE_ART_COLUMNS; ++c) {
            const int v = TITLE_ART[r * TITLE_ART_COLUMNS + c];
            const int x = CELL_SIZE * c, y = CELL_SIZE * r;
            if (v >= 0)
                blit(screen, x, y, bricks[v].get(), BlitMode::Copy);
            else
                fillBox(screen, x, y, x + CELL_SIZE - 1, y + CELL_SIZE - 1, BLACK);
        }
    for (OwnedImage& brick : bricks) brick.reset();
    for (const MenuText& item : MENU_TEXTS) {
        drawText(screen, item.x, item.y, item.text, font);
        if (const auto& line = item.lineAfter) drawLine(screen, line->x1, line->y1, line->x2, line->y2, WHITE);
    }
    unlockScreen();
}

void startTitle(Title& title) {
    title.font = buildGameFont();
    drawTitleScreen(title.font.get());
    openMusic(title.music, soundFilePath("main.snd").c_str());
    title.window = createImage(PANEL_WIDTH, PANEL_HEIGHT, BLACK);
    const double start = timerSeconds();
    title.lastScrollStep = start - 1.0;  // the first pass scrolls and accepts M at once
    title.lastMusicKey = start - 1.0;
    title.lastPanelSwitch = start;
}

void titlePass(Title& title) {
    keepMusicGoing(title.music);
    if (!title.credits) title.credits = buildCreditsImage(title.font.get());
    const double now = timerSeconds();
    const double sinceMusicKey = now - title.lastMusicKey;
    const double sinceScrollStep = now - title.lastScrollStep;
    const double sincePanelSwitch = now - title.lastPanelSwitch;
    if (isKeyDown(KEY_ESCAPE)) {
        title.choice = MenuChoice::Quit;
        return;
    }
    if (isKeyDown(KEY_SPACE)) {
        title.choice = MenuChoice::Play;
        return;
    }
    if (isKeyDown(KEY_M) && sinceMusicKey > MENU_MUSIC_KEY_DELAY) {
        toggleMusic(title.music);
        title.lastMusicKey = timerSeconds();
    }
    if (title.view == PanelView::Credits && sinceScrollStep > CREDITS_STEP_INTERVAL) {
        scrollCredits(title.window.get(), title.credits.get(), creditsScroll);
        blit(Screen(), PANEL_X, PANEL_Y, title.window.get(), BlitMode::Copy);
        title.lastScrollStep = timerSeconds();
        title.highscoresShown = false;
        declareQuiet(title, title.lastScrollStep);
        sleepFor(1);
    }
    if (title.view == PanelView::Highscores && !title.highscoresShown) {
        showHighscores(title.font.get());
        title.highscoresShown = true;
    }
    if (sincePanelSwitch > PANEL_SWITCH_INTERVAL) {
        title.view = title.view == PanelView::Credits ? PanelView::Highscores : PanelView::Credits;
        title.lastPanelSwitch = timerSeconds();
    }
    declareQuiet(title, title.lastScrollStep);
    sleepFor(1);
}

void endTitle(Title& title) {
    title.font.reset();
    title.credits.reset();
    title.window.reset();
    stopMusic(title.music);
    closeMusic(title.music);
    dropStart();  // the Start that chose, or one still kept, never reaches the next screen
}
