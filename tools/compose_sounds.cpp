// Build tool: composes and synthesizes the game's five sound files (title and game music, landing,
// row and turn effects), mono 44.1 kHz, and writes them with libsndfile: the music as Ogg Vorbis, the
// effects as FLAC (see "Output" for why). Usage: compose_sounds [--format=wav|flac|vorbis:QUALITY] OUTDIR;
// --format writes all five in one format instead, to measure and compare them (bench/sound_bench.cpp).
// Everything is computed here from the tables below, with a fixed-seed generator, so every build gets the same bytes.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <sndfile.h>

#include "command_line.h"

namespace {

constexpr int SAMPLE_RATE = 44100;
constexpr double PI = std::numbers::pi;
constexpr double TWO_PI = 2.0 * std::numbers::pi;
constexpr double PEAK_LEVEL = 0.891;  // -1 dBFS: headroom for the decoder and the mixer
constexpr double TAIL_SECONDS = 3.0;  // room for releases, echoes and reverb past a loop's end

// ---------------------------------------------------------------------------------------------
// Notation. A bar is one row; its tokens split the bar into equal steps.
// Tune rows: notes C4, F#4, Bb4 ..., '-' holds the note before (also across a bar line), '.' rests.
// Chord rows: one or more chords (A, Am, F#, Bb, ...) sharing the bar equally.
// Chord lines (bass, arpeggio): chord tones counted from the root, 1 3 5 8 10 12 15; '-' and '.'.
// Drum bars: 16 steps per voice, '.' silent, 'o' soft, 'x' normal, 'X' accented.
// ---------------------------------------------------------------------------------------------

constexpr int REST = -1;
constexpr int HOLD = -2;
constexpr int INVALID = -3;

// Semitone of each letter A..G above C.
constexpr std::array<int, 7> LETTER_SEMITONES = {9, 11, 0, 2, 4, 5, 7};

// A note token as a MIDI number (C4 = 60, A4 = 69), or REST, HOLD or INVALID.
constexpr int parseNote(std::string_view token) {
    if (token == ".") return REST;
    if (token == "-") return HOLD;
    if (token.size() < 2 || token[0] < 'A' || token[0] > 'G') return INVALID;
    int semitone = LETTER_SEMITONES[static_cast<std::size_t>(token[0] - 'A')];
    std::size_t i = 1;
    if (token[i] == '#' || token[i] == 'b') {
        semitone += token[i] == '#' ? 1 : -1;
        ++i;
    }
    if (i + 1 != token.size() || token[i] < '1' || token[i] > '7') return INVALID;
    return 12 * (token[i] - '0' + 1) + semitone;
}

struct Chord {
    int root = 0;  // pitch class, C = 0
    bool minor = false;
    bool valid = false;
};

constexpr Chord parseChord(std::string_view token) {
    if (token.empty() || token[0] < 'A' || token[0] > 'G') { return {}; }
    int root = LETTER_SEMITONES[static_cast<std::size_t>(token[0] - 'A')];
    std::size_t i = 1;
    if (i < token.size() && (token[i] == '#' || token[i] == 'b')) {
        root += token[i] == '#' ? 1 : 11;
        ++i;
    }
    const bool minor = i < token.size() && token[i] == 'm';
    if (minor) ++i;
    return {root % 12, minor, i == token.size()};
}

// Semitones of a chord-tone token above the chord's root, or REST, HOLD or INVALID.
constexpr int parseDegree(std::string_view token, bool minor) {
    const int third = minor ? 3 : 4;
    if (token == ".") return REST;
    if (token == "-") return HOLD;
    constexpr std::array<std::string_view, 7> NAMES = {"1", "3", "5", "8", "10", "12", "15"};
    const std::array<int, 7> offsets = {0, third, 7, 12, 12 + third, 19, 24};
    for (std::size_t i = 0; i < NAMES.size(); ++i) {
        if (token == NAMES[i]) return offsets[i];
    }
    return INVALID;
}

// Calls take(token) for every space-separated token of a row.
template <typename Take>
constexpr void forEachToken(std::string_view row, Take take) {
    std::size_t pos = 0;
    while (pos < row.size()) {
        while (pos < row.size() && row[pos] == ' ') ++pos;
        std::size_t end = pos;
        while (end < row.size() && row[end] != ' ') ++end;
        if (end > pos) take(row.substr(pos, end - pos));
        pos = end;
    }
}

constexpr int countTokens(std::string_view row) {
    int count = 0;
    forEachToken(row, [&count](std::string_view) { ++count; });
    return count;
}

constexpr bool isNoteToken(std::string_view token) { return parseNote(token) != INVALID; }
constexpr bool isChordToken(std::string_view token) { return parseChord(token).valid; }
constexpr bool isDegreeToken(std::string_view token) { return parseDegree(token, false) != INVALID; }

constexpr bool allTokens(std::span<const std::string_view> rows, bool (*isToken)(std::string_view)) {
    for (std::string_view row : rows) {
        bool ok = countTokens(row) > 0;
        forEachToken(row, [&ok, isToken](std::string_view token) { ok = ok && isToken(token); });
        if (!ok) return false;
    }
    return true;
}

struct DrumBar {
    std::string_view kick;
    std::string_view snare;
    std::string_view hat;
};

constexpr bool isDrumRow(std::string_view row) {
    return row.size() == 16 && row.find_first_not_of(".oxX") == std::string_view::npos;
}

constexpr bool isDrumBar(const DrumBar& bar) {
    return isDrumRow(bar.kick) && isDrumRow(bar.snare) && isDrumRow(bar.hat);
}

enum class LeadVoice { Reed, Bell };

// How a piece sounds: tempo, instruments and their levels, the bass and arpeggio figures.
struct Style {
    double beatsPerMinute;
    LeadVoice lead;
    std::string_view bassLine;  // one bar, repeated under every chord row
    std::string_view arpLine;   // one bar, where a section asks for it
    double leadGain;
    double doubleGain;  // the pluck doubling the tune an octave up
    double bassGain;
    double bassBrightness;
    double arpGain;
    double arpBrightness;
    double padGain;
    double kickGain;
    double snareGain;
    double snareDecay;  // seconds
    double hatGain;
    double echoBeats;  // echo delay
    double echoFeedback;
    double roomGain;  // reverb return
};

// A stretch of bars sharing the same accompaniment.
struct Section {
    std::span<const std::string_view> chords;  // one row per bar; the count of rows is the length
    std::span<const std::string_view> tune;    // one row per bar, or none
    const DrumBar* beat;                       // every bar but the last
    const DrumBar* lastBeat;                   // the last bar: a fill, or the ending of the piece
    bool arpeggio;
    bool pad;
    bool doubled;  // the tune is doubled an octave up
};

constexpr bool isSong(std::span<const Section> song, const Style& style) {
    const std::array<std::string_view, 2> lines = {style.bassLine, style.arpLine};
    if (song.empty() || !allTokens(lines, isDegreeToken)) return false;
    for (const Section& section : song) {
        if (section.chords.empty() || !allTokens(section.chords, isChordToken)) return false;
        if (!section.tune.empty() &&
            (section.tune.size() != section.chords.size() || !allTokens(section.tune, isNoteToken))) {
            return false;
        }
        if (section.beat == nullptr || section.lastBeat == nullptr || !isDrumBar(*section.beat) ||
            !isDrumBar(*section.lastBeat)) {
            return false;
        }
    }
    return true;
}

constexpr int countBars(std::span<const Section> song) {
    int bars = 0;
    for (const Section& section : song) bars += static_cast<int>(section.chords.size());
    return bars;
}

// ---------------------------------------------------------------------------------------------
// Game music: A minor, 144 beats per minute, a driving folk dance.
// ---------------------------------------------------------------------------------------------

constexpr std::array<std::string_view, 4> GAME_INTRO_CHORDS = {"Am", "G", "F", "E"};
constexpr std::array<std::string_view, 8> GAME_A_CHORDS = {"Am", "G", "F", "E", "Am", "G", "F E", "Am"};
constexpr std::array<std::string_view, 8> GAME_A_TUNE = {
    "A4 - C5 B4 A4 - E5 -",     // Am
    "D5 - B4 G4 D5 E5 D5 B4",   // G
    "C5 - A4 F4 C5 D5 E5 F5",   // F
    "E5 - - D5 B4 - G#4 -",     // E
    "A4 - C5 B4 A4 - E5 A5",    // Am
    "G5 - E5 D5 B4 - D5 G5",    // G
    "F5 E5 D5 C5 B4 C5 D5 B4",  // F E
    "A4 - - - - - . .",         // Am
};
constexpr std::array<std::string_view, 8> GAME_B_CHORDS = {"C", "G", "Am", "Em", "F", "C", "Dm E", "Am"};
constexpr std::array<std::string_view, 8> GAME_B_TUNE = {
    "G5 - E5 - C5 D5 E5 G5",  // C
    "D5 - B4 - G4 A4 B4 D5",  // G
    "C5 - E5 - A5 - G5 E5",   // Am
    "G5 - - E5 B4 - - .",     // Em
    "A5 - F5 - C5 - F5 A5",   // F
    "G5 - E5 C5 E5 - G5 -",   // C
    "F5 - D5 F5 E5 - B4 -",   // Dm E
    "A4 - - - - - . .",       // Am
};
constexpr std::array<std::string_view, 4> GAME_OUTRO_CHORDS = {"Am", "G", "F E", "Am"};
constexpr std::array<std::string_view, 4> GAME_OUTRO_TUNE = {
    "E5 - - D5 C5 - B4 -",   // Am
    "D5 - - C5 B4 - G4 -",   // G
    "A4 - C5 - B4 - G#4 -",  // F E
    "A4 - - - . . . .",      // Am
};

constexpr DrumBar GAME_BEAT_INTRO = {
    "x.......x.......",
    "................",
    "o.x.o.x.o.x.o.x.",
};
constexpr DrumBar GAME_BEAT = {
    "x.....x.x.......",
    "....x.......x...",
    "o.x.o.x.o.x.o.x.",
};
constexpr DrumBar GAME_BEAT_DRIVE = {
    "x.....x.x.x.....",
    "....x.......x..o",
    "oxoxoXoxoxoxoXox",
};
constexpr DrumBar GAME_FILL = {
    "x.....x.x.......",
    "....x...x.o.xoxX",
    "o.x.o.x.o.......",
};
constexpr DrumBar GAME_ENDING = {
    "x.......x.......",
    "....x...........",
    "o.x.o.x.o.x.o.x.",
};

constexpr Style GAME_STYLE = {
    .beatsPerMinute = 144.0,
    .lead = LeadVoice::Reed,
    .bassLine = "1 1 8 1 5 1 8 5",
    .arpLine = "1 3 5 8 10 8 5 3 1 3 5 8 10 8 5 3",
    .leadGain = 0.30,
    .doubleGain = 0.10,
    .bassGain = 0.42,
    .bassBrightness = 5.0,
    .arpGain = 0.07,
    .arpBrightness = 6.0,
    .padGain = 0.035,
    .kickGain = 0.80,
    .snareGain = 0.34,
    .snareDecay = 0.11,
    .hatGain = 0.09,
    .echoBeats = 0.75,
    .echoFeedback = 0.30,
    .roomGain = 0.22,
};

constexpr std::array<Section, 6> GAME_SONG = {{
    {GAME_INTRO_CHORDS, {}, &GAME_BEAT_INTRO, &GAME_FILL, true, false, false},
    {GAME_A_CHORDS, GAME_A_TUNE, &GAME_BEAT, &GAME_FILL, true, false, false},
    {GAME_A_CHORDS, GAME_A_TUNE, &GAME_BEAT, &GAME_FILL, false, false, true},
    {GAME_B_CHORDS, GAME_B_TUNE, &GAME_BEAT_DRIVE, &GAME_FILL, true, true, false},
    {GAME_A_CHORDS, GAME_A_TUNE, &GAME_BEAT_DRIVE, &GAME_FILL, true, false, true},
    {GAME_OUTRO_CHORDS, GAME_OUTRO_TUNE, &GAME_BEAT, &GAME_ENDING, true, false, false},
}};
static_assert(isSong(GAME_SONG, GAME_STYLE));
static_assert(countBars(GAME_SONG) * 240.0 / GAME_STYLE.beatsPerMinute >= 60.0);

// ---------------------------------------------------------------------------------------------
// Title music: F major, 90 beats per minute, bells over a soft pad.
// ---------------------------------------------------------------------------------------------

constexpr std::array<std::string_view, 4> TITLE_INTRO_CHORDS = {"F", "Am", "Bb", "C"};
constexpr std::array<std::string_view, 8> TITLE_A_CHORDS = {"F", "Am", "Bb", "C", "F", "Dm", "Gm C", "F"};
constexpr std::array<std::string_view, 8> TITLE_A_TUNE = {
    "A4 - - C5 F5 - E5 C5",   // F
    "E5 - - D5 C5 - A4 -",    // Am
    "D5 - F5 - D5 C5 Bb4 -",  // Bb
    "G4 - A4 - C5 - - -",     // C
    "A4 - C5 - F5 - G5 A5",   // F
    "A5 - - G5 F5 - D5 -",    // Dm
    "Bb4 - D5 - C5 - E5 -",   // Gm C
    "F5 - - - - - . .",       // F
};
constexpr std::array<std::string_view, 8> TITLE_B_CHORDS = {"Bb", "F", "Gm", "C", "Dm", "Bb", "Gm C", "F"};
constexpr std::array<std::string_view, 8> TITLE_B_TUNE = {
    "D5 - F5 - Bb5 - A5 F5",  // Bb
    "A5 - - G5 F5 - C5 -",    // F
    "D5 - G5 - F5 - D5 -",    // Gm
    "E5 - - - C5 - - .",      // C
    "F5 - A5 - D6 - C6 A5",   // Dm
    "Bb5 - - A5 F5 - D5 -",   // Bb
    "G5 - F5 - E5 - C5 D5",   // Gm C
    "C5 - - - F5 - - .",      // F
};
constexpr std::array<std::string_view, 4> TITLE_OUTRO_CHORDS = {"F", "Bb", "C", "F"};
constexpr std::array<std::string_view, 4> TITLE_OUTRO_TUNE = {
    "C5 - - - A4 - - -",  // F
    "D5 - - - F5 - - -",  // Bb
    "E5 - - - G5 - - -",  // C
    "F5 - - - . . . .",   // F
};

constexpr DrumBar TITLE_BEAT_INTRO = {
    "x.........x.....",
    "................",
    "..o...o...o...o.",
};
constexpr DrumBar TITLE_BEAT = {
    "x.........x.....",
    "....o.......o...",
    "o.x.o.x.o.x.o.x.",
};
constexpr DrumBar TITLE_FILL = {
    "x.........x.....",
    "....o.......o.oo",
    "o.x.o.x.o.x.o.x.",
};
constexpr DrumBar TITLE_ENDING = {
    "x...............",
    "....o...........",
    "o.x.o.x.........",
};

constexpr Style TITLE_STYLE = {
    .beatsPerMinute = 90.0,
    .lead = LeadVoice::Bell,
    .bassLine = "1 - - - 5 - 8 -",
    .arpLine = "1 5 8 10 12 10 8 5",
    .leadGain = 0.34,
    .doubleGain = 0.0,
    .bassGain = 0.40,
    .bassBrightness = 1.0,
    .arpGain = 0.07,
    .arpBrightness = 2.0,
    .padGain = 0.05,
    .kickGain = 0.45,
    .snareGain = 0.14,
    .snareDecay = 0.045,
    .hatGain = 0.05,
    .echoBeats = 0.75,
    .echoFeedback = 0.32,
    .roomGain = 0.40,
};

constexpr std::array<Section, 4> TITLE_SONG = {{
    {TITLE_INTRO_CHORDS, {}, &TITLE_BEAT_INTRO, &TITLE_BEAT_INTRO, true, true, false},
    {TITLE_A_CHORDS, TITLE_A_TUNE, &TITLE_BEAT, &TITLE_FILL, true, true, false},
    {TITLE_B_CHORDS, TITLE_B_TUNE, &TITLE_BEAT, &TITLE_FILL, true, true, false},
    {TITLE_OUTRO_CHORDS, TITLE_OUTRO_TUNE, &TITLE_BEAT, &TITLE_ENDING, true, true, false},
}};
static_assert(isSong(TITLE_SONG, TITLE_STYLE));
static_assert(countBars(TITLE_SONG) * 240.0 / TITLE_STYLE.beatsPerMinute >= 60.0);

// ---------------------------------------------------------------------------------------------
// Synthesis.
// ---------------------------------------------------------------------------------------------

// splitmix64: small, fast and the same on every platform.
struct Rng {
    std::uint64_t state;
};

// Uniform in [-1, 1).
double nextNoise(Rng& rng) {
    rng.state += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = rng.state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    return static_cast<double>(z >> 11) * (2.0 / 9007199254740992.0) - 1.0;
}

// A little variation in loudness so repeated notes and hits do not sound stamped.
double humanise(Rng& rng, double velocity, double amount) { return velocity * (1.0 + amount * nextNoise(rng)); }

// The three buses of a piece: the dry mix, the echo send and the reverb send.
struct Mix {
    std::vector<float> dry;
    std::vector<float> echo;
    std::vector<float> room;
};

struct Sends {
    double echo;
    double room;
};

// Silences the buses at the given length. One mix serves every sound in turn, so its memory is
// touched only once.
void clearMix(Mix& mix, std::size_t length) {
    mix.dry.assign(length, 0.0F);
    mix.echo.assign(length, 0.0F);
    mix.room.assign(length, 0.0F);
}

void put(Mix& mix, std::size_t index, double value, Sends sends) {
    if (index >= mix.dry.size()) return;
    mix.dry[index] += static_cast<float>(value);
    mix.echo[index] += static_cast<float>(value * sends.echo);
    mix.room[index] += static_cast<float>(value * sends.room);
}

std::size_t toSamples(double seconds) {
    return static_cast<std::size_t>(std::llround(std::max(0.0, seconds) * SAMPLE_RATE));
}

double midiHz(int pitch) { return 440.0 * std::exp2((pitch - 69) / 12.0); }

// Fades the last few milliseconds of a sound to zero, so cutting it off does not click.
double endTaper(std::size_t index, std::size_t length) {
    const double fade = 0.006 * SAMPLE_RATE;
    return std::min(1.0, static_cast<double>(length - index) / fade);
}

// Sine of a phase given in turns (1 = a full circle). A polynomial instead of the library's sine:
// faster per sample, and the same result whatever the processor.
double sineTurns(double phase) {
    double x = phase - std::floor(phase);
    double sign = 1.0;
    if (x >= 0.5) {
        x -= 0.5;
        sign = -1.0;
    }
    if (x > 0.25) x = 0.5 - x;
    const double y = TWO_PI * x;
    const double y2 = y * y;
    const double series =
        1.0 + y2 * (-1.0 / 6 + y2 * (1.0 / 120 + y2 * (-1.0 / 5040 + y2 * (1.0 / 362880 + y2 * (-1.0 / 39916800)))));
    return sign * y * series;
}

// Per-sample factor of an exponential decay with the given time constant.
double decayFactor(double seconds) { return std::exp(-1.0 / (seconds * SAMPLE_RATE)); }

struct Envelope {
    double attack;
    double decay;  // time constant towards the sustain level
    double sustain;
    double release;  // after the gate, falling to exactly zero
};

// An envelope stepped one sample at a time.
struct EnvelopeRun {
    double sustain;
    double decay;        // per-sample factor
    std::size_t attack;  // samples
    std::size_t gate;
    std::size_t release;
    std::size_t index = 0;
    double above = 1.0;  // share above the sustain level, shrinking after the attack
    double gateLevel = 0.0;
};

EnvelopeRun startEnvelope(const Envelope& envelope, double gate) {
    return {envelope.sustain, decayFactor(envelope.decay), std::max<std::size_t>(1, toSamples(envelope.attack)),
            toSamples(gate), std::max<std::size_t>(1, toSamples(envelope.release))};
}

std::size_t envelopeLength(const EnvelopeRun& run) { return run.gate + run.release; }

double nextLevel(EnvelopeRun& run) {
    const std::size_t i = run.index++;
    if (i < run.gate) {
        if (i < run.attack) {
            run.gateLevel = static_cast<double>(i) / static_cast<double>(run.attack);
        } else {
            run.gateLevel = run.sustain + (1.0 - run.sustain) * run.above;
            run.above *= run.decay;
        }
        return run.gateLevel;
    }
    const double fall = 1.0 - static_cast<double>(i - run.gate) / static_cast<double>(run.release);
    return fall <= 0.0 ? 0.0 : run.gateLevel * fall * fall;
}

// Band-limiting correction at the jumps of a saw or square (polyBLEP).
double polyBlep(double phase, double step) {
    if (phase < step) {
        const double x = phase / step;
        return x + x - x * x - 1.0;
    }
    if (phase > 1.0 - step) {
        const double x = (phase - 1.0) / step;
        return x * x + x + x + 1.0;
    }
    return 0.0;
}

double sawWave(double phase, double step) { return 2.0 * phase - 1.0 - polyBlep(phase, step); }

double squareWave(double phase, double step) {
    const double half = phase < 0.5 ? phase + 0.5 : phase - 0.5;
    return (phase < 0.5 ? 1.0 : -1.0) + polyBlep(phase, step) - polyBlep(half, step);
}

void advance(double& phase, double step) {
    phase += step;
    if (phase >= 1.0) phase -= 1.0;
}

// Resonant low-pass (state variable). Its cutoff moves at a control rate: sweeps stay smooth and
// the coefficient is not recomputed every sample.
struct LowPass {
    double low = 0.0;
    double band = 0.0;
    double g = 0.0;
};

constexpr std::size_t CONTROL_SAMPLES = 16;

double lowPass(LowPass& filter, std::size_t index, double input, double cutoff) {
    if (index % CONTROL_SAMPLES == 0) {
        // g = 2 sin(pi fc / rate); below 7 kHz the angle stays under 0.5, where four terms of the series suffice.
        const double x = PI * std::clamp(cutoff, 20.0, 7000.0) / SAMPLE_RATE;
        const double x2 = x * x;
        filter.g = 2.0 * x * (1.0 + x2 * (-1.0 / 6 + x2 * (1.0 / 120 - x2 / 5040)));
    }
    filter.low += filter.g * filter.band;
    const double high = input - filter.low - 1.2 * filter.band;
    filter.band += filter.g * high;
    return filter.low;
}

struct Note {
    double start;   // seconds
    double length;  // seconds until the release
    int pitch;      // MIDI number
    double velocity;
};

// Reed-like lead: saw and square a hair apart, a moving filter, vibrato that sets in late.
void playReed(Mix& mix, const Note& note, Sends sends) {
    EnvelopeRun envelope = startEnvelope({0.015, 0.25, 0.72, 0.09}, note.length);
    const double freq = midiHz(note.pitch);
    const std::size_t first = toSamples(note.start);
    const std::size_t length = envelopeLength(envelope);
    LowPass filter;
    double sawPhase = 0.0;
    double squarePhase = 0.3;
    for (std::size_t i = 0; i < length; ++i) {
        const double t = static_cast<double>(i) / SAMPLE_RATE;
        const double vibratoDepth = 0.0045 * std::clamp((t - 0.15) / 0.25, 0.0, 1.0);
        const double step = freq * (1.0 + vibratoDepth * sineTurns(5.6 * t)) / SAMPLE_RATE;
        const double level = nextLevel(envelope);
        const double raw = 0.65 * sawWave(sawPhase, step) + 0.35 * squareWave(squarePhase, step * 1.0025);
        advance(sawPhase, step);
        advance(squarePhase, step * 1.0025);
        const double value = lowPass(filter, i, raw, 500.0 + 1.6 * freq + 2200.0 * level);
        put(mix, first + i, note.velocity * level * value, sends);
    }
}

// Soft bell: two-operator FM whose brightness fades as the note rings.
void playBell(Mix& mix, const Note& note, Sends sends) {
    EnvelopeRun envelope = startEnvelope({0.004, 0.7, 0.25, 0.35}, note.length);
    const double freq = midiHz(note.pitch);
    const std::size_t first = toSamples(note.start);
    const std::size_t length = envelopeLength(envelope);
    const double indexFall = decayFactor(0.18);
    const double shimmerFall = decayFactor(0.3);
    double brightness = 1.6 / TWO_PI;  // modulation index, in turns
    double shimmer = 0.18;
    for (std::size_t i = 0; i < length; ++i) {
        const double carrier = freq * static_cast<double>(i) / SAMPLE_RATE;
        const double index = 0.3 / TWO_PI + brightness;
        const double value = sineTurns(carrier + index * sineTurns(carrier)) + shimmer * sineTurns(3.0 * carrier);
        brightness *= indexFall;
        shimmer *= shimmerFall;
        put(mix, first + i, note.velocity * nextLevel(envelope) * value, sends);
    }
}

// Plucked string: a square through a filter that closes quickly.
void playPluck(Mix& mix, const Note& note, double brightness, Sends sends) {
    EnvelopeRun envelope = startEnvelope({0.003, 0.16, 0.0, 0.05}, note.length);
    const double freq = midiHz(note.pitch);
    const std::size_t first = toSamples(note.start);
    const std::size_t length = envelopeLength(envelope);
    const double step = freq / SAMPLE_RATE;
    const double closing = decayFactor(0.07);
    double opening = brightness;
    LowPass filter;
    double phase = 0.0;
    for (std::size_t i = 0; i < length; ++i) {
        const double value = lowPass(filter, i, squareWave(phase, step), freq * (1.0 + opening));
        opening *= closing;
        advance(phase, step);
        put(mix, first + i, note.velocity * nextLevel(envelope) * value, sends);
    }
}

// Bass: a sine for weight and a filtered saw for the bite, both with the same envelope.
void playBass(Mix& mix, const Note& note, double brightness, Sends sends) {
    EnvelopeRun envelope = startEnvelope({0.006, 0.22, 0.6, 0.06}, note.length);
    const double freq = midiHz(note.pitch);
    const std::size_t first = toSamples(note.start);
    const std::size_t length = envelopeLength(envelope);
    const double step = freq / SAMPLE_RATE;
    LowPass filter;
    double phase = 0.0;
    for (std::size_t i = 0; i < length; ++i) {
        const double level = nextLevel(envelope);
        const double bite = lowPass(filter, i, sawWave(phase, step), freq * (1.5 + brightness * level));
        const double value = 0.8 * sineTurns(phase) + 0.45 * bite;
        advance(phase, step);
        put(mix, first + i, note.velocity * level * value, sends);
    }
}

// Pad: a chord of detuned saw pairs, darkened, swelling in and out slowly.
void playPad(Mix& mix, const Note& root, bool minor, Sends sends) {
    constexpr std::array<double, 2> DETUNE = {0.9966, 1.0034};
    EnvelopeRun envelope = startEnvelope({0.45, 1.0, 0.85, 0.9}, root.length);
    const std::array<int, 3> pitches = {root.pitch, root.pitch + (minor ? 3 : 4), root.pitch + 7};
    const std::size_t first = toSamples(root.start);
    const std::size_t length = envelopeLength(envelope);
    std::array<double, 6> phases = {0.0, 0.5, 0.17, 0.67, 0.33, 0.83};
    std::array<double, 6> steps{};
    for (std::size_t k = 0; k < steps.size(); ++k) steps[k] = midiHz(pitches[k / 2]) * DETUNE[k % 2] / SAMPLE_RATE;
    const double smoothing = 1.0 - std::exp(-TWO_PI * 1400.0 / SAMPLE_RATE);
    double low1 = 0.0;
    double low2 = 0.0;
    for (std::size_t i = 0; i < length; ++i) {
        double sum = 0.0;
        for (std::size_t k = 0; k < phases.size(); ++k) {
            sum += sawWave(phases[k], steps[k]);
            advance(phases[k], steps[k]);
        }
        low1 += smoothing * (sum - low1);
        low2 += smoothing * (low1 - low2);
        put(mix, first + i, root.velocity * nextLevel(envelope) * low2, sends);
    }
}

// Kick: a sine falling quickly in pitch, with a touch of noise for the beater.
void playKick(Mix& mix, Rng& rng, double time, double gain, Sends sends) {
    const std::size_t first = toSamples(time);
    const std::size_t length = toSamples(0.42);
    const double attack = toSamples(0.0025);
    const double sweepFall = decayFactor(0.032);
    const double bodyFall = decayFactor(0.15);
    const double clickFall = decayFactor(0.004);
    double sweep = 110.0;
    double body = 1.0;
    double click = 0.12;
    double phase = 0.0;
    for (std::size_t i = 0; i < length; ++i) {
        phase += (46.0 + sweep) / SAMPLE_RATE;
        const double value = body * sineTurns(phase) + click * nextNoise(rng);
        sweep *= sweepFall;
        body *= bodyFall;
        click *= clickFall;
        const double rise = std::min(1.0, static_cast<double>(i) / attack);
        put(mix, first + i, gain * rise * endTaper(i, length) * value, sends);
    }
}

// Snare: a short tone for the shell and band-passed noise for the wires.
void playSnare(Mix& mix, Rng& rng, double time, double gain, double decay, Sends sends) {
    const std::size_t first = toSamples(time);
    const std::size_t length = toSamples(std::max(0.12, decay * 5.0));
    const double attack = toSamples(0.0015);
    const double lowCut = 1.0 - std::exp(-TWO_PI * 900.0 / SAMPLE_RATE);
    const double highCut = 1.0 - std::exp(-TWO_PI * 7000.0 / SAMPLE_RATE);
    const double sweepFall = decayFactor(0.012);
    const double shellFall = decayFactor(0.045);
    const double wireFall = decayFactor(decay);
    double sweep = 60.0;
    double shell = 0.55;
    double wires = 0.9;
    double phase = 0.0;
    double below = 0.0;
    double band = 0.0;
    for (std::size_t i = 0; i < length; ++i) {
        phase += (175.0 + sweep) / SAMPLE_RATE;
        const double noise = nextNoise(rng);
        below += lowCut * (noise - below);
        band += highCut * ((noise - below) - band);
        const double value = shell * sineTurns(phase) + wires * band;
        sweep *= sweepFall;
        shell *= shellFall;
        wires *= wireFall;
        const double rise = std::min(1.0, static_cast<double>(i) / attack);
        put(mix, first + i, gain * rise * endTaper(i, length) * value, sends);
    }
}

// Closed hi-hat: bright noise, very short.
void playHat(Mix& mix, Rng& rng, double time, double gain, Sends sends) {
    const std::size_t first = toSamples(time);
    const std::size_t length = toSamples(0.09);
    const double attack = toSamples(0.001);
    const double fall = decayFactor(0.022);
    double level = 1.0;
    double previous = 0.0;
    for (std::size_t i = 0; i < length; ++i) {
        const double noise = nextNoise(rng);
        const double bright = noise - previous;  // a first difference keeps only the highs
        previous = noise;
        const double rise = std::min(1.0, static_cast<double>(i) / attack);
        put(mix, first + i, gain * rise * endTaper(i, length) * level * bright, sends);
        level *= fall;
    }
}

double drumVelocity(char mark) {
    switch (mark) {
    case 'o': return 0.55;
    case 'x': return 0.8;
    case 'X': return 1.0;
    default: return 0.0;
    }
}

void playDrumBar(Mix& mix, Rng& rng, const Style& style, const DrumBar& bar, double start, double barSeconds) {
    constexpr Sends KICK_SENDS = {0.0, 0.05};
    constexpr Sends SNARE_SENDS = {0.0, 0.25};
    constexpr Sends HAT_SENDS = {0.0, 0.08};
    for (std::size_t step = 0; step < 16; ++step) {
        const double time = start + barSeconds * static_cast<double>(step) / 16.0;
        if (const double v = drumVelocity(bar.kick[step]); v > 0.0) {
            playKick(mix, rng, time, humanise(rng, v, 0.05) * style.kickGain, KICK_SENDS);
        }
        if (const double v = drumVelocity(bar.snare[step]); v > 0.0) {
            playSnare(mix, rng, time, humanise(rng, v, 0.08) * style.snareGain, style.snareDecay, SNARE_SENDS);
        }
        if (const double v = drumVelocity(bar.hat[step]); v > 0.0) {
            playHat(mix, rng, time, humanise(rng, v, 0.12) * style.hatGain, HAT_SENDS);
        }
    }
}

// A delay line holding the last `size` values.
struct Ring {
    std::vector<float> values;
    std::size_t position = 0;
};

Ring makeRing(std::size_t size) { return {std::vector<float>(std::max<std::size_t>(1, size), 0.0F)}; }

// Returns the value written `size` samples ago and stores the new one in its place.
float exchange(Ring& ring, float value) {
    const float old = ring.values[ring.position];
    ring.values[ring.position] = value;
    ring.position = ring.position + 1 == ring.values.size() ? 0 : ring.position + 1;
    return old;
}

// Feedback echo on the echo bus, darker with every repeat, returned to the dry mix and the room.
void applyEcho(Mix& mix, double delaySeconds, double feedback) {
    const double smoothing = 1.0 - std::exp(-TWO_PI * 3000.0 / SAMPLE_RATE);
    Ring ring = makeRing(toSamples(delaySeconds));
    double state = 0.0;  // the filtered echo, fed back into the line
    for (std::size_t i = 0; i < mix.dry.size(); ++i) {
        const float delayed = exchange(ring, static_cast<float>(mix.echo[i] + feedback * state));
        state += smoothing * (delayed - state);
        mix.dry[i] += static_cast<float>(state);
        mix.room[i] += static_cast<float>(0.4 * state);
    }
}

// Small room: parallel damped combs, then two all-passes (Schroeder).
void applyRoom(Mix& mix, double gain) {
    constexpr std::array<std::size_t, 6> COMBS = {1557, 1617, 1491, 1422, 1277, 1356};
    constexpr std::array<std::size_t, 2> ALLPASSES = {556, 441};
    constexpr double FEEDBACK = 0.80;
    constexpr double DAMPING = 0.3;
    std::array<Ring, COMBS.size()> combs;
    std::array<double, COMBS.size()> damped{};
    for (std::size_t k = 0; k < COMBS.size(); ++k) combs[k] = makeRing(COMBS[k]);
    std::array<Ring, ALLPASSES.size()> allpasses;
    for (std::size_t k = 0; k < ALLPASSES.size(); ++k) allpasses[k] = makeRing(ALLPASSES[k]);
    const double scale = gain / static_cast<double>(COMBS.size());
    for (std::size_t i = 0; i < mix.dry.size(); ++i) {
        double wet = 0.0;
        for (std::size_t k = 0; k < COMBS.size(); ++k) {
            const float out = combs[k].values[combs[k].position];
            damped[k] = out * (1.0 - DAMPING) + damped[k] * DAMPING;
            exchange(combs[k], static_cast<float>(mix.room[i] + FEEDBACK * damped[k]));
            wet += out;
        }
        for (Ring& allpass : allpasses) {
            const float buffered = allpass.values[allpass.position];
            exchange(allpass, static_cast<float>(wet + 0.5 * buffered));
            wet = buffered - 0.5 * wet;
        }
        mix.dry[i] += static_cast<float>(scale * wet);
    }
}

struct TimedChord {
    Chord chord;
    double start;
    double length;
};

std::vector<TimedChord> readChordRow(std::string_view row, double start, double barSeconds) {
    const double length = barSeconds / countTokens(row);
    std::vector<TimedChord> chords;
    forEachToken(row, [&](std::string_view token) {
        chords.push_back({parseChord(token), start + length * static_cast<double>(chords.size()), length});
    });
    return chords;
}

// The chord sounding at a time within its bar.
const Chord& chordAt(const std::vector<TimedChord>& chords, double time) {
    for (const TimedChord& timed : chords) {
        if (time < timed.start + timed.length - 1e-9) return timed.chord;
    }
    return chords.back().chord;
}

// Lowest register of a chord part: the root falls in [lowest, lowest + 11].
int rootPitch(const Chord& chord, int lowest) { return lowest + ((chord.root - lowest) % 12 + 12) % 12; }

// Notes of a chord line over one bar; nothing sounds past `cut` (the end of the piece).
std::vector<Note> readChordLine(std::string_view line, const std::vector<TimedChord>& chords, int lowest, double start,
                                double barSeconds, double cut) {
    const double step = barSeconds / countTokens(line);
    std::vector<Note> notes;
    bool open = false;
    int index = 0;
    forEachToken(line, [&](std::string_view token) {
        const double time = start + step * index++;
        const Chord& chord = chordAt(chords, time);
        const int degree = parseDegree(token, chord.minor);
        if (time >= cut - 1e-9 || degree == REST) {
            open = false;
        } else if (degree == HOLD) {
            if (open) notes.back().length += step;
        } else {
            notes.push_back({time, step, rootPitch(chord, lowest) + degree, 1.0});
            open = true;
        }
    });
    for (Note& note : notes) note.length = std::min(note.length, cut - note.start);
    return notes;
}

// Appends a tune row's notes; a hold at the start of the row lengthens the last note of the row before.
void readTuneRow(std::vector<Note>& notes, bool& open, std::string_view row, double start, double barSeconds) {
    const double step = barSeconds / countTokens(row);
    int index = 0;
    forEachToken(row, [&](std::string_view token) {
        const double time = start + step * index++;
        const int pitch = parseNote(token);
        if (pitch == REST) {
            open = false;
        } else if (pitch == HOLD) {
            if (open) notes.back().length += step;
        } else {
            notes.push_back({time, step, pitch, 1.0});
            open = true;
        }
    });
}

// Accompaniment of one bar: bass, arpeggio and pad follow its chord row.
void playChordBar(Mix& mix, Rng& rng, const Style& style, const Section& section, std::string_view chordRow,
                  double start, double barSeconds, double cut) {
    constexpr Sends BASS_SENDS = {0.0, 0.04};
    constexpr Sends ARP_SENDS = {0.35, 0.3};
    constexpr Sends PAD_SENDS = {0.0, 0.5};
    const std::vector<TimedChord> chords = readChordRow(chordRow, start, barSeconds);
    for (Note note : readChordLine(style.bassLine, chords, 33, start, barSeconds, cut)) {
        note.length *= 0.9;  // a short gap keeps repeated bass notes separate
        note.velocity = humanise(rng, style.bassGain, 0.06);
        playBass(mix, note, style.bassBrightness, BASS_SENDS);
    }
    if (section.arpeggio) {
        for (Note note : readChordLine(style.arpLine, chords, 57, start, barSeconds, cut)) {
            note.velocity = humanise(rng, style.arpGain, 0.15);
            playPluck(mix, note, style.arpBrightness, ARP_SENDS);
        }
    }
    if (section.pad) {
        for (const TimedChord& timed : chords) {
            const double length = std::min(timed.length, cut - timed.start);
            if (length > 0.0) {
                playPad(mix, {timed.start, length, rootPitch(timed.chord, 53), style.padGain}, timed.chord.minor,
                        PAD_SENDS);
            }
        }
    }
}

void playTune(Mix& mix, Rng& rng, const Style& style, const std::vector<Note>& tune, const std::vector<bool>& doubled) {
    constexpr Sends LEAD_SENDS = {0.28, 0.22};
    constexpr Sends DOUBLE_SENDS = {0.4, 0.3};
    for (std::size_t i = 0; i < tune.size(); ++i) {
        Note note = tune[i];
        note.length -= 0.02;  // detached a little, like a bow or a hammer leaving the string
        note.velocity = humanise(rng, style.leadGain, 0.05);
        if (style.lead == LeadVoice::Reed) {
            playReed(mix, note, LEAD_SENDS);
        } else {
            playBell(mix, note, LEAD_SENDS);
        }
        if (doubled[i]) {
            note.pitch += 12;
            note.velocity = humanise(rng, style.doubleGain, 0.05);
            playPluck(mix, note, 4.0, DOUBLE_SENDS);
        }
    }
}

// Renders a whole piece into the mix and returns it. What rings past its end is folded onto its
// start, so the piece loops without a seam; the last bar is thinned out so that little is left to fold.
std::span<float> renderSong(Mix& mix, std::span<const Section> song, const Style& style, std::uint64_t seed) {
    Rng rng{seed};
    const double barSeconds = 240.0 / style.beatsPerMinute;
    const int bars = countBars(song);
    const std::size_t loopLength = toSamples(bars * barSeconds);
    const double end = bars * barSeconds;
    clearMix(mix, loopLength + toSamples(TAIL_SECONDS));
    std::vector<Note> tune;
    std::vector<bool> doubled;
    int bar = 0;
    for (std::size_t s = 0; s < song.size(); ++s) {
        const Section& section = song[s];
        bool open = false;
        for (std::size_t b = 0; b < section.chords.size(); ++b, ++bar) {
            const double start = bar * barSeconds;
            const bool last = b + 1 == section.chords.size();
            const double cut = last && s + 1 == song.size() ? start + barSeconds / 2.0 : end;
            playDrumBar(mix, rng, style, last ? *section.lastBeat : *section.beat, start, barSeconds);
            playChordBar(mix, rng, style, section, section.chords[b], start, barSeconds, cut);
            if (!section.tune.empty()) {
                readTuneRow(tune, open, section.tune[b], start, barSeconds);
                doubled.resize(tune.size(), section.doubled);
            }
        }
    }
    playTune(mix, rng, style, tune, doubled);
    applyEcho(mix, style.echoBeats * 60.0 / style.beatsPerMinute, style.echoFeedback);
    applyRoom(mix, style.roomGain);
    for (std::size_t i = loopLength; i < mix.dry.size(); ++i) mix.dry[(i - loopLength) % loopLength] += mix.dry[i];
    return {mix.dry.data(), loopLength};
}

// Removes any offset, fades both ends to exactly zero over a few milliseconds, and scales the
// peak to PEAK_LEVEL.
std::vector<std::int16_t> finish(std::span<float> samples, double fadeInSeconds, double fadeOutSeconds) {
    double sum = 0.0;
    for (float sample : samples) sum += sample;
    const double mean = sum / static_cast<double>(samples.size());
    const std::size_t fadeIn = std::max<std::size_t>(1, toSamples(fadeInSeconds));
    const std::size_t fadeOut = std::max<std::size_t>(1, toSamples(fadeOutSeconds));
    const std::size_t length = samples.size();
    double peak = 0.0;
    for (std::size_t i = 0; i < length; ++i) {
        double gain = 1.0;
        if (i < fadeIn) gain = std::pow(sineTurns(0.25 * static_cast<double>(i) / static_cast<double>(fadeIn)), 2);
        if (length - 1 - i < fadeOut) {
            gain *= std::pow(sineTurns(0.25 * static_cast<double>(length - 1 - i) / static_cast<double>(fadeOut)), 2);
        }
        samples[i] = static_cast<float>((samples[i] - mean) * gain);
        peak = std::max(peak, static_cast<double>(std::abs(samples[i])));
    }
    const double scale = peak > 0.0 ? PEAK_LEVEL * 32767.0 / peak : 0.0;
    std::vector<std::int16_t> pcm(length);
    for (std::size_t i = 0; i < length; ++i) {
        pcm[i] = static_cast<std::int16_t>(std::lround(std::clamp(samples[i] * scale, -32767.0, 32767.0)));
    }
    return pcm;
}

// ---------------------------------------------------------------------------------------------
// Effects.
// ---------------------------------------------------------------------------------------------

constexpr Sends NO_SENDS = {0.0, 0.0};

// A piece lands: a low, dull knock.
std::span<float> renderLanding(Mix& mix) {
    Rng rng{0x51A7'0001};
    const std::size_t length = toSamples(0.16);
    const double attack = toSamples(0.0015);
    clearMix(mix, length);
    const double smoothing = 1.0 - std::exp(-TWO_PI * 700.0 / SAMPLE_RATE);
    const std::array<double, 4> falls = {decayFactor(0.025), decayFactor(0.045), decayFactor(0.012),
                                         decayFactor(0.015)};
    std::array<double, 4> levels = {120.0, 1.0, 0.35, 2.0};  // sweep, body, knock, noise
    double phase = 0.0;
    double knockPhase = 0.0;
    double muffled = 0.0;
    double dull = 0.0;
    for (std::size_t i = 0; i < length; ++i) {
        phase += (58.0 + levels[0]) / SAMPLE_RATE;
        knockPhase += 310.0 / SAMPLE_RATE;
        muffled += smoothing * (nextNoise(rng) - muffled);
        dull += smoothing * (muffled - dull);
        const double value = levels[1] * sineTurns(phase) + levels[2] * sineTurns(knockPhase) + levels[3] * dull;
        for (std::size_t k = 0; k < levels.size(); ++k) levels[k] *= falls[k];
        put(mix, i, std::min(1.0, static_cast<double>(i) / attack) * value, NO_SENDS);
    }
    return mix.dry;
}

// A row is cleared: a quick rising arpeggio of bells with a shimmer above it.
std::span<float> renderRowClear(Mix& mix) {
    Rng rng{0x51A7'0002};
    const std::size_t length = toSamples(0.52);
    const double attack = toSamples(0.05);
    const double fall = decayFactor(0.09);
    clearMix(mix, length);
    constexpr std::array<int, 5> PITCHES = {81, 85, 88, 93, 97};  // A5 C#6 E6 A6 C#7
    for (std::size_t k = 0; k < PITCHES.size(); ++k) {
        const double start = 0.045 * static_cast<double>(k);
        const double gate = 0.06 + (k + 1 == PITCHES.size() ? 0.05 : 0.0);
        playBell(mix, {start, gate, PITCHES[k], 0.5}, {0.6, 0.0});
    }
    double level = 0.08;
    double previous = 0.0;
    for (std::size_t i = 0; i < length; ++i) {
        const double noise = nextNoise(rng);
        const double sparkle = (noise - previous) * std::min(1.0, static_cast<double>(i) / attack) * level;
        previous = noise;
        level *= fall;
        put(mix, i, sparkle, {0.6, 0.0});
    }
    applyEcho(mix, 0.09, 0.35);
    return mix.dry;
}

// A piece turns: a short, light tick.
std::span<float> renderTurnClick(Mix& mix) {
    Rng rng{0x51A7'0003};
    const std::size_t length = toSamples(0.045);
    const double attack = toSamples(0.0005);
    clearMix(mix, length);
    const std::array<double, 4> falls = {decayFactor(0.004), decayFactor(0.007), decayFactor(0.01),
                                         decayFactor(0.0015)};
    std::array<double, 4> levels = {900.0, 1.0, 0.6, 0.25};  // sweep, tone, body, tick
    double phase = 0.0;
    double bodyPhase = 0.0;
    double previous = 0.0;
    for (std::size_t i = 0; i < length; ++i) {
        phase += (1500.0 + levels[0]) / SAMPLE_RATE;
        bodyPhase += 620.0 / SAMPLE_RATE;
        const double noise = nextNoise(rng);
        const double value =
            levels[1] * sineTurns(phase) + levels[2] * sineTurns(bodyPhase) + levels[3] * (noise - previous);
        previous = noise;
        for (std::size_t k = 0; k < levels.size(); ++k) levels[k] *= falls[k];
        put(mix, i, std::min(1.0, static_cast<double>(i) / attack) * value, NO_SENDS);
    }
    return mix.dry;
}

// ---------------------------------------------------------------------------------------------
// Output.
// ---------------------------------------------------------------------------------------------

// How a file is stored. Measured on these sounds (docs/performance.md): as 16-bit PCM the five
// take 11.6 MB, as FLAC 6.7 MB, too much for a browser download of 4 MB beside the game itself.
// The music is Ogg Vorbis at quality 0.5: 1.42 MB for both pieces, and a rough masking model finds
// no audible noise in the title music and almost none in the game music (quality 0.6 costs 0.2 MB
// more for little gain; below 0.5 the encoder starts to cut what lies above 16 kHz). The effects
// are FLAC: lossless they keep their attacks clean, where Vorbis smears a click; they cost 17 KB
// more than as Vorbis (whose headers alone take 4 KB a file), and open in a fraction of the time.
struct Encoding {
    int format;      // libsndfile's container and codec
    double quality;  // Vorbis only: 0 (smallest) to 1
};

constexpr Encoding MUSIC_ENCODING = {SF_FORMAT_OGG | SF_FORMAT_VORBIS, 0.5};
constexpr Encoding EFFECT_ENCODING = {SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 0.0};

// --format=wav, --format=flac or --format=vorbis:QUALITY.
std::optional<Encoding> parseEncoding(std::string_view name) {
    if (name == "wav") { return Encoding{SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.0}; }
    if (name == "flac") return EFFECT_ENCODING;
    constexpr std::string_view VORBIS = "vorbis:";
    if (name.starts_with(VORBIS)) {
        const std::string quality(name.substr(VORBIS.size()));
        char* end = nullptr;
        const double value = std::strtod(quality.c_str(), &end);
        if (!quality.empty() && *end == '\0' && value >= 0.0 && value <= 1.0) {
            return Encoding{SF_FORMAT_OGG | SF_FORMAT_VORBIS, value};
        }
    }
    return std::nullopt;
}

bool isVorbis(Encoding encoding) { return (encoding.format & SF_FORMAT_SUBMASK) == SF_FORMAT_VORBIS; }

// Frames handed to libsndfile at once: libvorbis copies what one call gives it onto the stack, and
// a whole piece in one call overflows it.
constexpr std::size_t WRITE_FRAMES = 4096;

bool encode(const std::filesystem::path& path, const std::vector<std::int16_t>& samples, Encoding encoding) {
    SF_INFO info{};
    info.samplerate = SAMPLE_RATE;
    info.channels = 1;
    info.format = encoding.format;
    SNDFILE* file = sf_open(path.string().c_str(), SFM_WRITE, &info);
    if (file == nullptr) return false;
    double quality = encoding.quality;
    bool written =
        !isVorbis(encoding) || sf_command(file, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof quality) == SF_TRUE;
    for (std::size_t at = 0; written && at < samples.size(); at += WRITE_FRAMES) {
        const auto count = static_cast<sf_count_t>(std::min(WRITE_FRAMES, samples.size() - at));
        written = sf_writef_short(file, samples.data() + at, count) == count;
    }
    return sf_close(file) == 0 && written;
}

// Ogg's page checksum: CRC-32 with the polynomial 0x04C11DB7, most significant bit first, no
// inversion, over the page with its checksum field zeroed.
std::uint32_t oggChecksum(std::string_view page) {
    std::uint32_t crc = 0;
    for (char byte : page) {
        crc ^= static_cast<std::uint32_t>(static_cast<unsigned char>(byte)) << 24;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000'0000U) != 0 ? (crc << 1) ^ 0x04C1'1DB7U : crc << 1;
    }
    return crc;
}

void putLittleEndian(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFFU);
}

// libsndfile numbers each Ogg stream it writes from the clock. One fixed serial number on every
// page, each checksum made again, keeps the bytes the same from build to build.
bool fixOggSerial(const std::filesystem::path& path) {
    constexpr std::uint32_t SERIAL = 0x5A7E'50D0;
    constexpr std::size_t HEADER = 27;  // up to the segment table
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        if (!in) return false;
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::size_t page = 0;
    while (page < bytes.size()) {
        if (bytes.size() - page < HEADER || bytes.compare(page, 4, "OggS") != 0) return false;
        const std::size_t segments = static_cast<unsigned char>(bytes[page + 26]);
        std::size_t length = HEADER + segments;
        for (std::size_t i = 0; i < segments && page + HEADER + i < bytes.size(); ++i) {
            length += static_cast<unsigned char>(bytes[page + HEADER + i]);
        }
        if (bytes.size() - page < length) return false;
        putLittleEndian(bytes, page + 14, SERIAL);
        putLittleEndian(bytes, page + 22, 0);
        putLittleEndian(bytes, page + 22, oggChecksum(std::string_view(bytes).substr(page, length)));
        page += length;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

// The file as the game will read it: exactly the composed frames, so that the music loops without
// a gap, and no sample wrapped round by a decoder overshooting full scale (libsndfile does not clip
// Vorbis's output).
bool readsBack(const std::filesystem::path& path, const std::vector<std::int16_t>& samples) {
    constexpr int MOST_DEVIATION = 16384;  // Vorbis's own error on these sounds stays under 4000
    SF_INFO info{};
    SNDFILE* file = sf_open(path.string().c_str(), SFM_READ, &info);
    if (file == nullptr) return false;
    bool same =
        info.channels == 1 && info.samplerate == SAMPLE_RATE && info.frames == static_cast<sf_count_t>(samples.size());
    std::vector<short> block(WRITE_FRAMES);
    std::size_t at = 0;
    while (same) {
        const sf_count_t got = sf_readf_short(file, block.data(), static_cast<sf_count_t>(block.size()));
        if (got <= 0) break;
        for (sf_count_t i = 0; same && i < got; ++i, ++at) {
            same = at < samples.size() && std::abs(block[static_cast<std::size_t>(i)] - samples[at]) < MOST_DEVIATION;
        }
    }
    sf_close(file);
    return same && at == samples.size();
}

// Written to a temporary file that is renamed into place at the end, so an interrupted build never
// leaves a cut-off file that the next build would take as done.
bool writeFile(const std::filesystem::path& path, const std::vector<std::int16_t>& samples, Encoding encoding) {
    std::filesystem::path temporary = path;
    temporary += ".part";
    std::error_code error;
    if (encode(temporary, samples, encoding) && (!isVorbis(encoding) || fixOggSerial(temporary)) &&
        readsBack(temporary, samples)) {
        std::filesystem::rename(temporary, path, error);
        if (!error) return true;
    }
    std::filesystem::remove(temporary, error);
    return false;
}

bool writeSound(const std::filesystem::path& path, std::span<float> sound, double fadeInSeconds, double fadeOutSeconds,
                Encoding encoding) {
    if (writeFile(path, finish(sound, fadeInSeconds, fadeOutSeconds), encoding)) return true;
    std::fprintf(stderr, "compose_sounds: cannot write %s\n", path.string().c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    constexpr char USAGE[] =
        "usage: compose_sounds [--format=wav|flac|vorbis:QUALITY] OUTDIR\n"
        "Composes the game's music (main.snd, game.snd) and effects (snd0.snd to snd2.snd) into OUTDIR,\n"
        "by default the music as Ogg Vorbis and the effects as FLAC; --format writes all five in one.\n";
    std::optional<Encoding> music = MUSIC_ENCODING;
    std::optional<Encoding> effects = EFFECT_ENCODING;
    constexpr std::string_view FORMAT_OPTION = "--format=";
    const char* outDir = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (isHelpOption(argument)) endWithUsage(USAGE, true);
        if (argument.starts_with(FORMAT_OPTION)) {
            music = effects = parseEncoding(argument.substr(FORMAT_OPTION.size()));
            if (!music) endWithUsage(USAGE, false);
        } else if (argument.starts_with("-") || outDir) {
            endWithUsage(USAGE, false);
        } else {
            outDir = argv[i];
        }
    }
    if (!outDir) endWithUsage(USAGE, false);
    const std::filesystem::path folder = outDir;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "compose_sounds: cannot create %s\n", folder.string().c_str());
        return 1;
    }
    Mix mix;  // shared by all five; the game music, the longest, comes first so it grows only once
    const bool written =
        writeSound(folder / "game.snd", renderSong(mix, GAME_SONG, GAME_STYLE, 0x5A7E'10A2), 0.004, 0.012, *music) &&
        writeSound(folder / "main.snd", renderSong(mix, TITLE_SONG, TITLE_STYLE, 0x5A7E'10A1), 0.004, 0.012, *music) &&
        writeSound(folder / "snd0.snd", renderLanding(mix), 0.0005, 0.02, *effects) &&
        writeSound(folder / "snd1.snd", renderRowClear(mix), 0.0005, 0.06, *effects) &&
        writeSound(folder / "snd2.snd", renderTurnClick(mix), 0.0003, 0.008, *effects);
    return written ? 0 : 1;
}
