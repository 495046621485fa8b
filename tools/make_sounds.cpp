// Synthesises the app's six UI sounds (soft sine and triangle blips with envelopes) as
// 16-bit mono 44.1 kHz WAV files in sounds/, and its two pieces of background music (short
// loops of plucked chords, bass and melody) at 22.05 kHz in music/, under the assets folder.
// Run once; the WAVs are committed:
//   make_sounds assets
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int kSoundRate = 44100;
// The music holds nothing above a few kHz, so half the rate keeps the files small.
constexpr int kMusicRate = 22050;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

enum class Wave { Sine, Triangle };

// One tone: a pitch glide from `from` to `to` Hz starting at `start` seconds, with a short
// attack (no click) and an exponential decay, then a fade to exactly zero at its end.
struct Note {
    double start;
    double duration;
    double from;
    double to;
    double gain;
    Wave wave;
    double decay;  // seconds for the level to fall to 1/e
};

double Shape(Wave wave, double phase) {
    if (wave == Wave::Sine) return std::sin(phase);
    const double t = phase / kTwoPi;  // 0..1
    return 4.0 * std::abs(t - std::floor(t + 0.5)) - 1.0;
}

void Render(std::vector<double>& out, const Note& n, int rate) {
    const int begin = static_cast<int>(n.start * rate);
    const int count = static_cast<int>(n.duration * rate);
    const int attack = rate * 4 / 1000;
    const int release = rate * 12 / 1000;
    double phase = 0.0;
    for (int i = 0; i < count && begin + i < static_cast<int>(out.size()); ++i) {
        const double t = static_cast<double>(i) / rate;
        // Glide on a log scale so it sounds even; the phase is accumulated to stay smooth.
        const double freq = n.from * std::pow(n.to / n.from, static_cast<double>(i) / count);
        phase = std::fmod(phase + kTwoPi * freq / rate, kTwoPi);
        double env = std::exp(-t / n.decay);
        if (i < attack) env *= static_cast<double>(i) / attack;
        if (count - i < release) env *= static_cast<double>(count - i) / release;
        // A quiet octave partial rounds the tone without making it bright.
        const double sample = Shape(n.wave, phase) + 0.15 * std::sin(2.0 * phase);
        out[static_cast<std::size_t>(begin + i)] += n.gain * env * sample;
    }
}

std::vector<std::int16_t> Synth(double seconds, const std::vector<Note>& notes, int rate) {
    std::vector<double> mix(static_cast<std::size_t>(seconds * rate), 0.0);
    for (const Note& n : notes) Render(mix, n, rate);
    std::vector<std::int16_t> pcm(mix.size());
    for (std::size_t i = 0; i < mix.size(); ++i) {
        const double v = std::fmax(-1.0, std::fmin(1.0, mix[i]));
        pcm[i] = static_cast<std::int16_t>(std::lround(v * 32767.0));
    }
    return pcm;
}

void Put16(std::string& b, unsigned v) {
    b += static_cast<char>(v & 0xFF);
    b += static_cast<char>((v >> 8) & 0xFF);
}

void Put32(std::string& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b += static_cast<char>((v >> (8 * i)) & 0xFF);
}

bool WriteWav(const std::string& path, const std::vector<std::int16_t>& pcm, int rate) {
    const auto dataBytes = static_cast<std::uint32_t>(pcm.size() * 2);
    std::string b = "RIFF";
    Put32(b, 36 + dataBytes);
    b += "WAVEfmt ";
    Put32(b, 16);
    Put16(b, 1);  // PCM
    Put16(b, 1);  // mono
    Put32(b, rate);
    Put32(b, rate * 2);
    Put16(b, 2);
    Put16(b, 16);
    b += "data";
    Put32(b, dataBytes);
    for (std::int16_t s : pcm) Put16(b, static_cast<std::uint16_t>(s));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(b.data(), static_cast<std::streamsize>(b.size()));
    return static_cast<bool>(out);
}

struct Sound {
    const char* file;
    double seconds;
    std::vector<Note> notes;
};

// Equal temperament, A4 (MIDI 69) = 440 Hz.
double Hz(int midi) {
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

// A note of a loop: it starts on `beat` and lasts `beats`, at `secondsPerBeat`. Every note
// ends inside the loop, so the piece repeats without a click.
Note At(double secondsPerBeat, double beat, double beats, int midi, double gain, Wave wave,
        double decay) {
    return {beat * secondsPerBeat, beats * secondsPerBeat, Hz(midi), Hz(midi), gain, wave, decay};
}

// Two bars of 4/4 at 120 bpm: four chords of two beats each, every chord a bass note, an
// arpeggio in eighths and, when `melody` gives one, a melody note per beat.
struct Chord {
    int bass;
    int tones[3];
    int melody[2];  // 0: rest
};

Sound Loop(const char* file, const std::vector<Chord>& chords, double arpGain, Wave lead) {
    constexpr double kSecondsPerBeat = 0.5;
    Sound s{file, kSecondsPerBeat * 2.0 * static_cast<double>(chords.size()), {}};
    for (std::size_t c = 0; c < chords.size(); ++c) {
        const Chord& ch = chords[c];
        const double beat = 2.0 * static_cast<double>(c);
        s.notes.push_back(At(kSecondsPerBeat, beat, 2.0, ch.bass, 0.20, Wave::Triangle, 0.55));
        for (int e = 0; e < 4; ++e) {
            const int tone = e == 3 ? ch.tones[1] : ch.tones[e];
            s.notes.push_back(
                At(kSecondsPerBeat, beat + 0.5 * e, 0.5, tone, arpGain, Wave::Sine, 0.16));
        }
        for (int m = 0; m < 2; ++m)
            if (ch.melody[m] != 0)
                s.notes.push_back(
                    At(kSecondsPerBeat, beat + m, 1.0, ch.melody[m], 0.13, lead, 0.35));
    }
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sounds <assets folder>\n");
        return 2;
    }
    const std::string dir = argv[1];
    // Levels stay well below full scale: these play often and should never startle.
    const std::vector<Sound> sounds = {
        // A light tick, slightly rising.
        {"select.wav", 0.07, {{0.0, 0.07, 1320, 1480, 0.30, Wave::Sine, 0.025}}},
        // Two notes a fifth apart, rising: a confirmation.
        {"decide.wav",
         0.20,
         {{0.0, 0.09, 784, 784, 0.30, Wave::Sine, 0.05},
          {0.07, 0.13, 1175, 1175, 0.28, Wave::Sine, 0.06}}},
        // A soft falling triangle: something put away.
        {"discard.wav", 0.16, {{0.0, 0.16, 520, 300, 0.32, Wave::Triangle, 0.07}}},
        // Two notes falling a fourth: back out.
        {"return.wav",
         0.15,
         {{0.0, 0.07, 988, 988, 0.26, Wave::Sine, 0.04},
          {0.055, 0.095, 740, 740, 0.26, Wave::Sine, 0.05}}},
        // Quick upward and downward sweeps for turning pages.
        {"page_up.wav", 0.10, {{0.0, 0.10, 560, 940, 0.28, Wave::Triangle, 0.05}}},
        {"page_down.wav", 0.10, {{0.0, 0.10, 940, 560, 0.28, Wave::Triangle, 0.05}}},
    };
    // Quiet loops: they sit under everything else.
    const std::vector<Sound> music = {
        // Calm, C major: C, A minor, F, G.
        Loop("home.wav",
             {{36, {60, 64, 67}, {76, 74}},
              {33, {57, 60, 64}, {72, 0}},
              {29, {53, 57, 60}, {69, 72}},
              {31, {55, 59, 62}, {71, 0}}},
             0.10, Wave::Sine),
        // Brighter, G major: G, D, E minor, C, with a triangle lead.
        Loop("title.wav",
             {{43, {67, 71, 74}, {79, 81}},
              {38, {62, 66, 69}, {78, 74}},
              {40, {64, 67, 71}, {76, 79}},
              {36, {60, 64, 67}, {76, 74}}},
             0.11, Wave::Triangle),
    };
    int failures = 0;
    const auto write = [&](const std::string& folder, const std::vector<Sound>& list, int rate) {
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
        for (const Sound& s : list) {
            const std::string path = folder + "/" + s.file;
            if (WriteWav(path, Synth(s.seconds, s.notes, rate), rate)) {
                std::printf("wrote %s (%.0f ms)\n", path.c_str(), s.seconds * 1000.0);
            } else {
                std::fprintf(stderr, "make_sounds: cannot write %s\n", path.c_str());
                ++failures;
            }
        }
    };
    write(dir + "/sounds", sounds, kSoundRate);
    write(dir + "/music", music, kMusicRate);
    return failures == 0 ? 0 : 1;
}
