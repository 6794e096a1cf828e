// Start-up on the headless backend: the display rule, the order of the services, and the
// failure path when no display opens.
#include <gtest/gtest.h>

#include "app/startup.h"
#include "platform/headless/headless.h"
#include "platform/sound/sound.h"

namespace {

TEST(Startup, DisplayRuleOverDesktops) {
    struct Case {
        Desktop desktop;
        bool fullscreen;
    };
    const Case cases[] = {
        {{800, 600, 32}, true},  {{801, 600, 32}, false},  {{801, 600, 24}, false},
        {{1024, 768, 16}, true}, {{1024, 500, 32}, false}, {{640, 480, 32}, true},
    };
    for (const Case& c : cases) {
        headlessReset(c.desktop);
        setupDisplay();
        ASSERT_TRUE(screenReady());
        EXPECT_EQ(headlessFullscreen(), c.fullscreen) << c.desktop.width << "x" << c.desktop.bitsPerPixel;
        EXPECT_EQ(Screen()->width, 800);
        EXPECT_EQ(Screen()->height, 600);
    }
}

TEST(Startup, TheOtherPresentationIsTriedWhenTheChosenOneFails) {
    headlessReset({1024, 768, 32});
    headlessFailPresentation(true, false);
    setupDisplay();
    ASSERT_TRUE(screenReady());
    EXPECT_TRUE(headlessFullscreen());
}

TEST(Startup, ServicesComeUpInOrder) {
    headlessReset();
    sleepFor(1234);  // the timer value the generator is seeded with
    startUp();
    EXPECT_EQ(headlessWindowTitle(), "Stapelo");  // set before the window existed, given to it
    ASSERT_TRUE(screenReady());
    const double first = randomUnit();
    seedRandom(1.234);
    EXPECT_EQ(first, randomUnit());
    FSOUND_Close();
}

// The German line first, as the player knows it; then what the graphics system said, and the
// driver it tried.
TEST(StartupDeathTest, NoDisplayTellsTheConsoleWhyAndExitsWithOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            headlessReset();
            headlessFailPresentation(true, true);
            setupDisplay();
        },
        ::testing::ExitedWithCode(1),
        "^Grafikmodus konnte nicht initialisiert werden\n"
        "neither a window nor fullscreen could be opened \\(video driver: headless\\)\n$");
}

TEST(Startup, NoReasonIsGivenWhileTheDisplayOpens) {
    headlessReset();
    headlessFailPresentation(true, false);
    setupDisplay();
    EXPECT_TRUE(screenReady());
    EXPECT_EQ(displayFailure(), "");
}

TEST(Startup, RandomUnitStaysBelowOne) {
    seedRandom(42);
    double lowest = 1, highest = 0;
    for (int i = 0; i < 100000; ++i) {
        const double u = randomUnit();
        lowest = std::min(lowest, u);
        highest = std::max(highest, u);
    }
    EXPECT_GE(lowest, 0.0);
    EXPECT_LT(highest, 1.0);
    EXPECT_GT(highest, 0.999);
}

}  // namespace
