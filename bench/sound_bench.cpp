// Cost of one audio callback: soundMix of 1024 frames with all six channels playing, from files at
// the mix rate (read as they are) and at half of it (through the converter); and the same with the
// game's own sounds as the composer writes them, in each format it can write them in.
#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/headless/sound_probe.h"
#include "platform/sound/sound.h"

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

// Opens the files on the six channels at the game's music volume, then mixes: playing streams go
// on, ended ones start again, as the game's music does.
void mixSixStreams(benchmark::State& state, const std::array<std::string, CHANNELS>& paths) {
    soundInitWithoutDevice(MIX_RATE, CHANNELS);
    std::vector<OwnedStream> streams;
    for (int c = 0; c < CHANNELS; ++c) {
        streams.push_back(openSoundStream(paths[static_cast<size_t>(c)].c_str()));
        FSOUND_SetVolume(c, 80);
    }
    std::vector<int16_t> out(2 * FRAMES);
    for (auto _ : state) {
        for (int c = 0; c < CHANNELS; ++c) FSOUND_Stream_Play(c, streams[static_cast<size_t>(c)].get());
        soundMix(out.data(), FRAMES);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * FRAMES);
    for (const OwnedStream& stream : streams)
        if (stream == nullptr) state.SkipWithError("a sound file could not be opened");
    streams.clear();
    FSOUND_Close();
}

void BM_soundMixSixChannels(benchmark::State& state) {
    const int rate = static_cast<int>(state.range(0));
    const fs::path folder = fs::temp_directory_path() / "stapelo_sound_bench";
    fs::create_directories(folder);
    std::array<std::string, CHANNELS> paths;
    for (int c = 0; c < CHANNELS; ++c)
        paths[static_cast<size_t>(c)] = writeTone(folder / ("tone" + std::to_string(c) + ".wav"), rate);
    mixSixStreams(state, paths);
    fs::remove_all(folder);
}
BENCHMARK(BM_soundMixSixChannels)->Arg(MIX_RATE)->Arg(MIX_RATE / 2);

#ifdef STAPELO_COMPOSER
// The composer's five files in a folder of their own per format ("" for the game's own choice),
// composed once per run and removed at its end; "" when the composer failed.
class ComposedSounds {
public:
    ~ComposedSounds() {
        std::error_code ignored;
        for (const auto& [format, folder] : folders_) fs::remove_all(folder, ignored);
    }
    std::string folder(const std::string& format) {
        auto found = folders_.find(format);
        if (found != folders_.end()) return found->second;
        const fs::path folder = fs::temp_directory_path() / ("stapelo_composed_" + std::to_string(folders_.size()));
        const std::string options = format.empty() ? "" : "--format=" + format + " ";
        const bool made = std::system((std::string(STAPELO_COMPOSER) + " " + options + folder.string()).c_str()) == 0;
        return folders_[format] = made ? folder.string() : "";
    }

private:
    std::map<std::string, std::string> folders_;
};
ComposedSounds composedSounds;

// The game at its busiest and more: both pieces of music (the game's twice) and the three effects,
// which end and start again every few mixes.
void BM_soundMixComposed(benchmark::State& state, const char* format) {
    const std::string folder = composedSounds.folder(format);
    if (folder.empty()) {
        state.SkipWithError("the composer failed");
        return;
    }
    std::array<std::string, CHANNELS> paths;
    const std::array<const char*, CHANNELS> names = {"game.snd", "main.snd", "snd0.snd",
                                                     "snd1.snd", "snd2.snd", "game.snd"};
    for (size_t c = 0; c < paths.size(); ++c) paths[c] = folder + "/" + names[c];
    mixSixStreams(state, paths);
}
BENCHMARK_CAPTURE(BM_soundMixComposed, wav, "wav");
BENCHMARK_CAPTURE(BM_soundMixComposed, flac, "flac");
BENCHMARK_CAPTURE(BM_soundMixComposed, vorbis_q40, "vorbis:0.4");
BENCHMARK_CAPTURE(BM_soundMixComposed, vorbis_q50, "vorbis:0.5");
BENCHMARK_CAPTURE(BM_soundMixComposed, vorbis_q60, "vorbis:0.6");
BENCHMARK_CAPTURE(BM_soundMixComposed, shipped, "");

// What a game's start costs the game's thread in opening its four sound files (outside the
// layer's lock, but before the game's first pause).
void BM_soundOpenComposed(benchmark::State& state, const char* format) {
    const std::string folder = composedSounds.folder(format);
    if (folder.empty()) {
        state.SkipWithError("the composer failed");
        return;
    }
    soundInitWithoutDevice(MIX_RATE, CHANNELS);
    for (auto _ : state) {
        for (const char* name : {"game.snd", "snd0.snd", "snd1.snd", "snd2.snd"}) {
            const OwnedStream stream = openSoundStream((folder + "/" + name).c_str());
            if (stream == nullptr) state.SkipWithError("a sound file could not be opened");
        }
    }
    FSOUND_Close();
}
BENCHMARK_CAPTURE(BM_soundOpenComposed, wav, "wav");
BENCHMARK_CAPTURE(BM_soundOpenComposed, flac, "flac");
BENCHMARK_CAPTURE(BM_soundOpenComposed, vorbis_q50, "vorbis:0.5");
BENCHMARK_CAPTURE(BM_soundOpenComposed, shipped, "");
#endif
}  // namespace
