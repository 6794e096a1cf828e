// A call the game must never make stops a build with assertions at that call, saying which it was;
// release builds go on as before. The sanitizer stage builds with assertions.
#include <gtest/gtest.h>

#include "app/startup.h"
#include "assets/font.h"
#include "platform/graphics.h"
#include "platform/headless.h"

namespace {

#ifdef NDEBUG
TEST(ProgrammerErrors, OnlyBuildsWithAssertionsStop) { GTEST_SKIP() << "a release build"; }
#else
TEST(ProgrammerErrorsDeathTest, StopAtTheWrongCall) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    headlessReset();
    setupDisplay();
    EXPECT_DEATH(drawText(Screen(), 0, 0, "x", nullptr), "text needs a font");
    EXPECT_DEATH(textWidth(nullptr, "x"), "text needs a font");
    EXPECT_DEATH(
        {
            Image* image = createImage(2, 2);
            destroyImage(image);
            destroyImage(image);
        },
        "destroyImage: not made by createImage, or destroyed twice");
    EXPECT_DEATH(blit(Screen(), 0, 0, nullptr, BlitMode::Copy), "blit: no source image");
    Image stray{2, 2, nullptr};
    EXPECT_DEATH(fillBox(&stray, 0, 0, 1, 1, BLACK), "fillBox: the target is neither the Screen nor a live image");
}
#endif

}  // namespace
