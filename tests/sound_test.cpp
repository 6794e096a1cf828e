// Tests of the sound layer on real decoded samples: small sound files are written with libsndfile
// into a temporary folder and mixed by hand through soundMix.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "game/music.h"
#include "platform/headless/sound_probe.h"
#include "platform/sound/arrivals.h"
#include "platform/sound/sound.h"

namespace {
namespace fs = std::filesystem;

constexpr int MIX_RATE = 44100;
constexpr int WAV16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

// A mono signal whose every frame differs from its neighbours, so a shifted position shows.
std::vector<short> ramp(int frames) {
    std::vector<short> samples(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) samples[static_cast<size_t>(i)] = static_cast<short>((i * 37) % 20000 - 10000);
    return samples;
}

class SoundTest : public ::testing::Test {
protected:
    fs::path folder;

    void SetUp() override {
        folder = fs::temp_directory_path() / ("stapelo_sound_" + std::to_string(::getpid()));
        fs::create_directories(folder);
        soundInitWithoutDevice(MIX_RATE, 6);
    }
    void TearDown() override {
        FSOUND_Close();
        fs::remove_all(folder);
    }

    // Writes interleaved `samples` as a sound file and returns its path.
    std::string writeSound(const std::string& name, const std::vector<short>& samples, int rate = MIX_RATE,
                           int channels = 1, int format = WAV16) {
        const std::string path = (folder / name).string();
        SF_INFO info{};
        info.samplerate = rate;
        info.channels = channels;
        info.format = format;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
        if (file) {
            sf_writef_short(file, samples.data(), static_cast<sf_count_t>(samples.size()) / channels);
            sf_close(file);
        }
        return path;
    }
    std::string writeBytes(const std::string& name, const std::string& bytes) {
        const std::string path = (folder / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    static std::string readBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // One mix of `frames` stereo frames.
    static std::vector<int16_t> mix(int frames) {
        std::vector<int16_t> out(2 * static_cast<size_t>(frames), 12345);
        soundMix(out.data(), frames);
        return out;
    }
    // Left channel of a mix; the right one must equal it for a mono file.
    static std::vector<int16_t> mixMono(int frames) {
        const std::vector<int16_t> out = mix(frames);
        std::vector<int16_t> left(static_cast<size_t>(frames));
        for (size_t i = 0; i < left.size(); ++i) {
            left[i] = out[2 * i];
            EXPECT_EQ(out[2 * i + 1], out[2 * i]) << "frame " << i;
        }
        return left;
    }
    static std::vector<int16_t> slice(const std::vector<short>& samples, int from, int count) {
        return {samples.begin() + from, samples.begin() + from + count};
    }
    // Mixes until the stream has ended and returns how many frames it sounded (nonzero frames).
    static int playToEnd(SoundStream* stream, int limit) {
        int heard = 0;
        for (int mixed = 0; soundStreamPlaying(stream) && mixed < limit; mixed += 256) {
            const std::vector<int16_t> out = mix(256);
            for (int i = 0; i < 256; ++i)
                if (out[2 * static_cast<size_t>(i)] != 0 || out[2 * static_cast<size_t>(i) + 1] != 0)
                    heard = mixed + i + 1;
        }
        return heard;
    }
};

TEST_F(SoundTest, PlaysStopsAndRestartsFromTheStart) {
    const std::vector<short> source = ramp(3000);
    const OwnedStream owned = openSoundStream(writeSound("a.wav", source).c_str());
    SoundStream* stream = owned.get();
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(FSOUND_Stream_GetLength(stream), 3000u);
    EXPECT_EQ(FSOUND_Stream_GetPosition(stream), 0u);
    EXPECT_STREQ(soundStreamFileName(stream), (folder / "a.wav").c_str());
    EXPECT_EQ(mixMono(100), std::vector<int16_t>(100, 0)) << "not playing yet";

    EXPECT_EQ(FSOUND_Stream_Play(5, stream), 5);
    EXPECT_EQ(soundChannelStream(5), stream);
    EXPECT_EQ(mixMono(1000), slice(source, 0, 1000));
    EXPECT_EQ(FSOUND_Stream_GetPosition(stream), 1000u);

    // Play while playing goes on where it is and counts no new start.
    EXPECT_EQ(FSOUND_Stream_Play(5, stream), 5);
    EXPECT_EQ(mixMono(1000), slice(source, 1000, 1000));
    EXPECT_EQ(soundChannelStarts(5), 1u);

    EXPECT_TRUE(FSOUND_Stream_Stop(stream));
    EXPECT_EQ(mixMono(500), std::vector<int16_t>(500, 0));
    EXPECT_EQ(FSOUND_Stream_GetPosition(stream), 2000u);
    EXPECT_EQ(soundChannelStream(5), nullptr);
    EXPECT_FALSE(soundStreamPlaying(stream));

    // A stopped stream starts again from its beginning.
    FSOUND_Stream_Play(5, stream);
    EXPECT_EQ(FSOUND_Stream_GetPosition(stream), 0u);
    EXPECT_EQ(mixMono(500), slice(source, 0, 500));
    EXPECT_EQ(soundChannelStarts(5), 2u);
}

TEST_F(SoundTest, EndsAtItsLengthAndPlayRestartsIt) {
    const std::vector<short> source = ramp(1500);
    const OwnedStream owned = openSoundStream(writeSound("a.wav", source).c_str());
    SoundStream* stream = owned.get();
    FSOUND_Stream_Play(4, stream);

    std::vector<int16_t> expected = slice(source, 0, 1500);
    expected.resize(2000, 0);
    EXPECT_EQ(mixMono(2000), expected) << "silence after the end";
    EXPECT_EQ(FSOUND_Stream_GetPosition(stream), FSOUND_Stream_GetLength(stream));
    EXPECT_FALSE(soundStreamPlaying(stream));
    EXPECT_EQ(soundChannelStream(4), nullptr);

    // Ending exactly on a mix boundary is seen at once, not one mix later.
    FSOUND_Stream_Play(4, stream);
    EXPECT_EQ(mixMono(1500), slice(source, 0, 1500));
    EXPECT_EQ(FSOUND_Stream_GetPosition(stream), 1500u);
    EXPECT_FALSE(soundStreamPlaying(stream));

    FSOUND_Stream_Play(4, stream);
    EXPECT_EQ(FSOUND_Stream_GetPosition(stream), 0u);
    EXPECT_EQ(mixMono(10), slice(source, 0, 10));
    EXPECT_EQ(soundChannelStarts(4), 3u);
}

// The end of a stream wakes a program asleep until its next input, once per mix that ends one;
// a stop by the game, or a mix that ends nothing, does not. The music rule then has work to do.
int wakes = 0;
void countWake() { ++wakes; }

TEST_F(SoundTest, AStreamPlayedToItsEndWakesTheProgramForTheMusicRule) {
    wakes = 0;
    soundOnStreamEnd(countWake);
    Music music;
    openMusic(music, writeSound("music.wav", ramp(1500)).c_str());
    EXPECT_FALSE(musicQuiet(music)) << "not started yet";
    keepMusicGoing(music);
    EXPECT_TRUE(musicQuiet(music)) << "playing";
    mix(1000);
    EXPECT_EQ(wakes, 0);
    mix(1000);
    EXPECT_EQ(wakes, 1);
    EXPECT_FALSE(musicQuiet(music)) << "played to its end";
    keepMusicGoing(music);
    EXPECT_TRUE(musicQuiet(music)) << "started again";

    toggleMusic(music);
    EXPECT_FALSE(musicQuiet(music)) << "a stop pending";
    keepMusicGoing(music);
    EXPECT_TRUE(musicQuiet(music)) << "off";
    mix(2000);
    EXPECT_EQ(wakes, 1) << "a stopped stream wakes nobody";
    closeMusic(music);

    Music silent;
    openMusic(silent, (folder / "missing.wav").c_str());
    EXPECT_TRUE(musicQuiet(silent)) << "no file, nothing to do";
    soundOnStreamEnd(nullptr);
}

// The page's music arrives after its screen has opened it: the empty stream is opened again once
// the page says so (not before, though the file be there), and then follows the switch as ever.
TEST_F(SoundTest, MusicOnItsWayStartsWhenItArrivesAsTheSwitchSays) {
    struct Case {
        const char* name;
        int togglesBeforeArrival;
        bool playsOnArrival;
    };
    const Case cases[] = {{"on.wav", 0, true}, {"off.wav", 1, false}, {"on_again.wav", 2, true}};
    for (const Case& c : cases) {
        const std::string path = (folder / c.name).string();
        soundFileExpected(c.name);
        Music music;
        openMusic(music, path.c_str());
        for (int i = 0; i < c.togglesBeforeArrival; ++i) {
            toggleMusic(music);
            keepMusicGoing(music);
        }
        EXPECT_TRUE(musicQuiet(music)) << c.name << ": nothing to do while it is on its way";
        writeSound(c.name, ramp(3000));
        keepMusicGoing(music);
        EXPECT_EQ(music.stream, nullptr) << c.name << ": opened before the page said it arrived";

        soundFileArrived(c.name);
        EXPECT_FALSE(musicQuiet(music)) << c.name;
        keepMusicGoing(music);
        ASSERT_NE(music.stream, nullptr) << c.name;
        EXPECT_EQ(soundStreamPlaying(music.stream.get()), c.playsOnArrival) << c.name;
        if (!c.playsOnArrival) {
            toggleMusic(music);
            keepMusicGoing(music);
            EXPECT_TRUE(soundStreamPlaying(music.stream.get())) << c.name << ": switched on after it arrived";
        }
        mix(100);
        EXPECT_EQ(FSOUND_Stream_GetPosition(music.stream.get()), 100u) << c.name << ": from its start";
        closeMusic(music);
    }

    // Another file's arrival opens nothing that is not there.
    soundFileExpected("never.wav");
    Music never;
    openMusic(never, (folder / "never.wav").c_str());
    soundFileArrived("other.wav");
    keepMusicGoing(never);
    EXPECT_EQ(never.stream, nullptr);
    EXPECT_TRUE(musicQuiet(never)) << "tried once, then nothing to do";
    soundFileArrived("never.wav");
}

TEST_F(SoundTest, SetPositionSeeks) {
    const std::vector<short> source = ramp(3000);
    const OwnedStream owned = openSoundStream(writeSound("a.wav", source).c_str());
    SoundStream* stream = owned.get();
    FSOUND_Stream_Play(3, stream);
    mix(1000);
    EXPECT_TRUE(FSOUND_Stream_SetPosition(stream, 0));
    EXPECT_EQ(FSOUND_Stream_GetPosition(stream), 0u);
    EXPECT_EQ(mixMono(100), slice(source, 0, 100));
    EXPECT_TRUE(FSOUND_Stream_SetPosition(stream, 2500));
    EXPECT_EQ(mixMono(100), slice(source, 2500, 100));
    EXPECT_EQ(FSOUND_Stream_GetPosition(stream), 2600u);
    EXPECT_FALSE(FSOUND_Stream_SetPosition(stream, 3001));
    EXPECT_EQ(FSOUND_Stream_GetPosition(stream), 2600u);

    // The rewind-and-stop of the music switch: the next Play starts from the beginning.
    FSOUND_Stream_SetPosition(stream, 0);
    FSOUND_Stream_Stop(stream);
    mix(100);
    EXPECT_EQ(FSOUND_Stream_GetPosition(stream), 0u);
    FSOUND_Stream_Play(3, stream);
    EXPECT_EQ(mixMono(100), slice(source, 0, 100));
}

TEST_F(SoundTest, VolumeScalesLinearly) {
    const std::vector<short> source = ramp(1000);
    const OwnedStream owned = openSoundStream(writeSound("a.wav", source).c_str());
    SoundStream* stream = owned.get();
    EXPECT_EQ(soundChannelVolume(5), 255);
    FSOUND_Stream_Play(5, stream);
    EXPECT_TRUE(FSOUND_SetVolume(5, 80));
    EXPECT_EQ(soundChannelVolume(5), 80);
    const std::vector<int16_t> out = mixMono(1000);
    for (size_t i = 0; i < out.size(); ++i) ASSERT_NEAR(out[i], source[i] * 80.0 / 255.0, 1.0) << "frame " << i;

    FSOUND_SetVolume(5, 0);
    FSOUND_Stream_Play(5, stream);
    EXPECT_EQ(mixMono(100), std::vector<int16_t>(100, 0));
    FSOUND_SetVolume(5, 300);
    EXPECT_EQ(soundChannelVolume(5), 255);
    EXPECT_FALSE(FSOUND_SetVolume(6, 80));
    EXPECT_FALSE(FSOUND_SetVolume(-1, 80));
}

TEST_F(SoundTest, ChannelsSumAndSaturate) {
    struct Case {
        short first, second;
        int16_t expected;
    };
    for (const Case& c : {Case{1000, -300, 700}, Case{30000, 30000, 32767}, Case{-30000, -30000, -32768}}) {
        const OwnedStream a = openSoundStream(writeSound("a.wav", std::vector<short>(500, c.first)).c_str());
        const OwnedStream b = openSoundStream(writeSound("b.wav", std::vector<short>(500, c.second)).c_str());
        FSOUND_Stream_Play(2, a.get());
        FSOUND_Stream_Play(3, b.get());
        EXPECT_EQ(mixMono(500), std::vector<int16_t>(500, c.expected)) << c.first << " + " << c.second;
    }
}

TEST_F(SoundTest, AStreamHoldsOneChannelAndAChannelOneStream) {
    SoundStream* a = FSOUND_Stream_Open(writeSound("a.wav", std::vector<short>(4000, 1000)).c_str(), 0, 0, 0);
    SoundStream* b = FSOUND_Stream_Open(writeSound("b.wav", std::vector<short>(4000, 10)).c_str(), 0, 0, 0);
    FSOUND_Stream_Play(2, a);
    mix(1000);
    // Moving to another channel keeps the place and does not play twice.
    EXPECT_EQ(FSOUND_Stream_Play(4, a), 4);
    EXPECT_EQ(soundChannelStream(2), nullptr);
    EXPECT_EQ(soundChannelStream(4), a);
    EXPECT_EQ(mixMono(10), std::vector<int16_t>(10, 1000));
    EXPECT_EQ(FSOUND_Stream_GetPosition(a), 1010u);

    // Another stream on that channel stops the first one.
    FSOUND_Stream_Play(4, b);
    EXPECT_FALSE(soundStreamPlaying(a));
    EXPECT_EQ(mixMono(10), std::vector<int16_t>(10, 10));

    // Closing a playing stream frees its channel; its handle is harmless from then on.
    EXPECT_TRUE(FSOUND_Stream_Close(b));
    EXPECT_EQ(soundChannelStream(4), nullptr);
    EXPECT_EQ(mixMono(10), std::vector<int16_t>(10, 0));
    EXPECT_FALSE(FSOUND_Stream_Close(b));
    EXPECT_EQ(FSOUND_Stream_Play(4, b), -1);
    EXPECT_EQ(FSOUND_Stream_Play(6, a), -1);
    EXPECT_EQ(FSOUND_Stream_Play(-1, a), -1);
}

// The handle a screen holds closes its stream when it goes, playing or not; a file that cannot be
// played gives an empty handle.
TEST_F(SoundTest, AnOwnedStreamIsClosedWhenItsHandleGoes) {
    SoundStream* borrowed = nullptr;
    {
        const OwnedStream stream = openSoundStream(writeSound("a.wav", std::vector<short>(4000, 1000)).c_str());
        borrowed = stream.get();
        EXPECT_EQ(FSOUND_Stream_Play(5, borrowed), 5);
        EXPECT_EQ(mixMono(10), std::vector<int16_t>(10, 1000));
    }
    EXPECT_EQ(soundChannelStream(5), nullptr);
    EXPECT_EQ(mixMono(10), std::vector<int16_t>(10, 0));
    EXPECT_FALSE(FSOUND_Stream_Close(borrowed)) << "closed already";
    EXPECT_EQ(openSoundStream((folder / "missing.snd").c_str()), nullptr);
}

TEST_F(SoundTest, EmptyHandleDoesNothing) {
    EXPECT_EQ(FSOUND_Stream_Open(nullptr, 0x130, 0, 0), nullptr);
    EXPECT_EQ(FSOUND_Stream_Open((folder / "missing.snd").c_str(), 0x130, 0, 0), nullptr);
    EXPECT_EQ(FSOUND_Stream_Play(5, nullptr), -1);
    EXPECT_FALSE(FSOUND_Stream_Stop(nullptr));
    EXPECT_EQ(FSOUND_Stream_GetPosition(nullptr), 0u);
    EXPECT_EQ(FSOUND_Stream_GetLength(nullptr), 0u);
    EXPECT_FALSE(FSOUND_Stream_SetPosition(nullptr, 0));
    EXPECT_FALSE(FSOUND_Stream_Close(nullptr));
    EXPECT_FALSE(soundStreamPlaying(nullptr));
    EXPECT_STREQ(soundStreamFileName(nullptr), "");
    EXPECT_EQ(soundChannelStream(5), nullptr);
    EXPECT_EQ(mixMono(100), std::vector<int16_t>(100, 0));
}

// A file that is there but holds no sound is named once, with its folder; a missing one is left to
// the search for it (files), which names the folders searched.
TEST_F(SoundTest, AFileWithoutSoundIsNamedOnceOnStandardError) {
    const std::string noise = writeBytes("noise.snd", std::string(3000, '\x5A'));
    testing::internal::CaptureStderr();
    EXPECT_EQ(FSOUND_Stream_Open(noise.c_str(), 0x130, 0, 0), nullptr);
    EXPECT_EQ(FSOUND_Stream_Open(noise.c_str(), 0x130, 0, 0), nullptr);  // the title screen's next visit
    EXPECT_EQ(FSOUND_Stream_Open((folder / "gone.snd").c_str(), 0x130, 0, 0), nullptr);
    const std::string told = testing::internal::GetCapturedStderr();
    const std::string line = "stapelo: " + std::filesystem::absolute(noise).string() +
                             " ist keine spielbare Tondatei / is no playable sound file: ";
    EXPECT_EQ(told.find(line), 0u) << told;
    EXPECT_EQ(told.find('\n'), told.size() - 1) << "one line: " << told;
}

// Broken files give an empty handle, or a stream that plays silence or what is left of it and then
// ends. The name ends in ".snd" like the game's files, which libsndfile would read as raw mu-law.
TEST_F(SoundTest, BrokenFilesNeverCrash) {
    const std::string wav = readBytes(writeSound("good.wav", ramp(20000)));
    const std::string flac =
        readBytes(writeSound("good.flac", ramp(20000), MIX_RATE, 1, SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
    const std::string vorbis =
        readBytes(writeSound("good.ogg", ramp(20000), MIX_RATE, 1, SF_FORMAT_OGG | SF_FORMAT_VORBIS));
    const size_t firstAudioPage = vorbis.find("OggS", vorbis.find("OggS", 4) + 4);  // after the three headers
    std::string random(5000, '\0');
    for (size_t i = 0; i < random.size(); ++i) random[i] = static_cast<char>((i * 7919 + 13) % 251);
    std::string noData = wav.substr(0, 44);  // a whole header that promises 20000 frames, no samples

    struct Case {
        const char* name;
        std::string bytes;
        int audibleFrames;  // at most
    };
    const Case cases[] = {
        {"empty", "", 0},
        {"random", random, 0},
        {"random after RIFF", std::string("RIFF\x10\x27\0\0WAVEfmt ", 16) + random, 0},
        {"header cut", wav.substr(0, 30), 0},
        {"header without data", noData, 0},
        {"data cut", wav.substr(0, 44 + 1000), 500},
        {"flac cut", flac.substr(0, flac.size() / 2), 20000},
        {"flac garbled", flac.substr(0, 200) + random, 20000},
        {"vorbis cut", vorbis.substr(0, vorbis.size() * 3 / 4), 20000},
        {"vorbis headers only", vorbis.substr(0, firstAudioPage), 0},
        {"vorbis garbled", vorbis.substr(0, vorbis.size() / 2) + random, 20000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OwnedStream owned = openSoundStream(writeBytes("broken.snd", c.bytes).c_str());
        SoundStream* stream = owned.get();
        if (!stream) continue;
        // A cut Ogg stream has no last page to tell its length: libsndfile reports it unknown.
        const unsigned length = FSOUND_Stream_GetLength(stream);
        EXPECT_TRUE(length <= 20000u || length == 0xFFFFFFFFu) << length;
        FSOUND_Stream_Play(5, stream);
        EXPECT_LE(playToEnd(stream, 100000), c.audibleFrames);
        EXPECT_FALSE(soundStreamPlaying(stream)) << "the stream ends";
        EXPECT_EQ(FSOUND_Stream_GetPosition(stream), FSOUND_Stream_GetLength(stream));
    }
}

// Files in other rates, channel counts and formats: length in file frames, the right duration,
// and a steady level on each side comes through.
TEST_F(SoundTest, ConvertsOtherFormatsToTheMix) {
    struct Case {
        const char* name;
        int rate, channels, format;
        int level;      // of a steady 8000 on the left and -8000 on the right, after conversion
        int tolerance;  // Vorbis is lossy
    };
    const Case cases[] = {
        {"mono.wav", 22050, 1, WAV16, 8000, 0},
        {"stereo.wav", MIX_RATE, 2, WAV16, 8000, 0},
        {"stereo48.wav", 48000, 2, WAV16, 8000, 0},
        {"quad.wav", MIX_RATE, 4, WAV16, 4480, 0},  // SDL's fold-down of four channels lowers the level
        {"mono.flac", 32000, 1, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 8000, 0},
        {"stereo.ogg", MIX_RATE, 2, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 8000, 1500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int frames = c.rate / 2;  // half a second
        std::vector<short> samples;
        for (int i = 0; i < frames; ++i)
            for (int ch = 0; ch < c.channels; ++ch) samples.push_back(static_cast<short>(ch % 2 == 0 ? 8000 : -8000));
        const OwnedStream owned = openSoundStream(writeSound(c.name, samples, c.rate, c.channels, c.format).c_str());
        SoundStream* stream = owned.get();
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(FSOUND_Stream_GetLength(stream), static_cast<unsigned>(frames));

        FSOUND_Stream_Play(0, stream);
        const std::vector<int16_t> middle = mix(MIX_RATE / 4);
        const size_t frame = MIX_RATE / 8;
        EXPECT_NEAR(middle[2 * frame], c.level, c.tolerance + 80);
        EXPECT_NEAR(middle[2 * frame + 1], c.channels == 1 ? c.level : -c.level, c.tolerance + 80);
        const int heard = MIX_RATE / 4 + playToEnd(stream, MIX_RATE);
        EXPECT_NEAR(heard, MIX_RATE / 2, 16) << "frames of sound";  // give or take the resampler's edges
        EXPECT_EQ(FSOUND_Stream_GetPosition(stream), static_cast<unsigned>(frames));
    }
}

#ifdef STAPELO_COMPOSER
// The game's own files as the composer writes them, beside the same sounds written as PCM: the layer
// reports exactly the composed length, so the music loops without a gap; it plays them whole, ends
// at that length, and a restart plays the same samples again. The effects are lossless; the music is
// not, but stays close to what was composed and never wraps round.
TEST_F(SoundTest, ComposedFilesPlayWhatWasComposed) {
    const auto compose = [](const std::string& options) {
        return std::system((std::string(STAPELO_COMPOSER) + " " + options).c_str());
    };
    const fs::path shipped = folder / "shipped";
    const fs::path pcm = folder / "pcm";
    ASSERT_EQ(compose(shipped.string()), 0);
    ASSERT_EQ(compose("--format=wav " + pcm.string()), 0);
    struct Case {
        const char* name;
        int format;
    };
    const Case cases[] = {{"main.snd", SF_FORMAT_OGG},
                          {"game.snd", SF_FORMAT_OGG},
                          {"snd0.snd", SF_FORMAT_FLAC},
                          {"snd1.snd", SF_FORMAT_FLAC},
                          {"snd2.snd", SF_FORMAT_FLAC}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SF_INFO info{};
        SNDFILE* file = sf_open((pcm / c.name).c_str(), SFM_READ, &info);
        ASSERT_NE(file, nullptr);
        std::vector<short> composed(static_cast<size_t>(info.frames));
        sf_readf_short(file, composed.data(), info.frames);
        sf_close(file);
        file = sf_open((shipped / c.name).c_str(), SFM_READ, &info);
        ASSERT_NE(file, nullptr);
        sf_close(file);
        EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, c.format);

        const OwnedStream owned = openSoundStream((shipped / c.name).c_str());
        SoundStream* stream = owned.get();
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(FSOUND_Stream_GetLength(stream), composed.size());
        FSOUND_Stream_Play(5, stream);
        std::vector<short> played;
        while (soundStreamPlaying(stream) && played.size() <= composed.size()) {
            const std::vector<int16_t> out = mix(1024);
            for (size_t i = 0; i < out.size(); i += 2) played.push_back(out[i]);
        }
        EXPECT_EQ(FSOUND_Stream_GetPosition(stream), composed.size());
        ASSERT_GE(played.size(), composed.size());
        EXPECT_EQ(std::vector<short>(played.begin() + static_cast<long>(composed.size()), played.end()),
                  std::vector<short>(played.size() - composed.size(), 0))
            << "silence after the end";
        played.resize(composed.size());

        double signal = 0.0;
        double noise = 0.0;
        int worst = 0;
        for (size_t i = 0; i < composed.size(); ++i) {
            const int error = played[i] - composed[i];
            signal += static_cast<double>(composed[i]) * composed[i];
            noise += static_cast<double>(error) * error;
            worst = std::max(worst, std::abs(error));
        }
        if (c.format == SF_FORMAT_FLAC) {
            EXPECT_EQ(played, composed);
        } else {
            // 26 and 30 dB as shipped; a shifted or wrongly scaled decode falls far below.
            EXPECT_GT(10.0 * std::log10(signal / noise), 24.0);
            EXPECT_LT(worst, 8000) << "a sample wrapped round";
        }

        FSOUND_Stream_Play(5, stream);
        const long start = std::min<long>(4096, static_cast<long>(played.size()));
        const std::vector<int16_t> again = mixMono(static_cast<int>(start));
        EXPECT_EQ(std::vector<short>(again.begin(), again.end()),
                  std::vector<short>(played.begin(), played.begin() + start))
            << "a restart plays the start again";
    }
}
#endif

TEST_F(SoundTest, CallsBeforeInitAndAfterCloseAreHarmless) {
    const std::string path = writeSound("a.wav", ramp(1000));
    SoundStream* stale = FSOUND_Stream_Open(path.c_str(), 0, 0, 0);
    FSOUND_Stream_Play(5, stale);
    FSOUND_SetVolume(5, 80);
    FSOUND_Close();
    FSOUND_Close();

    EXPECT_EQ(FSOUND_Stream_Open(path.c_str(), 0, 0, 0), nullptr);
    EXPECT_EQ(FSOUND_Stream_Play(5, stale), -1);
    EXPECT_FALSE(FSOUND_Stream_Stop(stale));
    EXPECT_FALSE(FSOUND_Stream_SetPosition(stale, 0));
    EXPECT_EQ(FSOUND_Stream_GetPosition(stale), 0u);
    EXPECT_FALSE(FSOUND_Stream_Close(stale));
    EXPECT_FALSE(FSOUND_SetVolume(5, 80));
    EXPECT_EQ(soundChannelStream(5), nullptr);
    EXPECT_EQ(soundChannelStarts(5), 0u);
    EXPECT_EQ(mixMono(100), std::vector<int16_t>(100, 0));

    // A new start begins with fresh channels.
    soundInitWithoutDevice(MIX_RATE, 6);
    EXPECT_EQ(soundChannelVolume(5), 255);
    EXPECT_EQ(soundChannelStarts(5), 0u);
    const OwnedStream stream = openSoundStream(path.c_str());
    EXPECT_EQ(FSOUND_Stream_Play(5, stream.get()), 5);
    EXPECT_EQ(soundChannelStarts(5), 1u);
}

// Opening a real device: the dummy driver plays silently; a driver that cannot start leaves the
// layer silent but usable.
TEST_F(SoundTest, InitOpensTheDeviceOrStaysSilent) {
    const std::string path = writeSound("a.wav", ramp(44100));
    struct Case {
        const char* driver;
        bool opens;
    };
    for (const Case& c : {Case{"dummy", true}, Case{"no_such_driver", false}}) {
        SCOPED_TRACE(c.driver);
        ::setenv("SDL_AUDIODRIVER", c.driver, 1);
        EXPECT_TRUE(FSOUND_Stream_SetBufferSize(100));
        EXPECT_EQ(FSOUND_Init(MIX_RATE, 6, 0), c.opens);
        SoundStream* stream = FSOUND_Stream_Open(path.c_str(), 0x130, 0, 0);
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(FSOUND_Stream_Play(5, stream), 5);
        EXPECT_TRUE(FSOUND_SetVolume(5, 80));
        EXPECT_EQ(soundChannelStream(5), stream);
        EXPECT_LE(FSOUND_Stream_GetPosition(stream), 44100u);
        EXPECT_TRUE(FSOUND_Stream_Stop(stream));
        FSOUND_Close();
        EXPECT_EQ(FSOUND_Stream_Open(path.c_str(), 0x130, 0, 0), nullptr);
    }
    ::unsetenv("SDL_AUDIODRIVER");
}
}  // namespace
