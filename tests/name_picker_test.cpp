// The name entry without a keyboard, on the virtual clock: a pad's (or the page's) picker steps
// make the name, Start ends it, and a keyboard player's screen never shows the picker.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/startup.h"
#include "assets/font.h"
#include "flow_steps.h"
#include "game_support.h"
#include "menu/highscores.h"
#include "menu/name_entry.h"
#include "menu/name_picker.h"
#include "platform/headless/headless.h"
#include "sequences.h"

namespace {

constexpr int PLACE_ROW_Y = 100;  // place 1, where a result against an all-zero table goes
constexpr int ENTRY_X = 280, ENTRY_Y = 440, ENTRY_RIGHT = 500;

// Each case begins with a table of ten empty places, so that any result takes place 1.
struct NamePickerEntry : PlayFixture {
    void restart() override {
        PlayFixture::restart();
        saveHighscoreTable(HighscoreTable{});
    }
    static std::string savedName() { return std::string(entryName(loadHighscoreTable()[0])); }
};

// One thing a pad does, at a time after the entry began (it begins at 0.2 s, after the pause).
struct PadPress {
    double at;
    PickerStep step;  // None: Start
    double held = 0.05;
};

std::vector<PadPress> repeated(double from, PickerStep step, int count) {
    std::vector<PadPress> presses;
    for (int i = 0; i < count; ++i) presses.push_back({from + 0.07 * i, step});
    return presses;
}

TEST_F(NamePickerEntry, PadSequencesMakeTheName) {
    using enum PickerStep;
    struct Case {
        const char* what;
        std::vector<PadPress> presses;
        std::string name;
    };
    const Case cases[] = {
        {"south takes the first candidate", {{0.3, Take}}, "A"},
        {"up steps on", {{0.3, Next}, {0.4, Next}, {0.5, Take}}, "C"},
        {"down from A wraps to 9", {{0.3, Previous}, {0.4, Take}}, "9"},
        {"up from 9 wraps to A", {{0.3, Previous}, {0.4, Next}, {0.5, Take}}, "A"},
        {"after Z: the umlauts, a blank and sharp s",
         join(repeated(0.3, Next, 25), std::vector<PadPress>{{2.1, Take},
                                                             {2.2, Next},
                                                             {2.3, Take},
                                                             {2.4, Next},
                                                             {2.5, Take},
                                                             {2.6, Next},
                                                             {2.7, Take},
                                                             {2.8, Next},
                                                             {2.9, Take},
                                                             {3.0, Next},
                                                             {3.1, Take},
                                                             {3.2, Next},
                                                             {3.3, Take}}),
         "Z\xC4\xD6\xDC \xDF"
         "0"},
        {"up held: a step, and from 0.4 s on one every 0.12 s", {{0.3, Next, 0.75}, {1.2, Take}}, "E"},
        {"down held just under 0.4 s: one step", {{0.3, Previous, 0.39}, {1.0, Take}}, "9"},
        {"east on an empty name changes nothing", {{0.3, Delete}, {0.4, Take}}, "A"},
        {"east takes the last character", {{0.3, Take}, {0.4, Next}, {0.5, Take}, {0.6, Delete}}, "A"},
        {"a 13th character is refused", repeated(0.3, Take, 13), "AAAAAAAAAAAA"},
        {"full, then one deleted and another taken",
         join(repeated(0.3, Take, 13), std::vector<PadPress>{{1.3, Delete}, {1.4, Next}, {1.5, Take}}), "AAAAAAAAAAAB"},
        {"a candidate not taken is left out by Start", {{0.3, Take}, {0.4, Next}, {0.5, None}}, "A"},
        {"steps within the edit interval wait their turn", {{0.3, Take}, {0.301, Take}, {0.302, Take}}, "AAA"},
        {"steps and Start made before the entry are gone", {{0.1, Next}, {0.15, None}, {0.3, Take}}, "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        double last = 0;
        bool started = false;
        for (const PadPress& p : c.presses) {
            if (p.step == None) {
                headlessPressStart(p.at);
                started = p.at > 0.2;
            } else {
                headlessPickerStep(p.at, p.step, p.held);
            }
            last = std::max(last, p.at);
        }
        if (!started) headlessPressStart(last + 0.2);
        playScene(Scene::NameEntry, {100, 1});
        EXPECT_EQ(savedName(), c.name);
        EXPECT_FALSE(headlessTextEntry());
    }
}

// Typed keys and the picker make one name, under one edit interval.
TEST_F(NamePickerEntry, TypedKeysAndThePickerTogether) {
    headlessTypeText(0.3, "x");
    headlessPickerStep(0.3, PickerStep::Take);  // same pass as the key: waits for the interval
    headlessTypeText(0.5, "y");
    headlessPressKey(0.7, KEY_ENTER);
    bool entering = false;
    headlessOnPause([&](int) { entering = entering || headlessTextEntry(); });
    playScene(Scene::NameEntry, {100, 1});
    EXPECT_EQ(savedName(), "xAy");
    EXPECT_TRUE(entering);
}

// The entry line at every pause: what a keyboard player sees is the name and the blinking cursor,
// exactly as drawn before the picker existed; after a pad's step, the candidate follows the name,
// underlined while the cursor shows. The table row never shows the candidate.
TEST_F(NamePickerEntry, TheCandidateShowsOnlyAfterAPadWasUsed) {
    OwnedImage font = buildGameFont();
    struct Seen {
        int mismatches = 0;
        int candidateFrames = 0;
        int underlinedFrames = 0;
    };
    // The name after each scripted moment; pauses just after one are not looked at, while the
    // edit waits for the next pass's redraw.
    struct Moment {
        double at;
        std::string name;
    };
    auto watch = [&](Seen& seen, std::vector<Moment> moments, double picker) {
        headlessOnPause([&seen, moments, picker, &font](int) {
            const double t = timerSeconds();
            if (t < 0.2) return;  // the pause before the entry: nothing drawn yet
            std::string name;
            for (const Moment& m : moments) {
                if (t >= m.at && t < m.at + 0.005) return;
                if (t >= m.at) name = m.name;
            }
            const bool cursor = getPixel(Screen(), ENTRY_X + textWidth(font.get(), name) + 2, ENTRY_Y + 13) == WHITE;
            OwnedImage expected = createImage(800, 600, BLACK);
            const int pen = drawText(expected.get(), ENTRY_X, ENTRY_Y, name, font.get());
            const bool candidate = picker > 0 && t > picker;
            if (candidate) {
                drawText(expected.get(), pen, ENTRY_Y, "B", font.get());
                if (cursor)
                    drawLine(expected.get(), pen + 1, ENTRY_Y + 13, pen + textWidth(font.get(), "B") - 2, ENTRY_Y + 13,
                             WHITE);
            } else if (cursor) {
                drawText(expected.get(), pen, ENTRY_Y, "_", font.get());
            }
            drawText(expected.get(), 310, PLACE_ROW_Y, name, font.get());
            int wrong = 0;
            for (int y = ENTRY_Y; y < ENTRY_Y + 20; ++y)
                for (int x = ENTRY_X; x <= ENTRY_RIGHT; ++x)
                    wrong += getPixel(Screen(), x, y) != getPixel(expected.get(), x, y);
            for (int y = PLACE_ROW_Y; y < PLACE_ROW_Y + 20; ++y)
                for (int x = 310; x <= 490; ++x) wrong += getPixel(Screen(), x, y) != getPixel(expected.get(), x, y);
            seen.mismatches += wrong > 0;
            seen.candidateFrames += candidate;
            seen.underlinedFrames += candidate && cursor;
        });
    };

    Seen keyboard;
    watch(keyboard, {{0.2, ""}, {0.3, "J"}, {0.33, "J"}, {0.4, "Jo"}}, 0);
    headlessTypeText(0.3, "J");
    headlessTypeText(0.33, "x");  // too soon: lost
    headlessTypeText(0.4, "o");
    headlessPressKey(1.5, KEY_ENTER);
    playScene(Scene::NameEntry, {100, 1});
    EXPECT_EQ(savedName(), "Jo");
    EXPECT_EQ(keyboard.mismatches, 0) << "a keyboard player's entry line differs";

    restart();
    Seen pad;
    watch(pad, {{0.2, ""}, {0.3, "J"}, {0.4, "Jo"}, {0.5, "Jo"}}, 0.5);
    headlessTypeText(0.3, "J");
    headlessTypeText(0.4, "o");
    headlessPickerStep(0.5, PickerStep::Next);
    headlessPressStart(1.5);
    playScene(Scene::NameEntry, {100, 1});
    EXPECT_EQ(savedName(), "Jo");
    EXPECT_EQ(pad.mismatches, 0) << "the candidate is not drawn where the cursor was";
    EXPECT_GT(pad.candidateFrames, 100);
    EXPECT_GT(pad.underlinedFrames, 0);
    EXPECT_LT(pad.underlinedFrames, pad.candidateFrames) << "the mark blinks with the cursor";
}

}  // namespace
