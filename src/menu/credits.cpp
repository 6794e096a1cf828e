// The credits scroller: the lines drawn once, then a window that wraps from the end to the start.
#include "menu/credits.h"

#include <algorithm>
#include <cmath>

#include "assets/font.h"
#include "menu/title_panel.h"

namespace {
constexpr int CREDITS_WIDTH = PANEL_WIDTH;
constexpr int WINDOW_HEIGHT = PANEL_HEIGHT;
}  // namespace

OwnedImage buildCreditsImage(const Image* font, std::span<const std::string_view> lines) {
    const int lineHeight = font->height;
    const int count = static_cast<int>(lines.size());
    OwnedImage credits = createImage(CREDITS_WIDTH, std::max(WINDOW_HEIGHT, count * lineHeight), BLACK);
    for (int i = 0; i < count; ++i) {
        const int width = textWidth(font, lines[i]);
        drawText(credits.get(), 110.0 - width / 2.0, lineHeight * i, lines[i], font);
        sleepFor(1);
    }
    return credits;
}

void scrollCredits(Image* window, const Image* credits, CreditsScroll& scroll) {
    auto& [creditsOffset, creditsHeight] = scroll;
    if (creditsHeight == 0) creditsHeight = credits->height;
    if (creditsOffset > creditsHeight - 1) creditsOffset = 0;
    if (creditsOffset + WINDOW_HEIGHT - 1 < creditsHeight) {
        OwnedImage frame = createImage(CREDITS_WIDTH, WINDOW_HEIGHT, BLACK);
        grabRegion(credits, 0, creditsOffset, CREDITS_WIDTH - 1, creditsOffset + WINDOW_HEIGHT - 1, frame.get());
        blit(window, 0, 0, frame.get(), BlitMode::Copy);
        frame.reset();  // gone before the pause, as every pause of the title screen expects
        sleepFor(1);
    } else {
        // The window runs past the end: its bottom part comes from the top again.
        const int bottomRows = creditsHeight - creditsOffset;
        const int topRows = creditsOffset + WINDOW_HEIGHT - creditsHeight;
        const OwnedImage bottom = createImage(CREDITS_WIDTH, bottomRows, BLACK);
        const OwnedImage top = createImage(CREDITS_WIDTH, topRows, BLACK);
        grabRegion(credits, 0, creditsOffset, CREDITS_WIDTH - 1, creditsHeight - 1, bottom.get());
        grabRegion(credits, 0, 0, CREDITS_WIDTH - 1, topRows - 1, top.get());
        blit(window, 0, 0, bottom.get(), BlitMode::Copy);
        blit(window, 0, bottomRows, top.get(), BlitMode::Copy);
    }
    ++creditsOffset;
    sleepFor(1);
}
