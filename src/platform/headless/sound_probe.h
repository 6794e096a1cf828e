// What tests and tools look at in the sound layer, and how they drive it without a sound device.
// Linked into tests, benchmarks and tools, never into the game.
#pragma once
#include "platform/sound/sound.h"

// Starts the layer without opening any device, so that soundMix drives it.
void soundInitWithoutDevice(int mixRate, int channels);
// What a channel plays now (nullptr when idle), its volume, and how often it started a stream
// from its start.
SoundStream* soundChannelStream(int channel);
int soundChannelVolume(int channel);
unsigned soundChannelStarts(int channel);
// The file a stream was opened from.
const char* soundStreamFileName(SoundStream* stream);
