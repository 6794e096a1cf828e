// The sound layer's probes for tests and tools: a layer without a device, and what it plays.
#include "platform/headless/sound_probe.h"

#include "platform/sound/sound_layer.h"

// Ends any earlier layer before starting the new one under the lock; a rate of 0 or less becomes
// 44100.
void soundInitWithoutDevice(int mixRate, int channels) {
    FSOUND_Close();
    std::lock_guard lock(soundLayer().mutex);
    startLayer(mixRate > 0 ? mixRate : 44100, channels);
}

SoundStream* soundChannelStream(int channel) {
    std::lock_guard lock(soundLayer().mutex);
    return isChannel(channel) ? soundLayer().channels[channel].stream : nullptr;
}

// 0 also for a number that is no channel, so it does not prove a silent one.
int soundChannelVolume(int channel) {
    std::lock_guard lock(soundLayer().mutex);
    return isChannel(channel) ? soundLayer().channels[channel].volume : 0;
}

unsigned soundChannelStarts(int channel) {
    std::lock_guard lock(soundLayer().mutex);
    return isChannel(channel) ? soundLayer().channels[channel].starts : 0;
}

// The stream is checked before it is read, under one lock. The text belongs to the stream: copy it
// if it must outlive that.
const char* soundStreamFileName(SoundStream* stream) {
    std::lock_guard lock(soundLayer().mutex);
    return isLive(stream) ? stream->fileName.c_str() : "";
}
