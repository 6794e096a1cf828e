// The points and level of one game, handed from the game loop to the side panel and the name entry.
#pragma once
#include <cstdint>

struct GameState {
    std::int32_t points = 0;  // handed on as unsigned
    std::uint8_t level = 1;   // 1 to 10
};
