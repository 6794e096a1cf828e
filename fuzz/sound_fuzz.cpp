// Any bytes as a sound file of the game: opened, played, moved and mixed through the sound layer
// without a device. An unreadable file gives the empty handle and silence; nothing may crash.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/headless/sound_probe.h"
#include "platform/sound/sound.h"

namespace {

constexpr int MIX_RATE = 44100;
constexpr int BLOCK = 1024;
constexpr int MOST_FRAMES = MIX_RATE;  // a header may promise hours: a second is heard at most
constexpr int CHANNEL = 5;

void check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "sound_fuzz: %s\n", what);
    std::abort();
}

bool setUp() {
    static char pattern[] = "/tmp/stapelo-fuzz-snd-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    std::filesystem::current_path(pattern);
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(pattern, ignored);
    });
    soundInitWithoutDevice(MIX_RATE, 6);
    return true;
}

// Mixes until the stream ends or `frames` are mixed; returns how many were.
int mixWhilePlaying(SoundStream* stream, int frames, std::vector<std::int16_t>& out) {
    int mixed = 0;
    while (mixed < frames && soundStreamPlaying(stream)) {
        soundMix(out.data(), BLOCK);
        mixed += BLOCK;
        check(FSOUND_Stream_GetPosition(stream) <= FSOUND_Stream_GetLength(stream), "position beyond the length");
    }
    return mixed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = setUp();
    (void)ready;
    static std::vector<std::int16_t> out(2 * BLOCK);
    {
        std::ofstream file("fuzz.snd", std::ios::binary);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    OwnedStream owned = openSoundStream("fuzz.snd");
    SoundStream* stream = owned.get();
    if (!stream) {
        check(FSOUND_Stream_Play(CHANNEL, stream) == -1, "an empty handle played");
        soundMix(out.data(), BLOCK);
        for (std::int16_t sample : out) check(sample == 0, "an empty handle was heard");
        return 0;
    }
    const unsigned length = FSOUND_Stream_GetLength(stream);
    check(FSOUND_Stream_Play(CHANNEL, stream) == CHANNEL, "an opened stream did not play");
    FSOUND_SetVolume(CHANNEL, 80);
    mixWhilePlaying(stream, MOST_FRAMES, out);

    // From the middle, then from the start again after a stop, on another channel.
    FSOUND_Stream_SetPosition(stream, length / 2);
    FSOUND_Stream_Play(CHANNEL, stream);
    mixWhilePlaying(stream, MOST_FRAMES / 4, out);
    FSOUND_Stream_Stop(stream);
    check(!soundStreamPlaying(stream), "a stopped stream plays");
    FSOUND_Stream_Play(2, stream);
    check(FSOUND_Stream_GetPosition(stream) == 0, "a stopped stream did not start from its beginning");
    mixWhilePlaying(stream, BLOCK * 4, out);
    owned.reset();
    soundMix(out.data(), BLOCK);
    for (std::int16_t sample : out) check(sample == 0, "a closed stream was heard");
    return 0;
}
