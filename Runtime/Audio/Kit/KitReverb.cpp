// The 3D reverbs heard at the listener. Each active reverb weighs 1 inside
// its minimum distance from the listener, nothing past its maximum and
// linearly between; the room unit takes the weighted mean of their
// properties, its room level lowered while the weights sum below 1. Voices
// send their output at their reverb level (REVERB_CHANNELPROPERTIES::Room,
// in mB) to the unit, whose wet signal joins the master's block.
#include <algorithm>
#include <cmath>

#include "Runtime/Audio/Kit/KitInternal.h"

namespace FMOD
{
namespace
{
// The room unit's parameters (the SFX reverb's): dry level, room, room HF,
// decay time, decay HF ratio, reflections, reflections delay, reverb level,
// reverb delay, diffusion, density, HF reference.
constexpr int kDry = 0, kRoom = 1, kHFReference = 11;
constexpr float kSilentRoom = -10000.0f;

float Weight(const Reverb::Impl& reverb, const VECTOR& listener)
{
    const float dx = reverb.position.x - listener.x, dy = reverb.position.y - listener.y,
                dz = reverb.position.z - listener.z;
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (distance <= reverb.minDistance)
        return 1.0f;
    if (distance >= reverb.maxDistance || reverb.maxDistance <= reverb.minDistance)
        return 0.0f;
    return (reverb.maxDistance - distance) / (reverb.maxDistance - reverb.minDistance);
}
} // namespace

void System::Impl::BlendReverbs()
{
    reverbHeard = false;
    if (reverbUnit == nullptr)
        return;
    float total = 0.0f;
    float blended[12] = {};
    for (const auto& reverb : reverbs)
    {
        const Reverb::Impl& r = *reverb->m_Impl;
        const float w = r.active ? Weight(r, listenerPosition) : 0.0f;
        if (w <= 0.0f)
            continue;
        const REVERB_PROPERTIES& p = r.properties;
        const float values[12] = {0.0f,           float(p.Room),        float(p.RoomHF),    p.DecayTime,
                                  p.DecayHFRatio, float(p.Reflections), p.ReflectionsDelay, float(p.Reverb),
                                  p.ReverbDelay,  p.Diffusion,          p.Density,          p.HFReference};
        for (int i = 0; i < 12; ++i)
            blended[i] += w * values[i];
        total += w;
    }
    std::vector<float>& parameters = reverbUnit->m_Impl->parameters;
    if (total <= 0.0f)
    {
        parameters[kRoom] = kSilentRoom;
        return;
    }
    for (int i = kRoom; i <= kHFReference; ++i)
        parameters[size_t(i)] = blended[i] / total;
    parameters[kDry] = kSilentRoom; // the unit adds its wet signal only
    if (total < 1.0f)
        parameters[kRoom] += 2000.0f * std::log10(total);
    reverbHeard = parameters[kRoom] > kSilentRoom;
    reverbRunning = reverbRunning || reverbHeard;
    const size_t values = size_t(bufferLength) * unsigned(outChannels);
    reverbSend.assign(values, 0.0f);
}

bool System::Impl::SendsToReverb(const Voice& voice) const
{
    return reverbHeard && voice.reverb.Room > int(kSilentRoom);
}

void System::Impl::RenderVoiceAndSend(int index, float* out, unsigned frames)
{
    const Voice& voice = voices[size_t(index)];
    if (!SendsToReverb(voice))
    {
        RenderVoice(index, out, frames);
        return;
    }
    const size_t values = size_t(frames) * unsigned(outChannels);
    voiceScratch.assign(values, 0.0f);
    RenderVoice(index, voiceScratch.data(), frames);
    const float send = std::pow(10.0f, float(std::min(voice.reverb.Room, 0)) / 2000.0f);
    for (size_t i = 0; i < values; ++i)
    {
        out[i] += voiceScratch[i];
        reverbSend[i] += voiceScratch[i] * send;
    }
}

bool System::Impl::MixReverb(DspBuffer& block)
{
    if (reverbUnit == nullptr || !reverbRunning)
        return false;
    const size_t values = size_t(bufferLength) * unsigned(outChannels);
    // Without a reverb heard this block the unit still rings out what it
    // holds, fed with silence.
    if (!reverbHeard)
        reverbSend.assign(values, 0.0f);
    ProcessBuiltinEffect(*reverbUnit->m_Impl, reverbSend.data(), bufferLength, outChannels, sampleRate);
    bool ringing = false;
    for (size_t i = 0; i < values && i < block.size(); ++i)
    {
        block[i] += reverbSend[i];
        ringing = ringing || reverbSend[i] != 0.0f;
    }
    reverbRunning = reverbHeard || ringing;
    return true;
}
} // namespace FMOD
