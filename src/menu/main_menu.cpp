// The title screen: brick art, key help, music, and the panel that alternates between the
// scrolling credits and the highscores, until the player chooses to play or to quit.
#include "menu/main_menu.h"

#include <array>

#include "assets/brick.h"
#include "assets/font.h"
#include "menu/credits.h"
#include "menu/highscores.h"
#include "menu/title_art.h"
#include "menu/title_panel.h"
#include "platform/files.h"
#include "platform/music.h"

namespace {

enum class PanelView { Credits, Highscores };

// The credits go on where they stopped, from one visit to the next and across games.
CreditsScroll creditsScroll;

}  // namespace

void drawTitleScreen(const Image* font) {
    std::array<Image*, BRICK_COLOUR_COUNT> bricks{};
    for (int k = 0; k < BRICK_COLOUR_COUNT; ++k) bricks[k] = createBrickImage(k);
    Image* screen = Screen();
    lockScreen();
    for (int r = 0; r < TITLE_ART_ROWS; ++r)
        for (int c = 0; c < TITLE_ART_COLUMNS; ++c) {
            const int v = TITLE_ART[r * TITLE_ART_COLUMNS + c];
            const int x = CELL_SIZE * c, y = CELL_SIZE * r;
            if (v >= 0)
                blit(screen, x, y, bricks[v], BlitMode::Copy);
            else
                fillBox(screen, x, y, x + CELL_SIZE - 1, y + CELL_SIZE - 1, BLACK);
        }
    for (Image* brick : bricks) destroyImage(brick);
    for (const MenuText& item : MENU_TEXTS) {
        drawText(screen, item.x, item.y, item.text, font);
        if (const auto& line = item.lineAfter) drawLine(screen, line->x1, line->y1, line->x2, line->y2, WHITE);
    }
    unlockScreen();
}

MenuChoice runMainMenu() {
    Image* font = buildGameFont();
    drawTitleScreen(font);

    Music music;
    openMusic(music, soundFilePath("main.snd").c_str());
    PanelView view = PanelView::Credits;
    bool highscoresShown = false;
    Image* credits = nullptr;
    Image* window = createImage(PANEL_WIDTH, PANEL_HEIGHT, BLACK);
    const double start = timerSeconds();
    double lastScrollStep = start - 1.0;  // the first pass scrolls and accepts M at once
    double lastMusicKey = start - 1.0;
    double lastPanelSwitch = start;

    MenuChoice choice;
    for (;;) {
        keepMusicGoing(music);
        if (!credits) credits = buildCreditsImage(font);
        const double now = timerSeconds();
        const double sinceMusicKey = now - lastMusicKey;
        const double sinceScrollStep = now - lastScrollStep;
        const double sincePanelSwitch = now - lastPanelSwitch;
        if (isKeyDown(KEY_ESCAPE)) {
            choice = MenuChoice::Quit;
            break;
        }
        if (isKeyDown(KEY_SPACE)) {
            choice = MenuChoice::Play;
            break;
        }
        if (isKeyDown(KEY_M) && sinceMusicKey > MENU_MUSIC_KEY_DELAY) {
            toggleMusic(music);
            lastMusicKey = timerSeconds();
        }
        if (view == PanelView::Credits && sinceScrollStep > CREDITS_STEP_INTERVAL) {
            scrollCredits(window, credits, creditsScroll);
            blit(Screen(), PANEL_X, PANEL_Y, window, BlitMode::Copy);
            lastScrollStep = timerSeconds();
            highscoresShown = false;
            sleepFor(1);
        }
        if (view == PanelView::Highscores && !highscoresShown) {
            showHighscores(font);
            highscoresShown = true;
        }
        if (sincePanelSwitch > PANEL_SWITCH_INTERVAL) {
            view = view == PanelView::Credits ? PanelView::Highscores : PanelView::Credits;
            lastPanelSwitch = timerSeconds();
        }
        sleepFor(1);
    }

    destroyImage(font);
    destroyImage(credits);
    destroyImage(window);
    stopMusic(music);
    closeMusic(music);
    return choice;
}
