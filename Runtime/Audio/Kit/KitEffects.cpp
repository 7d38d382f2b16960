// Built-in effects of createDSPByType: low-pass and high-pass filters (two-pole
// resonant), echo and distortion. Other built-in types pass audio through
// and keep their parameters.
#include <algorithm>
#include <cmath>

#include "Runtime/Audio/Kit/KitInternal.h"

namespace FMOD
{
namespace
{
// Parameter indices.
constexpr int kCutoff = 0, kResonance = 1;
constexpr int kEchoDelay = 0, kEchoDecay = 1, kEchoDry = 3, kEchoWet = 4;
constexpr int kDistortionLevel = 0;

// Longest echo delay, in milliseconds.
constexpr float kMaxEchoDelayMs = 5000.0f;

void Biquad(DSP::Impl& unit, float* block, unsigned frames, int channels, int rate, bool highPass)
{
    const double nyquist = rate * 0.5;
    const double cutoff = std::clamp(double(unit.parameters[kCutoff]), 10.0, nyquist * 0.99);
    const double q = std::clamp(double(unit.parameters[kResonance]), 0.1, 10.0);
    const double w0 = 2.0 * M_PI * cutoff / rate;
    const double c = std::cos(w0), alpha = std::sin(w0) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    double b0, b1, b2;
    if (highPass)
    {
        b0 = (1.0 + c) / 2.0;
        b1 = -(1.0 + c);
    }
    else
    {
        b0 = (1.0 - c) / 2.0;
        b1 = 1.0 - c;
    }
    b2 = b0;
    const double a1 = -2.0 * c, a2 = 1.0 - alpha;
    unit.history.resize(size_t(channels) * 4, 0.0);
    for (int ch = 0; ch < channels; ++ch)
    {
        double* h = &unit.history[size_t(ch) * 4]; // x1, x2, y1, y2
        for (unsigned f = 0; f < frames; ++f)
        {
            float& v = block[size_t(f) * unsigned(channels) + unsigned(ch)];
            const double x = v;
            const double y = (b0 * x + b1 * h[0] + b2 * h[1] - a1 * h[2] - a2 * h[3]) / a0;
            h[1] = h[0];
            h[0] = x;
            h[3] = h[2];
            h[2] = std::fabs(y) < 1e-30 ? 0.0 : y;
            v = float(y);
        }
    }
}

void Echo(DSP::Impl& unit, float* block, unsigned frames, int channels, int rate)
{
    const float delayMs = std::clamp(unit.parameters[kEchoDelay], 10.0f, kMaxEchoDelayMs);
    const size_t delayFrames = std::max<size_t>(1, size_t(double(delayMs) * rate / 1000.0));
    const float decay = std::clamp(unit.parameters[kEchoDecay], 0.0f, 1.0f);
    const float dry = unit.parameters[kEchoDry], wet = unit.parameters[kEchoWet];
    const size_t length = delayFrames * unsigned(channels);
    if (unit.delayLine.size() != length)
    {
        unit.delayLine.assign(length, 0.0f);
        unit.delayPosition = 0;
    }
    for (unsigned f = 0; f < frames; ++f)
    {
        float* line = &unit.delayLine[unit.delayPosition * unsigned(channels)];
        for (int ch = 0; ch < channels; ++ch)
        {
            float& v = block[size_t(f) * unsigned(channels) + unsigned(ch)];
            const float delayed = line[ch];
            line[ch] = v + delayed * decay;
            v = v * dry + delayed * wet;
        }
        unit.delayPosition = (unit.delayPosition + 1) % delayFrames;
    }
}

void Distortion(DSP::Impl& unit, float* block, unsigned frames, int channels)
{
    const float level = std::clamp(unit.parameters[kDistortionLevel], 0.0f, 0.999f);
    const float k = 2.0f * level / (1.0f - level);
    for (size_t i = 0; i < size_t(frames) * unsigned(channels); ++i)
        block[i] = (1.0f + k) * block[i] / (1.0f + k * std::fabs(block[i]));
}
} // namespace

std::vector<float> BuiltinDefaults(int type)
{
    std::vector<float> values(16, 0.0f);
    switch (type)
    {
    case DSP_TYPE_LOWPASS:
    case DSP_TYPE_HIGHPASS:
        values[kCutoff] = 5000.0f;
        values[kResonance] = 1.0f;
        break;
    case DSP_TYPE_ECHO:
        values[kEchoDelay] = 500.0f;
        values[kEchoDecay] = 0.5f;
        values[kEchoDry] = 1.0f;
        values[kEchoWet] = 1.0f;
        break;
    case DSP_TYPE_DISTORTION:
        values[kDistortionLevel] = 0.5f;
        break;
    default:
        break;
    }
    return values;
}

void ProcessBuiltinEffect(DSP::Impl& unit, float* block, unsigned frames, int channels, int sampleRate)
{
    switch (unit.type)
    {
    case DSP_TYPE_LOWPASS:
        Biquad(unit, block, frames, channels, sampleRate, false);
        break;
    case DSP_TYPE_HIGHPASS:
        Biquad(unit, block, frames, channels, sampleRate, true);
        break;
    case DSP_TYPE_ECHO:
        Echo(unit, block, frames, channels, sampleRate);
        break;
    case DSP_TYPE_DISTORTION:
        Distortion(unit, block, frames, channels);
        break;
    default:
        break;
    }
}
} // namespace FMOD
