#include "platform/sound/synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kx {

namespace {

constexpr double kTau = 2.0 * std::numbers::pi;
constexpr double kPeak = 0.45;  // of full scale, leaving room to mix

// A fixed noise, the same in every run, and apart from the game's own
// random numbers, which sound must never draw on.
struct Noise {
    uint32_t state = 0x2545F491u;
    double Next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / static_cast<double>(1u << 23) - 1.0;
    }
};

// A tone whose pitch glides from `from` to `to` Hz over the buffer, with a
// little of the octave above for brightness.
void Glide(std::vector<double>& out, int rate, double start, double length, double from, double to,
           double decay, double level) {
    double phase = 0.0;
    const size_t first = static_cast<size_t>(start * rate);
    const size_t count = static_cast<size_t>(length * rate);
    for (size_t i = 0; i < count && first + i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double f = from * std::pow(to / from, t / length);
        phase += kTau * f / rate;
        const double tone = std::sin(phase) + 0.3 * std::sin(2.0 * phase);
        out[first + i] += level * tone * std::exp(-t / decay);
    }
}

// A plucked note: quick rise, exponential fall.
void Note(std::vector<double>& out, int rate, double start, double length, double frequency, double level) {
    Glide(out, rate, start, length, frequency, frequency, length / 3.0, level);
}

void Shot(std::vector<double>& out, int rate) {
    // A short zap falling two octaves, with a breath of noise at the start.
    double phase = 0.0;
    Noise noise;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        phase += kTau * (1400.0 * std::pow(0.25, t / 0.12)) / rate;
        const double square = std::sin(phase) > 0.0 ? 0.6 : -0.6;
        out[i] = (square + 0.4 * std::sin(phase)) * std::exp(-t / 0.04) + 0.3 * noise.Next() * std::exp(-t / 0.008);
    }
}

void Blast(std::vector<double>& out, int rate) {
    // Noise that darkens as it dies away, over a low thump.
    Noise noise;
    double low = 0.0;
    double phase = 0.0;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double cutoff = 200.0 + 2800.0 * std::exp(-t / 0.1);
        const double a = 1.0 - std::exp(-kTau * cutoff / rate);
        low += a * (noise.Next() - low);
        phase += kTau * (70.0 - 30.0 * t) / rate;
        const double rise = std::min(1.0, t / 0.005);
        out[i] = rise * (1.6 * low * std::exp(-t / 0.18) + 0.8 * std::sin(phase) * std::exp(-t / 0.12));
    }
}

void Death(std::vector<double>& out, int rate) {
    // A falling wail with a shiver in it.
    double phase = 0.0;
    const double length = static_cast<double>(out.size()) / rate;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double f = 600.0 * std::pow(0.25, t / length) * (1.0 + 0.06 * std::sin(kTau * 12.0 * t));
        phase += kTau * f / rate;
        const double triangle = 2.0 / std::numbers::pi * std::asin(std::sin(phase));
        out[i] = triangle * (1.0 - t / length);
    }
}

}  // namespace

std::vector<int16_t> SynthesizeSound(SoundKind kind, int rate) {
    rate = std::max(rate, 8000);
    const auto seconds = [rate](double s) { return static_cast<size_t>(s * rate); };
    std::vector<double> out;
    switch (kind) {
        case SoundKind::kShot:
            out.assign(seconds(0.14), 0.0);
            Shot(out, rate);
            break;
        case SoundKind::kBlast:
            out.assign(seconds(0.6), 0.0);
            Blast(out, rate);
            break;
        case SoundKind::kDeath:
            out.assign(seconds(0.5), 0.0);
            Death(out, rate);
            break;
        case SoundKind::kReturn:
            // A rising major chord, one note after another.
            out.assign(seconds(0.36), 0.0);
            Note(out, rate, 0.00, 0.12, 523.25, 1.0);
            Note(out, rate, 0.08, 0.12, 659.25, 1.0);
            Note(out, rate, 0.16, 0.20, 783.99, 1.0);
            break;
        case SoundKind::kBonusAppears:
            // Two bell strokes, the second a fifth higher.
            out.assign(seconds(0.5), 0.0);
            Glide(out, rate, 0.00, 0.35, 880.0, 880.0, 0.12, 1.0);
            Glide(out, rate, 0.12, 0.38, 1318.5, 1318.5, 0.12, 0.9);
            break;
        case SoundKind::kBonusTaken:
            // A quick bright run up an octave.
            out.assign(seconds(0.3), 0.0);
            Note(out, rate, 0.00, 0.08, 1046.5, 1.0);
            Note(out, rate, 0.05, 0.08, 1318.5, 1.0);
            Note(out, rate, 0.10, 0.08, 1568.0, 1.0);
            Note(out, rate, 0.15, 0.15, 2093.0, 1.0);
            break;
        case SoundKind::kPause:
            // Two soft notes stepping down.
            out.assign(seconds(0.3), 0.0);
            Note(out, rate, 0.00, 0.14, 783.99, 0.7);
            Note(out, rate, 0.12, 0.18, 523.25, 0.7);
            break;
    }
    double loudest = 0.0;
    for (double v : out) {
        loudest = std::max(loudest, std::abs(v));
    }
    // Short fades at both ends, so that no sound starts or stops with a click.
    const size_t fade = std::min(out.size() / 2, seconds(0.003));
    std::vector<int16_t> samples(out.size());
    for (size_t i = 0; i < out.size(); ++i) {
        double v = loudest > 0.0 ? out[i] / loudest * kPeak : 0.0;
        const size_t edge = std::min(i, out.size() - 1 - i);
        if (edge < fade) {
            v *= static_cast<double>(edge) / static_cast<double>(fade);
        }
        samples[i] = static_cast<int16_t>(std::lround(v * 32767.0));
    }
    return samples;
}

}  // namespace kx
