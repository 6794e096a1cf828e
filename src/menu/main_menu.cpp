// The title screen: brick art, key help, music, and the panel that alternates between the
// scrolling credits and the highscores, until the player chooses to play or to quit.
#include "menu/main_menu.h"

#include <array>

#include "assets/brick.h"
#include "assets/font.h"
#include "menu/credits.h"
#include "menu/highscores.h"
#include "menu/title_art.h"
#include "platform/music.h"

namespace {

constexpr int PANEL_WIDTH = 220;
constexpr int PANEL_HEIGHT = 180;
constexpr Colour WHITE = 0x00FFFFFF;

enum class PanelView { Credits, Highscores };

}  // namespace

void drawTitleScreen(const Image* font) {
    std::array<Image*, BRICK_COLOUR_COUNT> bricks{};
    for (int k = 0; k < BRICK_COLOUR_COUNT; ++k) {
        bricks[k] = createImage(CELL_SIZE, CELL_SIZE);
        drawBrick(bricks[k], 0, 0, k);
    }
    Image* screen = Screen();
    lockScreen();
    for (int r = 0; r < TITLE_ART_ROWS; ++r)
        for (int c = 0; c < TITLE_ART_COLUMNS; ++c) {
            const int v = TITLE_ART[r * TITLE_ART_COLUMNS + c];
            const int x = CELL_SIZE * c, y = CELL_SIZE * r;
            if (v >= 0) blit(screen, x, y, bricks[v], BlitMode::Copy);
            else fillBox(screen, x, y, x + CELL_SIZE - 1, y + CELL_SIZE - 1, 0x00000000);
        }
    for (Image* brick : bricks) destroyImage(brick);
    for (size_t i = 0; i < MENU_TEXTS.size(); ++i) {
        drawText(screen, MENU_TEXTS[i].x, MENU_TEXTS[i].y, MENU_TEXTS[i].text, font);
        if (i == 3) drawLine(screen, 70, 300, 330, 300, WHITE);
        if (i == 7) drawLine(screen, 68, 395, 310, 395, WHITE);
    }
    unlockScreen();
}

MenuChoice runMainMenu() {
    Image* font = nullptr;
    buildGameFont(font);
    drawTitleScreen(font);

    Music music;
    openMusic(music, "main.snd");
    PanelView view = PanelView::Credits;
    bool highscoresShown = false;
    Image* credits = nullptr;
    Image* window = createImage(PANEL_WIDTH, PANEL_HEIGHT, 0x00000000);
    const double start = timerSeconds();
    double lastScrollStep = start - 1.0;  // the first pass scrolls and accepts M at once
    double lastMusicKey = start - 1.0;
    double lastPanelSwitch = start;

    MenuChoice choice;
    for (;;) {
        keepMusicGoing(music);
        if (!credits) buildCreditsImage(credits, font);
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
            scrollCredits(window, credits);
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
