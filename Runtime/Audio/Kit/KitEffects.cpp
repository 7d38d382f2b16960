// Built-in effects of createDSPByType: low-pass and high-pass filters (two-pole
// resonant), echo, distortion, a three-tap chorus and an I3DL2-style room
// reverb (parallel damped combs into all-passes, levels in millibels). The
// mixer unit passes audio through.
#include <algorithm>
#include <cmath>

#include "Runtime/Audio/Kit/KitInternal.h"

namespace FMOD
{
namespace
{
// Parameter indices.
constexpr int kCutoff = 0, kResonance = 1;
// Echo reads these four slots; index 2 is not one of them, and BuiltinDefaults leaves it at zero.
constexpr int kEchoDelay = 0, kEchoDecay = 1, kEchoDry = 3, kEchoWet = 4;
constexpr int kDistortionLevel = 0;
constexpr int kChorusDry = 0, kChorusWet1 = 1, kChorusWet2 = 2, kChorusWet3 = 3, kChorusDelay = 4, kChorusRate = 5,
              kChorusDepth = 6;
constexpr int kReverbDry = 0, kReverbRoom = 1, kReverbRoomHF = 2, kReverbDecayTime = 3, kReverbDecayHFRatio = 4,
              kReverbReflections = 5, kReverbReflectionsDelay = 6, kReverbLevel = 7, kReverbDelay = 8,
              kReverbDiffusion = 9, kReverbDensity = 10, kReverbHFReference = 11;

// Comb and all-pass lengths at 48 kHz (mutually prime), scaled to the rate.
constexpr int kCombLengths[4] = {1557, 1617, 1491, 1422};
constexpr int kAllPassLengths[2] = {225, 556};
constexpr int kStereoSpread = 23;

// Amplitude gain of a level: 2000 mB is a factor of ten, so -2000 gives 0.1 and 0 gives 1. At
// -10000 and below the answer is exactly zero, not the 0.00001 the formula would give.
float Millibels(float mB)
{
    return mB <= -10000.0f ? 0.0f : std::pow(10.0f, mB / 2000.0f);
}

// Longest echo delay, in milliseconds.
constexpr float kMaxEchoDelayMs = 5000.0f;

// Filters each channel in place. Coefficients are worked out anew for each block, so a parameter
// change is heard from the next block, while unit.history carries the past samples across the
// block boundary.
void Biquad(DSP::Impl& unit, float* block, unsigned frames, int channels, int rate, bool highPass)
{
    const double nyquist = rate * 0.5;
    // Staying under Nyquist keeps w0 below pi, hence alpha positive; at 48 kHz the ceiling is
    // 23760 Hz.
    const double cutoff = std::clamp(double(unit.parameters[kCutoff]), 10.0, nyquist * 0.99);
    const double q = std::clamp(double(unit.parameters[kResonance]), 0.1, 10.0);
    const double w0 = 2.0 * M_PI * cutoff / rate;
    const double c = std::cos(w0), alpha = std::sin(w0) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    double b0, b1, b2;
    // The two numerators differ in what they cancel: the high-pass taps sum to zero, so a constant
    // input fades to nothing, while the low-pass taps sum to a0 + a1 + a2 and pass it at gain 1.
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
    // Resizing keeps the values already there and zeroes only new ones, so a running filter does
    // not restart at each block.
    unit.history.resize(size_t(channels) * 4, 0.0);
    for (int ch = 0; ch < channels; ++ch)
    {
        double* h = &unit.history[size_t(ch) * 4]; // x1, x2, y1, y2
        for (unsigned f = 0; f < frames; ++f)
        {
            float& v = block[size_t(f) * unsigned(channels) + unsigned(ch)];
            const double x = v;
            const double y = (b0 * x + b1 * h[0] + b2 * h[1] - a1 * h[2] - a2 * h[3]) / a0;
            // Older samples shift before newer ones are stored; the other order would lose x1 and
            // y1.
            h[1] = h[0];
            h[0] = x;
            h[3] = h[2];
            // A decaying tail is cut to zero in the feedback history, since ever smaller values
            // would end as subnormals, which are slow to compute with on many processors.
            h[2] = std::fabs(y) < 1e-30 ? 0.0 : y;
            v = float(y);
        }
    }
}

// Feedback delay: the line is exactly one delay long, so the slot about to be overwritten holds
// what was stored one delay ago. With decay 0.5 and wet 1, a single sample of 1 returns as 1, then
// 0.5, then 0.25.
void Echo(DSP::Impl& unit, float* block, unsigned frames, int channels, int rate)
{
    const float delayMs = std::clamp(unit.parameters[kEchoDelay], 10.0f, kMaxEchoDelayMs);
    const size_t delayFrames = std::max<size_t>(1, size_t(double(delayMs) * rate / 1000.0));
    const float decay = std::clamp(unit.parameters[kEchoDecay], 0.0f, 1.0f);
    const float dry = unit.parameters[kEchoDry], wet = unit.parameters[kEchoWet];
    const size_t length = delayFrames * unsigned(channels);
    // A new length, from a changed delay, rate or channel count, drops the stored sound and begins
    // again from silence. 500 ms at 48 kHz in stereo is 24000 frames, or 48000 values.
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
            // Must precede the next line: the store needs the untouched input, which v stops
            // holding once the mix is written to it.
            line[ch] = v + delayed * decay;
            v = v * dry + delayed * wet;
        }
        unit.delayPosition = (unit.delayPosition + 1) % delayFrames;
    }
}

// Memoryless soft clipping that maps 0 to 0 and full scale to full scale while lifting what lies
// between. Level 0.5 gives k = 2, so 0.5 becomes 3 * 0.5 / 2 = 0.75. The cap of 0.999 keeps the
// divisor of k above zero.
void Distortion(DSP::Impl& unit, float* block, unsigned frames, int channels)
{
    const float level = std::clamp(unit.parameters[kDistortionLevel], 0.0f, 0.999f);
    const float k = 2.0f * level / (1.0f - level);
    for (size_t i = 0; i < size_t(frames) * unsigned(channels); ++i)
        block[i] = (1.0f + k) * block[i] / (1.0f + k * std::fabs(block[i]));
}
// Three modulated taps a third of a cycle apart around the delay.
void Chorus(DSP::Impl& unit, float* block, unsigned frames, int channels, int rate)
{
    const float delayMs = std::clamp(unit.parameters[kChorusDelay], 0.1f, 100.0f);
    const float depth = std::clamp(unit.parameters[kChorusDepth], 0.0f, 1.0f);
    const double rateHz = std::clamp(double(unit.parameters[kChorusRate]), 0.0, 20.0);
    const float wet[3] = {unit.parameters[kChorusWet1], unit.parameters[kChorusWet2], unit.parameters[kChorusWet3]};
    const float dry = unit.parameters[kChorusDry];
    // At full depth a tap swings back to twice the delay, so the ring holds that much and a few
    // frames more for interpolation. 40 ms at 48 khz gives 3844 frames.
    const size_t span = size_t(double(delayMs) * 2.0 * rate / 1000.0) + 4;
    if (unit.delayLine.size() != span * unsigned(channels))
    {
        unit.delayLine.assign(span * unsigned(channels), 0.0f);
        unit.delayPosition = 0;
    }
    const double centre = double(delayMs) * rate / 1000.0;
    for (unsigned f = 0; f < frames; ++f)
    {
        float* slot = &unit.delayLine[unit.delayPosition * unsigned(channels)];
        // The whole input frame is stored before the output overwrites it, and no output is fed
        // back into the line.
        for (int ch = 0; ch < channels; ++ch)
            slot[ch] = block[size_t(f) * unsigned(channels) + unsigned(ch)];
        for (int ch = 0; ch < channels; ++ch)
        {
            float sum = 0.0f;
            for (int tap = 0; tap < 3; ++tap)
            {
                const double lfo = std::sin(unit.phase + tap * (2.0 * M_PI / 3.0));
                // The upper limit leaves room for the neighbour one frame older, so reading b
                // never wraps onto the slot just written. With the default depth of 0.03 around
                // 1920 frames, taps move between about 1862 and 1978.
                const double back = std::clamp(centre * (1.0 + depth * lfo), 1.0, double(span - 2));
                const size_t whole = size_t(back);
                const float frac = float(back - double(whole));
                // Adding span first keeps the unsigned subtraction from wrapping below zero.
                const size_t a = (unit.delayPosition + span - whole) % span;
                const size_t b = (a + span - 1) % span;
                const float va = unit.delayLine[a * unsigned(channels) + unsigned(ch)];
                const float vb = unit.delayLine[b * unsigned(channels) + unsigned(ch)];
                // Linear interpolation between whole frames: 1862.4 frames back takes 0.6 of va
                // and 0.4 of the older vb. Without it the moving taps would jump from frame to
                // frame.
                sum += wet[tap] * (va + (vb - va) * frac);
            }
            float& v = block[size_t(f) * unsigned(channels) + unsigned(ch)];
            v = v * dry + sum;
        }
        unit.delayPosition = (unit.delayPosition + 1) % span;
        // Advances once per frame, after the channel loop, so the channels share one modulation
        // phase.
        unit.phase += 2.0 * M_PI * rateHz / rate;
        if (unit.phase > 2.0 * M_PI)
            unit.phase -= 2.0 * M_PI;
    }
}

// Builds silent lines for one rate and channel count, discarding any tail still ringing.
// RoomReverb relies on the layout made here: six lines per channel, combs first, then all-passes.
void PrepareReverb(DSP::Impl& unit, int channels, int rate)
{
    unit.lines.clear();
    unit.linePositions.clear();
    const double scale = double(rate) / 48000.0;
    for (int ch = 0; ch < channels; ++ch)
    {
        // Each further channel gets slightly longer lines, so the channels' echoes do not
        // coincide: at 48 kHz the first comb is 1557 samples on channel 0 and 1580 on channel 1.
        const int spread = ch * kStereoSpread;
        for (int length : kCombLengths)
            unit.lines.emplace_back(std::max<size_t>(1, size_t((length + spread) * scale)), 0.0f);
        for (int length : kAllPassLengths)
            unit.lines.emplace_back(std::max<size_t>(1, size_t((length + spread) * scale)), 0.0f);
    }
    unit.linePositions.assign(unit.lines.size(), 0);
    // One low-pass state per comb; the all-passes have none.
    unit.damping.assign(size_t(channels) * 4, 0.0f);
    // The reflections' delay line: up to 0.3 s.
    unit.delayLine.assign(size_t(0.3 * rate + 1) * unsigned(channels), 0.0f);
    unit.delayPosition = 0;
    unit.preparedRate = rate;
}

// Each input frame enters a shared delay line, which is read at two points: one read is the early
// reflection, the other feeds four parallel combs whose average runs through two all-passes in
// series. Dry, early and late parts are then summed in place.
void RoomReverb(DSP::Impl& unit, float* block, unsigned frames, int channels, int rate)
{
    constexpr size_t kLinesPerChannel = 6;
    // Only a change of rate or channel count rebuilds the lines; parameter changes act on the
    // running tail. A new unit has preparedRate 0 and so is prepared on its first block.
    if (unit.preparedRate != rate || unit.lines.size() != size_t(channels) * kLinesPerChannel)
        PrepareReverb(unit, channels, rate);
    const float* p = unit.parameters.data();
    const float dry = Millibels(p[kReverbDry]);
    const float room = Millibels(p[kReverbRoom]);
    // Adding levels multiplies gains: -1000 and -1000 mB give 0.1. The silence floor applies to
    // the sum.
    const float reflections = Millibels(p[kReverbRoom] + p[kReverbReflections]);
    const float late = Millibels(p[kReverbLevel]) * room;
    const float decay = std::clamp(p[kReverbDecayTime], 0.1f, 20.0f);
    const float hfRatio = std::clamp(p[kReverbDecayHFRatio], 0.1f, 2.0f);
    const float diffusion = std::clamp(p[kReverbDiffusion], 0.0f, 100.0f) / 100.0f;
    const float density = std::clamp(p[kReverbDensity], 0.0f, 100.0f) / 100.0f;
    const float hfReference = std::clamp(p[kReverbHFReference], 20.0f, 20000.0f);
    const float roomHF = Millibels(p[kReverbRoomHF]);
    // High frequencies lose energy faster by the decay ratio and the room's
    // HF level: a one-pole low-pass in each comb's feedback.
    const float cutoff = std::clamp(hfReference * hfRatio * roomHF, 20.0f, float(rate) * 0.45f);
    // Share of the old state kept per sample; nearer 1 is duller. With a 2500 Hz cutoff at 48 kHz
    // it is about 0.72.
    const float dampingCoefficient = std::exp(-2.0f * float(M_PI) * cutoff / float(rate));
    // Limited to one less than the ring length, so the index computed from it cannot wrap round to
    // the newest frame.
    const size_t reflectionFrames = std::min(size_t(std::clamp(p[kReverbReflectionsDelay], 0.0f, 0.3f) * float(rate)),
                                             unit.delayLine.size() / unsigned(channels) - 1);
    const size_t lateFrames =
        std::min(size_t(std::clamp(p[kReverbDelay], 0.0f, 0.1f) * float(rate)), reflectionFrames + 1);
    const size_t delayLength = unit.delayLine.size() / unsigned(channels);
    // At most 0.5, which keeps the all-pass feedback stable; zero diffusion turns the all-passes
    // into plain delays.
    const float allPassGain = 0.5f * diffusion;
    for (unsigned f = 0; f < frames; ++f)
    {
        float* slot = &unit.delayLine[unit.delayPosition * unsigned(channels)];
        for (int ch = 0; ch < channels; ++ch)
            slot[ch] = block[size_t(f) * unsigned(channels) + unsigned(ch)];
        const size_t early = (unit.delayPosition + delayLength - reflectionFrames) % delayLength;
        const size_t lateStart =
            (unit.delayPosition + delayLength - std::min(reflectionFrames + lateFrames, delayLength - 1)) % delayLength;
        for (int ch = 0; ch < channels; ++ch)
        {
            const float input = unit.delayLine[lateStart * unsigned(channels) + unsigned(ch)];
            float sum = 0.0f;
            for (size_t c = 0; c < 4; ++c)
            {
                const size_t index = size_t(ch) * kLinesPerChannel + c;
                std::vector<float>& line = unit.lines[index];
                size_t& at = unit.linePositions[index];
                const float out = line[at];
                // Feedback for a 60 dB fall over the decay time.
                const float feedback = std::pow(10.0f, -3.0f * float(line.size()) / (float(rate) * decay));
                float& damp = unit.damping[size_t(ch) * 4 + c];
                damp = out * (1.0f - dampingCoefficient) + damp * dampingCoefficient;
                // Density below 100 lowers the loop gain, to 0.7 of it at zero, so the tail then
                // dies sooner than the decay time.
                line[at] = input + damp * feedback * (0.7f + 0.3f * density);
                at = (at + 1) % line.size();
                sum += out;
            }
            sum *= 0.25f;
            for (size_t a = 4; a < kLinesPerChannel; ++a)
            {
                const size_t index = size_t(ch) * kLinesPerChannel + a;
                std::vector<float>& line = unit.lines[index];
                size_t& at = unit.linePositions[index];
                const float buffered = line[at];
                // Uses the old line value, so it must come before the store below. The same gain,
                // subtracted here and added there, leaves the level of all frequencies unchanged
                // and only smears them in time.
                const float out = buffered - allPassGain * sum;
                line[at] = sum + allPassGain * out;
                at = (at + 1) % line.size();
                sum = out;
            }
            float& v = block[size_t(f) * unsigned(channels) + unsigned(ch)];
            const float first = unit.delayLine[early * unsigned(channels) + unsigned(ch)];
            v = v * dry + first * reflections + sum * late;
            if (std::fabs(v) < 1e-30f)
                v = 0.0f;
        }
        unit.delayPosition = (unit.delayPosition + 1) % delayLength;
    }
}
} // namespace

// Always sixteen values, which covers each index the effects read without a bounds check. Types
// without a case get all zeros.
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
    case DSP_TYPE_CHORUS:
        values[kChorusDry] = values[kChorusWet1] = values[kChorusWet2] = values[kChorusWet3] = 0.5f;
        values[kChorusDelay] = 40.0f;
        values[kChorusRate] = 0.8f;
        values[kChorusDepth] = 0.03f;
        break;
    case DSP_TYPE_SFXREVERB:
        // A silent room: only the dry signal passes until a room is set.
        values[kReverbDry] = 0.0f;
        values[kReverbRoom] = -10000.0f;
        values[kReverbRoomHF] = 0.0f;
        values[kReverbDecayTime] = 1.0f;
        values[kReverbDecayHFRatio] = 0.5f;
        values[kReverbReflections] = -10000.0f;
        values[kReverbReflectionsDelay] = 0.02f;
        // Late level is already at unity, so raising the room level alone brings in the tail,
        // while the reflections stay silent until their own level is raised too.
        values[kReverbLevel] = 0.0f;
        values[kReverbDelay] = 0.04f;
        values[kReverbDiffusion] = 100.0f;
        values[kReverbDensity] = 100.0f;
        values[kReverbHFReference] = 5000.0f;
        values[13] = 250.0f;
        break;
    default:
        break;
    }
    return values;
}

// Runs on the unit's own state, carried from block to block. Echo, chorus and reverb share
// delayLine and delayPosition, so a unit's stored state has meaning only for its own type.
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
    case DSP_TYPE_CHORUS:
        Chorus(unit, block, frames, channels, sampleRate);
        break;
    case DSP_TYPE_SFXREVERB:
        RoomReverb(unit, block, frames, channels, sampleRate);
        break;
    default:
        break;
    }
}
} // namespace FMOD
