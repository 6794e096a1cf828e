// The title screen's information panel, where the credits scroll and the highscores show by turns.
#pragma once

inline constexpr int PANEL_X = 460;
inline constexpr int PANEL_Y = 320;
inline constexpr int PANEL_WIDTH = 220;
inline constexpr int PANEL_HEIGHT = 180;
