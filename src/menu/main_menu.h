// The title screen: the brick art and key help, its music, and the panel of credits and highscores.
#pragma once
#include <array>
#include <string_view>

#include "platform/graphics.h"

struct MenuText {
    std::string_view text;
    int x, y;
};

// The version line and the key help, in drawing order.
inline constexpr std::array<MenuText, 11> MENU_TEXTS = {{
    {"Stapelo 1.05", 713, 582},
    {"Leertaste -> Spiel starten", 130, 260},
    {"ESC -> Beenden", 225, 280},
    {"M -> Musik An/Aus", 70, 280},
    {"Pfeiltaste (Links) -> nach Links", 95, 315},
    {"Pfeiltaste (Rechts) -> nach Rechts", 90, 335},
    {"Pfeiltaste (Hoch) -> Drehen", 110, 355},
    {"Pfeiltaste (Runter) -> Fallen lassen", 75, 375},
    {"P -> Pause", 80, 400},
    {"M -> Musik An/Aus", 180, 410},
    {"S -> Sound An/Aus", 90, 430},
}};

inline constexpr int PANEL_X = 460;
inline constexpr int PANEL_Y = 320;
inline constexpr double CREDITS_STEP_INTERVAL = 0.05;
inline constexpr double PANEL_SWITCH_INTERVAL = 30.0;
inline constexpr double MENU_MUSIC_KEY_DELAY = 0.3;

enum class MenuChoice { Play, Quit };

// Draws the whole title screen in one batch with the given font.
void drawTitleScreen(const Image* font);
// The title screen until Space (Play) or Escape (Quit); its music is stopped and everything it
// made is released when it returns.
MenuChoice runMainMenu();
