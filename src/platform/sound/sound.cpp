// The sound layer: streams decoded bit by bit with libsndfile, mixed on a few channels into
// 16-bit stereo and played through an SDL2 audio device, or driven by hand through soundMix.
#include "platform/sound/sound.h"
#include "platform/sound/sound_layer.h"

#include <SDL.h>
#include <sndfile.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace {
constexpr int DEFAULT_DEVICE_FRAMES = 2048;  // about 46 ms at 44100 Hz
constexpr int DECODE_FRAMES = 1024;          // frames read from a file at once
constexpr int MIX_BLOCK = 512;               // frames mixed per step, on the stack
constexpr int MAX_FILE_RATE = 768000;        // beyond a few MHz SDL's resampler overflows its padding size
static_assert(MIX_BLOCK <= DECODE_FRAMES, "a mixed block is read from the file in one go");
}  // namespace

SoundLayer& soundLayer() {
    // Never destroyed: an audio callback may still run while the process exits.
    static SoundLayer& layer = *new SoundLayer;
    return layer;
}

bool isLive(const SoundStream* stream) {
    const SoundLayer& layer = soundLayer();
    return layer.started && stream &&
           std::find(layer.streams.begin(), layer.streams.end(), stream) != layer.streams.end();
}

bool isChannel(int channel) {
    const SoundLayer& layer = soundLayer();
    return layer.started && channel >= 0 && channel < layer.channelCount;
}

void startLayer(int mixRate, int channels) {
    SoundLayer& layer = soundLayer();
    layer.started = true;
    layer.mixRate = mixRate;
    layer.channelCount = std::clamp(channels, 0, MAX_CHANNELS);
    layer.channels.fill(SoundChannel{});
}

namespace {
SoundLayer& layer = soundLayer();
std::atomic<void (*)()> streamEndWake{nullptr};

void freeStream(SoundStream* stream) {
    if (stream->converter) SDL_FreeAudioStream(stream->converter);
    if (stream->file) sf_close(stream->file);
    delete stream;
}

// Tells once per file that it holds no sound the game can play; it stays silent, as a missing one.
void tellUnplayable(const char* fileName, const char* reason) {
    static std::mutex mutex;
    static std::set<std::string> told;
    std::error_code error;
    const std::string path = std::filesystem::absolute(fileName, error).string();
    std::lock_guard lock(mutex);
    if (!told.insert(path).second) return;
    std::fprintf(stderr, "stapelo: %s ist keine spielbare Tondatei / is no playable sound file: %s\n",
                 path.empty() ? fileName : path.c_str(), reason);
    std::fflush(stderr);
}

// Takes the stream off its channel; the caller holds the lock.
void silence(SoundStream* stream) {
    if (stream->channel >= 0 && layer.channels[stream->channel].stream == stream)
        layer.channels[stream->channel].stream = nullptr;
    stream->channel = -1;
    stream->playing = false;
    ++stream->epoch;
}

void requestSeek(SoundStream* stream, unsigned position) {
    stream->position = position;
    stream->seekPending = true;
    stream->seekTarget = position;
    ++stream->epoch;
}

// Device callback size: a power of two near the requested time, else the default.
int deviceFrames(int milliseconds, int mixRate) {
    if (milliseconds <= 0) return DEFAULT_DEVICE_FRAMES;
    const long wanted = static_cast<long>(milliseconds) * mixRate / 1000;
    int frames = 256;
    while (frames < 16384 && frames * 3 / 2 < wanted) frames *= 2;
    return frames;
}

void audioCallback(void*, Uint8* data, int bytes) {
    soundMix(reinterpret_cast<int16_t*>(data), bytes / static_cast<int>(2 * sizeof(int16_t)));
}

// Decoder side, run by soundMix without the lock.
void applySeek(SoundStream& stream, unsigned target) {
    stream.segmentStart = target;
    stream.segmentFrames = 0;
    stream.fileFrame = target;
    stream.fileDone = target >= stream.length || sf_seek(stream.file, target, SEEK_SET) < 0;
    if (stream.converter) SDL_AudioStreamClear(stream.converter);
}

// Reads file frames into the stream's buffer; a short read ends the file (end or read error).
int readFile(SoundStream& stream, int frames) {
    const int wanted =
        static_cast<int>(std::min<unsigned>(static_cast<unsigned>(frames), stream.length - stream.fileFrame));
    const sf_count_t got = wanted > 0 ? sf_readf_short(stream.file, stream.readBuffer.data(), wanted) : 0;
    const int read = got > 0 ? static_cast<int>(got) : 0;
    stream.fileFrame += static_cast<unsigned>(read);
    if (read < wanted || stream.fileFrame >= stream.length) stream.fileDone = true;
    return read;
}

// Fills `out` with up to `frames` stereo mix frames; fewer means the stream has ended.
int decodeDirect(SoundStream& stream, int16_t* out, int frames) {
    if (stream.fileDone) return 0;
    const int got = readFile(stream, frames);
    const short* in = stream.readBuffer.data();
    for (int i = 0; i < got; ++i) {
        const bool mono = stream.fileChannels == 1;
        out[2 * i] = in[mono ? i : 2 * i];
        out[2 * i + 1] = in[mono ? i : 2 * i + 1];
    }
    return got;
}

// Mix frames that the file frames read since the last seek come to, once the whole file is read.
unsigned long long convertedFrames(const SoundStream& stream, int mixRate) {
    const unsigned long long read = stream.fileFrame - stream.segmentStart;
    return (read * static_cast<unsigned>(mixRate) + static_cast<unsigned>(stream.fileRate) / 2) /
           static_cast<unsigned>(stream.fileRate);
}

// The resampler keeps back a tail that a flush alone does not give out, so the end of the file is
// followed by some silence and the output cut at the converted length.
void finishConversion(SoundStream& stream, int mixRate) {
    std::fill(stream.readBuffer.begin(), stream.readBuffer.end(), short{0});
    const int bytes = static_cast<int>(stream.readBuffer.size() * sizeof(short));
    for (int i = 0; i <= stream.fileRate / mixRate; ++i)
        SDL_AudioStreamPut(stream.converter, stream.readBuffer.data(), bytes);
    SDL_AudioStreamFlush(stream.converter);
}

void feedConverter(SoundStream& stream, int mixRate) {
    const int got = readFile(stream, DECODE_FRAMES);
    const int bytes = got * stream.fileChannels * static_cast<int>(sizeof(short));
    if (got > 0 && SDL_AudioStreamPut(stream.converter, stream.readBuffer.data(), bytes) < 0) stream.fileDone = true;
    if (stream.fileDone) finishConversion(stream, mixRate);
}

int decodeConverted(SoundStream& stream, int16_t* out, int frames, int mixRate) {
    constexpr int FRAME_BYTES = 2 * sizeof(int16_t);
    int done = 0;
    while (done < frames) {
        unsigned long long wanted = static_cast<unsigned>(frames - done);
        if (stream.fileDone) {
            const unsigned long long total = convertedFrames(stream, mixRate);
            const unsigned long long made = stream.segmentFrames + static_cast<unsigned>(done);
            if (made >= total) break;
            wanted = std::min(wanted, total - made);
        }
        const int bytes = SDL_AudioStreamGet(stream.converter, out + 2 * done, static_cast<int>(wanted) * FRAME_BYTES);
        if (bytes < 0) break;
        done += bytes / FRAME_BYTES;
        if (bytes > 0) continue;
        if (stream.fileDone) break;
        feedConverter(stream, mixRate);
    }
    return done;
}

int decode(SoundStream& stream, int16_t* out, int frames, int mixRate) {
    const int got =
        stream.converter ? decodeConverted(stream, out, frames, mixRate) : decodeDirect(stream, out, frames);
    stream.segmentFrames += static_cast<unsigned>(got);
    return got;
}

// Ended once the file is read and nothing waits in the converter, so the end shows without a further mix.
bool drained(SoundStream& stream, int mixRate) {
    return stream.fileDone && (!stream.converter || SDL_AudioStreamAvailable(stream.converter) == 0 ||
                               stream.segmentFrames >= convertedFrames(stream, mixRate));
}

struct MixJob {
    SoundStream* stream = nullptr;
    int volume = 0;
    unsigned epoch = 0;
    bool seek = false;
    unsigned seekTarget = 0;
    bool ended = false;
};

// Hands the playing streams to this mix; the caller holds the lock.
int takeJobs(std::array<MixJob, MAX_CHANNELS>& jobs) {
    int count = 0;
    if (!layer.started) return 0;
    for (int c = 0; c < layer.channelCount; ++c) {
        SoundStream* stream = layer.channels[c].stream;
        if (!stream || !stream->playing || stream->inUse) continue;
        stream->inUse = true;
        jobs[count] = MixJob{stream, layer.channels[c].volume, stream->epoch, stream->seekPending, stream->seekTarget};
        stream->seekPending = false;
        ++count;
    }
    return count;
}

// Stores what the mix played, unless the game restarted, stopped or moved the stream meanwhile.
// True when the stream has played to its end.
bool commitJob(const MixJob& job, int mixRate) {
    SoundStream* stream = job.stream;
    if (job.epoch != stream->epoch) return false;
    const unsigned long long played =
        stream->segmentFrames * static_cast<unsigned>(stream->fileRate) / static_cast<unsigned>(mixRate);
    stream->position =
        static_cast<unsigned>(std::min<unsigned long long>(stream->length, stream->segmentStart + played));
    if (job.ended) {
        stream->position = stream->length;
        silence(stream);
    }
    return job.ended;
}
}  // namespace

bool FSOUND_Init(int mixRate, int channels, unsigned) {
    if (mixRate <= 0 || channels <= 0) return false;
    FSOUND_Close();
    const bool audio = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    SDL_AudioDeviceID device = 0;
    int bufferMilliseconds = 0;
    {
        std::lock_guard lock(layer.mutex);
        startLayer(mixRate, channels);
        layer.audioSubsystem = audio;
        bufferMilliseconds = layer.bufferMilliseconds;
    }
    if (audio) {
        SDL_AudioSpec want{};
        want.freq = mixRate;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = static_cast<Uint16>(deviceFrames(bufferMilliseconds, mixRate));
        want.callback = audioCallback;
        SDL_AudioSpec have{};
        device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    }
    if (device == 0) return false;
    {
        std::lock_guard lock(layer.mutex);
        layer.device = device;
    }
    SDL_PauseAudioDevice(device, 0);
    return true;
}

bool FSOUND_Stream_SetBufferSize(int milliseconds) {
    if (milliseconds <= 0) return false;
    std::lock_guard lock(layer.mutex);
    layer.bufferMilliseconds = milliseconds;  // used when the next device opens
    return true;
}

SoundStream* FSOUND_Stream_Open(const char* fileName, unsigned, int, int) {
    int mixRate = 0;
    {
        std::lock_guard lock(layer.mutex);
        if (!layer.started || !fileName) return nullptr;
        mixRate = layer.mixRate;
    }
    SF_INFO info{};
    SNDFILE* file = sf_open(fileName, SFM_READ, &info);
    if (!file) {
        // A file that is missing was named where it was looked for (files.cpp); one that is there
        // but unreadable is named here.
        if (sf_error(nullptr) != SF_ERR_SYSTEM) tellUnplayable(fileName, sf_strerror(nullptr));
        return nullptr;
    }
    // libsndfile takes a file without a known header for raw 8 kHz mu-law when its name ends in ".snd",
    // as the game's files do: such a file is corrupt here, not noise to play.
    const bool raw = (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_RAW;
    if (raw || info.channels <= 0 || info.samplerate <= 0 || info.samplerate > MAX_FILE_RATE || info.frames < 0) {
        sf_close(file);
        tellUnplayable(fileName, raw ? "no header of a known sound format" : "no usable rate, channels or length");
        return nullptr;
    }
    auto* stream = new SoundStream;
    stream->fileName = fileName;
    stream->file = file;
    stream->fileRate = info.samplerate;
    stream->fileChannels = info.channels;
    stream->length = static_cast<unsigned>(std::min<sf_count_t>(info.frames, 0xFFFFFFFF));
    stream->readBuffer.resize(static_cast<size_t>(DECODE_FRAMES) * static_cast<size_t>(info.channels));
    if (info.samplerate != mixRate || info.channels > 2) {
        stream->converter = SDL_NewAudioStream(AUDIO_S16SYS, static_cast<Uint8>(std::min(info.channels, 255)),
                                               info.samplerate, AUDIO_S16SYS, 2, mixRate);
        if (!stream->converter) {
            freeStream(stream);
            return nullptr;
        }
    }
    std::lock_guard lock(layer.mutex);
    if (!layer.started || layer.mixRate != mixRate) {  // the layer was closed or restarted meanwhile
        freeStream(stream);
        return nullptr;
    }
    layer.streams.push_back(stream);
    return stream;
}

OwnedStream openSoundStream(const char* fileName) {
    return OwnedStream(FSOUND_Stream_Open(fileName, STREAM_MODE, 0, 0));
}

int FSOUND_Stream_Play(int channel, SoundStream* stream) {
    std::lock_guard lock(layer.mutex);
    if (!isLive(stream) || !isChannel(channel)) return -1;
    SoundStream* previous = layer.channels[channel].stream;
    if (previous && previous != stream) silence(previous);
    if (stream->channel >= 0 && stream->channel != channel) layer.channels[stream->channel].stream = nullptr;
    layer.channels[channel].stream = stream;
    stream->channel = channel;
    if (!stream->playing || stream->position >= stream->length) {
        requestSeek(stream, 0);
        stream->playing = true;
        ++layer.channels[channel].starts;
    }
    return channel;
}

bool FSOUND_Stream_Stop(SoundStream* stream) {
    std::lock_guard lock(layer.mutex);
    if (!isLive(stream)) return false;
    silence(stream);
    return true;
}

unsigned FSOUND_Stream_GetPosition(SoundStream* stream) {
    std::lock_guard lock(layer.mutex);
    return isLive(stream) ? stream->position : 0;
}

bool soundStreamPlaying(SoundStream* stream) {
    std::lock_guard lock(layer.mutex);
    return isLive(stream) && stream->playing;
}

void soundOnStreamEnd(void (*wake)()) { streamEndWake.store(wake); }

unsigned FSOUND_Stream_GetLength(SoundStream* stream) {
    std::lock_guard lock(layer.mutex);
    return isLive(stream) ? stream->length : 0;
}

bool FSOUND_Stream_SetPosition(SoundStream* stream, unsigned position) {
    std::lock_guard lock(layer.mutex);
    if (!isLive(stream) || position > stream->length) return false;
    requestSeek(stream, position);
    return true;
}

bool FSOUND_SetVolume(int channel, int volume) {
    std::lock_guard lock(layer.mutex);
    if (!isChannel(channel)) return false;
    layer.channels[channel].volume = std::clamp(volume, 0, FULL_VOLUME);
    return true;
}

bool FSOUND_Stream_Close(SoundStream* stream) {
    {
        std::lock_guard lock(layer.mutex);
        if (!isLive(stream)) return false;
        silence(stream);
        std::erase(layer.streams, stream);
        if (stream->inUse) {
            stream->closing = true;
            return true;
        }
    }
    freeStream(stream);
    return true;
}

void FSOUND_Close() {
    SDL_AudioDeviceID device = 0;
    bool audio = false;
    {
        std::lock_guard lock(layer.mutex);
        if (!layer.started) return;
        layer.started = false;
        device = layer.device;
        audio = layer.audioSubsystem;
        layer.device = 0;
        layer.audioSubsystem = false;
    }
    // Closing the device waits for a running callback, so after it no mix touches a stream.
    if (device) SDL_CloseAudioDevice(device);
    if (audio) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    std::vector<SoundStream*> toFree;
    {
        std::lock_guard lock(layer.mutex);
        for (SoundStream* stream : layer.streams) {
            silence(stream);
            if (stream->inUse)
                stream->closing = true;
            else
                toFree.push_back(stream);
        }
        layer.streams.clear();
        layer.channels.fill(SoundChannel{});
        layer.channelCount = 0;
    }
    for (SoundStream* stream : toFree) freeStream(stream);
}

void soundMix(int16_t* out, int frames) {
    if (!out || frames <= 0) return;
    std::array<MixJob, MAX_CHANNELS> jobs;
    int jobCount = 0;
    int mixRate = 0;
    {
        std::lock_guard lock(layer.mutex);
        jobCount = takeJobs(jobs);
        mixRate = layer.mixRate;
    }
    for (int j = 0; j < jobCount; ++j)
        if (jobs[j].seek) applySeek(*jobs[j].stream, jobs[j].seekTarget);

    for (int start = 0; start < frames; start += MIX_BLOCK) {
        const int count = std::min(MIX_BLOCK, frames - start);
        std::array<int, 2 * MIX_BLOCK> sum{};
        for (int j = 0; j < jobCount; ++j) {
            MixJob& job = jobs[j];
            if (job.ended) continue;
            std::array<int16_t, 2 * MIX_BLOCK> samples;
            const int got = decode(*job.stream, samples.data(), count, mixRate);
            for (int i = 0; i < 2 * got; ++i) sum[i] += samples[i] * job.volume / FULL_VOLUME;
            job.ended = got < count || drained(*job.stream, mixRate);
        }
        for (int i = 0; i < 2 * count; ++i)
            out[2 * start + i] = static_cast<int16_t>(std::clamp(sum[i], -32768, 32767));
    }

    std::array<SoundStream*, MAX_CHANNELS> closed{};
    int closedCount = 0;
    bool ended = false;
    {
        std::lock_guard lock(layer.mutex);
        for (int j = 0; j < jobCount; ++j) {
            SoundStream* stream = jobs[j].stream;
            stream->inUse = false;
            if (stream->closing)
                closed[closedCount++] = stream;
            else
                ended = commitJob(jobs[j], mixRate) || ended;
        }
    }
    for (int i = 0; i < closedCount; ++i) freeStream(closed[i]);
    if (auto* wake = streamEndWake.load(); ended && wake) wake();
}
