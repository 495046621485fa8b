// Synthesises the app's six UI sounds (soft sine and triangle blips with envelopes) and
// writes them as 16-bit mono 44.1 kHz WAV files. Run once; the WAVs are committed:
//   make_sounds assets/sounds
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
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

void Render(std::vector<double>& out, const Note& n) {
    const int begin = static_cast<int>(n.start * kRate);
    const int count = static_cast<int>(n.duration * kRate);
    const int attack = kRate * 4 / 1000;
    const int release = kRate * 12 / 1000;
    double phase = 0.0;
    for (int i = 0; i < count && begin + i < static_cast<int>(out.size()); ++i) {
        const double t = static_cast<double>(i) / kRate;
        // Glide on a log scale so it sounds even; the phase is accumulated to stay smooth.
        const double freq = n.from * std::pow(n.to / n.from, static_cast<double>(i) / count);
        phase = std::fmod(phase + kTwoPi * freq / kRate, kTwoPi);
        double env = std::exp(-t / n.decay);
        if (i < attack) env *= static_cast<double>(i) / attack;
        if (count - i < release) env *= static_cast<double>(count - i) / release;
        // A quiet octave partial rounds the tone without making it bright.
        const double sample = Shape(n.wave, phase) + 0.15 * std::sin(2.0 * phase);
        out[static_cast<std::size_t>(begin + i)] += n.gain * env * sample;
    }
}

std::vector<std::int16_t> Synth(double seconds, const std::vector<Note>& notes) {
    std::vector<double> mix(static_cast<std::size_t>(seconds * kRate), 0.0);
    for (const Note& n : notes) Render(mix, n);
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

bool WriteWav(const std::string& path, const std::vector<std::int16_t>& pcm) {
    const auto dataBytes = static_cast<std::uint32_t>(pcm.size() * 2);
    std::string b = "RIFF";
    Put32(b, 36 + dataBytes);
    b += "WAVEfmt ";
    Put32(b, 16);
    Put16(b, 1);  // PCM
    Put16(b, 1);  // mono
    Put32(b, kRate);
    Put32(b, kRate * 2);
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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sounds <output folder>\n");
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
    int failures = 0;
    for (const Sound& s : sounds) {
        const std::string path = dir + "/" + s.file;
        if (WriteWav(path, Synth(s.seconds, s.notes))) {
            std::printf("wrote %s (%.0f ms)\n", path.c_str(), s.seconds * 1000.0);
        } else {
            std::fprintf(stderr, "make_sounds: cannot write %s\n", path.c_str());
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
