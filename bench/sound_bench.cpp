// Cost of one audio callback: soundMix of 1024 frames with all six channels playing, from files at
// the mix rate (read as they are) and at half of it (through the converter).
#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/sound.h"

namespace {
namespace fs = std::filesystem;

constexpr int MIX_RATE = 44100;
constexpr int CHANNELS = 6;
constexpr int FRAMES = 1024;

std::string writeTone(const fs::path& path, int rate) {
    std::vector<short> samples(static_cast<size_t>(rate) * 2);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<short>((i * 97) % 16000 - 8000);
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file) {
        sf_writef_short(file, samples.data(), static_cast<sf_count_t>(samples.size()));
        sf_close(file);
    }
    return path.string();
}

void BM_soundMixSixChannels(benchmark::State& state) {
    const int rate = static_cast<int>(state.range(0));
    const fs::path folder = fs::temp_directory_path() / "stapelo_sound_bench";
    fs::create_directories(folder);
    soundInitWithoutDevice(MIX_RATE, CHANNELS);
    std::vector<SoundStream*> streams;
    for (int c = 0; c < CHANNELS; ++c) {
        const std::string path = writeTone(folder / ("tone" + std::to_string(c) + ".wav"), rate);
        streams.push_back(FSOUND_Stream_Open(path.c_str(), 0x130, 0, 0));
        FSOUND_SetVolume(c, 80);
    }
    std::vector<int16_t> out(2 * FRAMES);
    for (auto _ : state) {
        // Playing streams go on; ended ones start again, as the game's music does.
        for (int c = 0; c < CHANNELS; ++c) FSOUND_Stream_Play(c, streams[static_cast<size_t>(c)]);
        soundMix(out.data(), FRAMES);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * FRAMES);
    if (streams[0] == nullptr) state.SkipWithError("the test files could not be written");
    FSOUND_Close();
    fs::remove_all(folder);
}
BENCHMARK(BM_soundMixSixChannels)->Arg(MIX_RATE)->Arg(MIX_RATE / 2);
}  // namespace
