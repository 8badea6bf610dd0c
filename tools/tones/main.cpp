// kestrel-tones: writes the result sounds the inspector plays, as 16-bit mono PCM WAV.
//
//   kestrel-tones valid OUT.wav     a rising three-note chime (C6 E6 G6)
//   kestrel-tones invalid OUT.wav   two low buzzes (B3, odd harmonics)
//
// Pure synthesis, no randomness: the same source gives the same bytes.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int SampleRate = 44100;
constexpr double Pi = 3.14159265358979323846;

struct Note
{
    double startSec;
    double lengthSec;
    double hz;
    // Relative amplitudes of harmonics 1, 2, 3, ...
    std::vector<double> harmonics;
    // Exponential decay rate (1/s): a chime rings out, a buzz holds.
    double decay;
};

// Every note opens and closes on a short ramp so the speaker never clicks.
constexpr double RampSec = 0.006;

void addNote(std::vector<double>& out, const Note& note)
{
    const int first = int(std::lround(note.startSec * SampleRate));
    const int count = int(std::lround(note.lengthSec * SampleRate));
    if (out.size() < size_t(first + count))
        out.resize(size_t(first + count), 0.0);
    double norm = 0;
    for (double h : note.harmonics)
        norm += h;
    for (int i = 0; i < count; ++i) {
        const double t = double(i) / SampleRate;
        const double left = note.lengthSec - t;
        double envelope = std::exp(-note.decay * t);
        if (t < RampSec)
            envelope *= t / RampSec;
        if (left < RampSec)
            envelope *= std::max(0.0, left / RampSec);
        double v = 0;
        for (size_t h = 0; h < note.harmonics.size(); ++h)
            v += note.harmonics[h] * std::sin(2 * Pi * note.hz * double(h + 1) * t);
        out[size_t(first + i)] += envelope * v / norm;
    }
}

std::vector<Note> validTone()
{
    // A major triad going up; the last note rings a little longer.
    const std::vector<double> bell{1.0, 0.25, 0.0, 0.08};
    return {{0.000, 0.090, 1046.50, bell, 6.0},
            {0.090, 0.090, 1318.51, bell, 6.0},
            {0.180, 0.240, 1567.98, bell, 7.0}};
}

std::vector<Note> invalidTone()
{
    // Odd harmonics only: a soft square, low and unmistakably not the chime.
    const std::vector<double> buzz{1.0, 0.0, 0.30, 0.0, 0.15};
    return {{0.000, 0.150, 246.94, buzz, 1.5}, {0.240, 0.150, 246.94, buzz, 1.5}};
}

void put16(std::string& s, uint16_t v)
{
    s.push_back(char(v & 0xff));
    s.push_back(char(v >> 8));
}

void put32(std::string& s, uint32_t v)
{
    put16(s, uint16_t(v & 0xffff));
    put16(s, uint16_t(v >> 16));
}

std::string wav(const std::vector<double>& samples, double peak)
{
    std::string data;
    for (double v : samples)
        put16(data, uint16_t(int16_t(std::lround(std::clamp(v * peak, -1.0, 1.0) * 32767))));
    std::string out = "RIFF";
    put32(out, uint32_t(36 + data.size()));
    out += "WAVEfmt ";
    put32(out, 16);
    put16(out, 1); // PCM
    put16(out, 1); // mono
    put32(out, SampleRate);
    put32(out, SampleRate * 2);
    put16(out, 2);
    put16(out, 16);
    out += "data";
    put32(out, uint32_t(data.size()));
    return out + data;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 3 || (std::strcmp(argv[1], "valid") != 0 && std::strcmp(argv[1], "invalid") != 0)) {
        std::fprintf(stderr, "usage: kestrel-tones valid|invalid OUT.wav\n");
        return 2;
    }
    const bool valid = std::strcmp(argv[1], "valid") == 0;
    std::vector<double> samples;
    for (const Note& note : valid ? validTone() : invalidTone())
        addNote(samples, note);
    // A little silence after the end: some players cut the last buffer short.
    samples.resize(samples.size() + SampleRate / 50, 0.0);
    const std::string bytes = wav(samples, 0.7);

    std::FILE* f = std::fopen(argv[2], "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "kestrel-tones: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
