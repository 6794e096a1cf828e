// The game's small sound layer: streamed files mixed on six channels through SDL2 audio.
// Every call is harmless on an empty handle, before FSOUND_Init and without a sound device.
#pragma once
#include <cstdint>
#include <memory>

struct SoundStream;  // one opened file with its own decoder and play position

// Opens the audio device (signed 16-bit, `mixRate` Hz, stereo) with `channels` mixing channels.
// Returns false when no device could be opened; the layer then stays silent but usable.
bool FSOUND_Init(int mixRate, int channels, unsigned flags);
// Sets how much sound (in ms) the device buffers ahead; call before any stream is opened.
bool FSOUND_Stream_SetBufferSize(int milliseconds);
// The mode the game opens every stream with: 16-bit, signed, mono, no loop of its own.
inline constexpr unsigned STREAM_MODE = 0x130;
// Opens a sound file for streaming; nullptr (the empty handle) when missing or unreadable.
SoundStream* FSOUND_Stream_Open(const char* fileName, unsigned mode, int offset, int length);
// Starts the stream on `channel`: from its start when it has ended or was stopped, else it plays on.
// Returns the channel, or -1 for an empty handle or a bad channel.
int FSOUND_Stream_Play(int channel, SoundStream* stream);
// Silences the stream; its position stays where it was.
bool FSOUND_Stream_Stop(SoundStream* stream);
// Play position and length, both in sample frames of the file.
unsigned FSOUND_Stream_GetPosition(SoundStream* stream);
unsigned FSOUND_Stream_GetLength(SoundStream* stream);
bool FSOUND_Stream_SetPosition(SoundStream* stream, unsigned position);
// Whether the stream holds a channel, that is, it was started and has neither been stopped nor
// played to its end.
bool soundStreamPlaying(SoundStream* stream);
// `wake` is called on the mixing thread after a mix in which a stream played to its end, so that
// a program asleep until its next input wakes for what it does then (the music starts again).
// nullptr: nobody is told.
void soundOnStreamEnd(void (*wake)());
// Volume of a channel, 0..255; kept until set again.
bool FSOUND_SetVolume(int channel, int volume);
// Closes a stream and frees it (stopping it first).
bool FSOUND_Stream_Close(SoundStream* stream);

// Streams. Every stream opened is closed by its owner, and by nobody else: the handle that
// openSoundStream returns closes it when it goes; everyone else borrows it as a plain pointer.
struct StreamCloser {
    void operator()(SoundStream* stream) const { FSOUND_Stream_Close(stream); }
};
using OwnedStream = std::unique_ptr<SoundStream, StreamCloser>;
// FSOUND_Stream_Open in the game's mode, from the file's start to its end; empty when the file is
// missing or unreadable.
OwnedStream openSoundStream(const char* fileName);
// Closes the device and every stream still open.
void FSOUND_Close();

// Mixes `frames` stereo frames of all playing channels into `out` (interleaved L, R), advancing the
// streams. The audio callback calls it; tests call it directly on a layer without a device.
void soundMix(int16_t* out, int frames);
