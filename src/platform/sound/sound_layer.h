// Inside the sound layer: its streams, channels and shared state, for sound.cpp and the probes
// that tests link (sound_probe.cpp). Nothing else includes this.
#pragma once
#include <SDL.h>
#include <sndfile.h>

#include <array>
#include <mutex>
#include <string>
#include <vector>

#include "platform/sound/sound.h"

inline constexpr int MAX_CHANNELS = 32;
inline constexpr int FULL_VOLUME = 255;

// The control part is guarded by the layer's mutex; the decoder part belongs to whichever
// soundMix has marked the stream inUse, so that decoding runs outside the lock.
struct SoundStream {
    std::string fileName;
    SNDFILE* file = nullptr;
    int fileRate = 0;
    int fileChannels = 0;
    unsigned length = 0;

    unsigned position = 0;
    bool playing = false;  // true exactly while it holds a channel
    int channel = -1;
    bool seekPending = false;
    unsigned seekTarget = 0;
    unsigned epoch = 0;  // bumped by every stop, restart and seek: a mix begun before is stale
    bool inUse = false;
    bool closing = false;  // closed while a mix decoded it: that mix frees it

    SDL_AudioStream* converter = nullptr;  // only when rate or channel count differ from the mix
    std::vector<short> readBuffer;
    unsigned fileFrame = 0;  // next frame to read from the file
    bool fileDone = false;
    unsigned segmentStart = 0;
    unsigned long long segmentFrames = 0;  // mix frames produced since segmentStart
};

struct SoundChannel {
    SoundStream* stream = nullptr;
    int volume = FULL_VOLUME;
    unsigned starts = 0;
};

struct SoundLayer {
    std::mutex mutex;
    bool started = false;
    bool audioSubsystem = false;
    SDL_AudioDeviceID device = 0;
    int mixRate = 44100;
    int channelCount = 0;
    int bufferMilliseconds = 0;
    std::array<SoundChannel, MAX_CHANNELS> channels{};
    std::vector<SoundStream*> streams;
};

// The one layer, never destroyed.
SoundLayer& soundLayer();
// A handle counts only while it is open in the running layer, so stale or closed handles are
// harmless. Both are asked with the layer's mutex held.
bool isLive(const SoundStream* stream);
bool isChannel(int channel);
// Fresh state for `channels` channels; the caller holds the lock.
void startLayer(int mixRate, int channels);
