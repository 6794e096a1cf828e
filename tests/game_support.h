// A fresh world for tests that play: an empty working folder, the headless Screen, the sound
// layer without a device, and short sound files the game can open.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/startup.h"
#include "platform/headless/headless.h"
#include "platform/headless/sound_probe.h"
#include "platform/sound/sound.h"
#include "tone.h"
#include "working_folder.h"

struct PlayFixture : ::testing::Test, WorkingFolder {
    int liveBefore = 0;

    void SetUp() override {
        enter();
        restart();
        soundInitWithoutDevice(44100, 6);
        liveBefore = liveImageCount();
    }
    void TearDown() override {
        EXPECT_EQ(liveImageCount(), liveBefore) << "every image created was destroyed";
        headlessOnPause(nullptr);
        FSOUND_Close();
        leave();
    }
    // A fresh clock, keys and Screen in the same folder: a test's next case starts here, and so
    // does its first. A fixture adds what each of its cases begins with.
    virtual void restart() {
        headlessReset();
        setupDisplay();
    }
    static void writeSoundFiles() {
        for (const char* name : {"main.snd", "game.snd"}) writeTone(name, 44100 * 2);
        for (const char* name : {"snd0.snd", "snd1.snd", "snd2.snd"}) writeTone(name, 4410);
    }
    // Whether the Screen shows `text` drawn with `font` at (x, y) over black.
    static bool textShown(const Image* font, int x, int y, const std::string& text) {
        OwnedImage expected = createImage(800, 600, 0);
        const int right = drawText(expected.get(), x, y, text, font);
        bool same = true;
        for (int j = y; j < y + 17; ++j)
            for (int i = x; i < right; ++i) same = same && getPixel(Screen(), i, j) == getPixel(expected.get(), i, j);
        return same;
    }
};
