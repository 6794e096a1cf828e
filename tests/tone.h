// A short sound file for tests that play one, on the headless backend or the real one.
#pragma once
#include <gtest/gtest.h>
#include <sndfile.h>

#include <string>
#include <vector>

// Writes a mono 16-bit tone of `frames` frames at 44100 Hz.
inline void writeTone(const std::string& path, int frames) {
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr);
    std::vector<short> samples(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) samples[static_cast<size_t>(i)] = static_cast<short>((i % 100) * 100 - 5000);
    sf_writef_short(file, samples.data(), frames);
    sf_close(file);
}
