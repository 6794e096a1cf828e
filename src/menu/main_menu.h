// The title screen: the brick art and key help, its music, and the panel of credits and highscores.
#pragma once
#include <array>
#include <optional>
#include <string_view>

#include "game/music.h"
#include "platform/core/graphics.h"

// A white line, both ends included.
struct MenuLine {
    int x1, y1, x2, y2;
};

struct MenuText {
    std::string_view text;
    int x, y;
    std::optional<MenuLine> lineAfter = std::nullopt;  // a separator drawn right after the text
};

// The version line and the key help, in drawing order: the title screen's keys above the first
// line, a game's keys below it, P, M and S below the second.
inline constexpr std::array<MenuText, 11> MENU_TEXTS = {{
    {"Stapelo " STAPELO_VERSION, 713, 582},
    {"Leertaste -> Spiel starten", 130, 260},
    {"ESC -> Beenden", 225, 280},
    {"M -> Musik An/Aus", 70, 280, MenuLine{70, 300, 330, 300}},
    {"Pfeiltaste (Links) -> nach Links", 95, 315},
    {"Pfeiltaste (Rechts) -> nach Rechts", 90, 335},
    {"Pfeiltaste (Hoch) -> Drehen", 110, 355},
    {"Pfeiltaste (Runter) -> Fallen lassen", 75, 375, MenuLine{68, 395, 310, 395}},
    {"P -> Pause", 80, 400},
    {"M -> Musik An/Aus", 180, 410},
    {"S -> Sound An/Aus", 90, 430},
}};

inline constexpr double CREDITS_STEP_INTERVAL = 0.05;
inline constexpr double PANEL_SWITCH_INTERVAL = 30.0;
inline constexpr double MENU_MUSIC_KEY_DELAY = 0.3;

enum class MenuChoice { Play, Quit };
enum class PanelView { Credits, Highscores };

// One visit of the title screen, from its drawing to the pass that sees Space or Escape.
struct Title {
    OwnedImage font;
    OwnedImage credits;  // built on the first pass
    OwnedImage window;   // the panel's frame of the credits
    Music music;
    PanelView view = PanelView::Credits;
    bool highscoresShown = false;
    double lastScrollStep = 0;
    double lastMusicKey = 0;
    double lastPanelSwitch = 0;
    std::optional<MenuChoice> choice;  // set by the pass that sees Space or Escape
};

// Draws the whole title screen in one batch with the given font.
void drawTitleScreen(const Image* font);
// The title screen until Space (Play) or Escape (Quit), stepped by the flow between the screens.
void startTitle(Title& title);  // draws the screen, opens the music and the credits window
void titlePass(Title& title);   // keys, music, and the panel; sets the choice on Space or Escape
void endTitle(Title& title);    // releases the images, stops and closes the music
