// A call the game must never make stops the build at that call, saying which it was. The project's
// own builds keep these checks; a build without assertions (a distributor's) returns instead.
#include <gtest/gtest.h>

#include "app/startup.h"
#include "assets/font.h"
#include "platform/core/graphics.h"
#include "platform/headless/headless.h"

namespace {

#ifdef NDEBUG
TEST(ProgrammerErrors, OnlyBuildsWithAssertionsStop) { GTEST_SKIP() << "a build without assertions"; }
#else
TEST(ProgrammerErrorsDeathTest, StopAtTheWrongCall) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    headlessReset();
    setupDisplay();
    EXPECT_DEATH(drawText(Screen(), 0, 0, "x", nullptr), "text needs a font");
    EXPECT_DEATH(textWidth(nullptr, "x"), "text needs a font");
    EXPECT_DEATH(
        {
            Image* image = createImage(2, 2).release();  // freed by hand, as only the platform may
            destroyImage(image);
            destroyImage(image);
        },
        "destroyImage: not made by createImage, or destroyed twice");
    EXPECT_DEATH(blit(Screen(), 0, 0, nullptr, BlitMode::Copy), "blit: no source image");
    Image stray{2, 2, nullptr};
    EXPECT_DEATH(fillBox(&stray, 0, 0, 1, 1, BLACK), "fillBox: the target is neither the Screen nor a live image");
    OwnedImage font = buildGameFont();
    EXPECT_DEATH(drawText(&stray, 0, 0, "x", font.get()),
                 "drawText: the target is neither the Screen nor a live image");
}
#endif

}  // namespace
