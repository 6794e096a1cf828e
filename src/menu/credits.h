// The credits: rendered once into a tall image, then scrolled through a 220 x 180 window.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/core/graphics.h"

// clang-format off
// The lines, in Windows-1252.
inline constexpr std::array<std::string_view, 27> CREDITS_LINES = {
    "", "", "", "", "",
    "-- Stapelo --",
    "In C++ mit SDL2 und libsndfile",
    "2026 vom Stapelo-Team",
    "stapelo@example.org",
    "",
    "--------------------",
    "", "",
    "Musik",
    "Vom Spiel selbst komponiert",
    "", "", "",
    "Danke auch an:",
    "",
    "alle Testspieler",
    "die Leute hinter SDL2",
    "alle Freunde der Kl\xF6tzchen",
    "",
    "f\xFCr die vielen",
    "Tips und Vorschl\xE4" "ge :o)",
    "",
};
// clang-format on

// Where the credits have scrolled to. Its owner keeps it for the whole run, across title-screen
// visits and games.
struct CreditsScroll {
    std::int32_t creditsOffset = 0;  // the first row of the credits image at the window's top
    std::int32_t creditsHeight = 0;  // taken from the image at the first scroll, 0 until then
};

// Renders the lines centred into a new image of 220 x max(180, 18 n), one line of the font's
// height each, with a 1 ms pause after each.
OwnedImage buildCreditsImage(const Image* font, std::span<const std::string_view> lines = CREDITS_LINES);
// Fills the 220 x 180 window with the next frame and moves the credits up by one row.
void scrollCredits(Image* window, const Image* credits, CreditsScroll& scroll);
