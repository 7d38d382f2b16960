// Spatialisation: distance curves, rolloff, doppler, cones, spatial blend and spread.
#include "Runtime/Audio/AudioSource.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioEffectHost.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioMixer.h"
#include "Runtime/Audio/AudioSourceInternal.h"
#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Foundation/Memory/LabelledObject.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"

using namespace AudioSourceShared;

namespace
{
// Speed used by the doppler formula, in world units per second.
constexpr float kSpeedOfSound = 340.0f;

// Exact comparison, without tolerance, of the end behaviour and of each key's time, value and
// slopes. ReplaceCurveEndingAtOne uses it to skip a needless write.
bool SameCurve(const AnimationCurve& a, const AnimationCurve& b)
{
    if (a.GetKeyCount() != b.GetKeyCount() || a.GetStoredPreInfinity() != b.GetStoredPreInfinity() ||
        a.GetStoredPostInfinity() != b.GetStoredPostInfinity())
        return false;
    for (int i = 0; i < a.GetKeyCount(); ++i)
    {
        const auto& x = a.GetKey(i);
        const auto& y = b.GetKey(i);
        if (x.time != y.time || x.value != y.value || x.inSlope != y.inSlope || x.outSlope != y.outSlope)
            return false;
    }
    return true;
}
} // namespace

// Curves are stored over 0..1 of the maximum distance: at distance 25 with a maximum of 100 the
// curve is read at 0.25. A single key is a constant and needs no distance. With a maximum of 0 or
// less the first key's value is used, which avoids the division.
float AudioSource::EvaluateCurve(const AnimationCurve& curve, float distance) const
{
    if (curve.GetKeyCount() != 1 && m_MaxDistance > 0.0f)
        return curve.Evaluate(distance / m_MaxDistance);
    return curve.GetKeyCount() > 0 ? curve.GetKey(0).value : 0.0f;
}

void AudioSource::UpdateChannels()
{
    ForEachVoice([this](SoundChannelInstance& voice) { UpdateChannel(voice); });
}

// Brings one voice up to date with the source's place and the listener: position, filter cutoff,
// pan, spread, reverb, pitch and volume. The distance to the listener is worked out once and
// drives all the curves.
void AudioSource::UpdateChannel(SoundChannelInstance& voice)
{
    bool playing = false;
    // A voice whose handle has gone is skipped; other results, including "not playing", still get
    // the update.
    if (voice.isPlaying(&playing) == FMOD::ERR_INVALID_HANDLE)
        return;
    const Vector3f pos = GetPosition();
    const TimeManager* time = GetTimeManager();
    // Without a time manager this is 0, so a velocity taken from motion is 0 too.
    const float invDelta = time != nullptr ? time->GetInvDeltaTime() : 0.0f;
    // A rigid body's own velocity, else the motion since the last update.
    bool hasBody = false;
    const GameObject* owner = GetGameObject();
    const Vector3f bodyVelocity = owner != nullptr ? RigidbodyVelocity(*owner, &hasBody) : Vector3f();
    const Vector3f vel = hasBody ? bodyVelocity : (pos - m_LastPosition) * invDelta;
    const FMOD::VECTOR kitPos = ToKit(pos), kitVel = ToKit(vel);
    voice.set3DAttributes(&kitPos, &kitVel);
    Vector3f listenerPos, listenerVel;
    const bool hasListener = GetActiveListenerState(&listenerPos, &listenerVel);
    // With no listener the distance is 0, so the curves are read at their start.
    const float distance = hasListener ? Magnitude(pos - listenerPos) : 0.0f;

    if (GameObject* gameObject = GetGameObject())
        if (AudioLowPassFilter* lowPass = gameObject->FindComponent<AudioLowPassFilter>())
            if (FMOD::DSP* dsp = lowPass->GetExistingDSP())
            {
                const float value = std::clamp(EvaluateCurve(lowPass->lowpassLevelCustomCurve, distance), 0.0f, 1.0f);
                // Maps the curve's 0..1 onto 10..22000: a level of 0.5 gives 0.5 * 21990 + 10 =
                // 11005.
                CheckFMODResult(dsp->setParameter(0, value * 21990.0f + 10.0f));
            }

    const float blend = std::clamp(EvaluateCurve(panLevelCustomCurve, distance), 0.0f, 1.0f);
    // The curve holds a fraction of a full circle: 0.25 means a spread of 90 degrees.
    const float spread = std::clamp(EvaluateCurve(spreadCustomCurve, distance), 0.0f, 1.0f) * 360.0f;
    const float pan = std::clamp(m_Pan2D, -1.0f, 1.0f);
    // A spatializer places the voice itself: the kit's own panning is off.
    voice.set3DPanLevel(m_SpatializerDSP != nullptr ? 0.0f : blend);
    voice.set3DSpread(spread);
    voice.setPan(m_SpatializerDSP != nullptr ? 0.0f : pan);
    if (m_SpatializerData != nullptr)
    {
        // The spatializer gets the values that the kit's own panning would have used. The blend
        // must be written before SetVolume below, which reads it back for the distance gain.
        m_SpatializerData->values[kSpatialBlendValue] = blend;
        m_SpatializerData->values[kSpreadValue] = spread;
        m_SpatializerData->values[kStereoPanValue] = pan;
    }

    FMOD::REVERB_CHANNELPROPERTIES props{};
    // Read first and written back whole, so the fields other than Room keep their values.
    voice.getReverbProperties(&props);
    // The lowest level, meaning no reverb send. It stays when zones are bypassed or a spatializer
    // is present.
    props.Room = -10000;
    // A spatializer sends to the reverb zones itself.
    if (m_SpatializerData == nullptr && !m_BypassReverbZones)
        props.Room = ReverbRoomFromMix(EvaluateCurve(reverbZoneMixCustomCurve, distance));
    voice.setReverbProperties(&props);

    float doppler = 1.0f;
    // Without a listener, a doppler level or any 3D blend the pitch factor stays 1.
    if (hasListener && m_DopplerLevel > 0.0f && blend > 0.0f)
    {
        AudioManager* manager = GetAudioManager();
        const float factor = manager != nullptr ? manager->GetDopplerFactor() : 1.0f;
        doppler = ComputeDopplerPitch(pos, vel, listenerPos, listenerVel, blend, factor * m_DopplerLevel);
    }
    voice.m_DopplerPitch = doppler;
    voice.UpdatePitch();
    if (m_SpatializerDSP != nullptr && m_SpatializerData != nullptr)
        WriteSpatializerMatrices();
    m_LastPosition = pos;
    // Sets the same volume again on purpose: the distance may have changed, and SetVolume works
    // out the spatializer's attenuation anew.
    SetVolume(m_Volume);
}

// Pitch factor from the relative speed along the line between source and listener. Moving apart
// lowers the pitch, closing in raises it, and blend fades the effect in from none at 0 to full at
// 1.
float ComputeDopplerPitch(const Vector3f& pos, const Vector3f& vel, const Vector3f& listenerPos,
                          const Vector3f& listenerVel, float blend, float scale)
{
    const float d = Magnitude(pos - listenerPos);
    // Positive while the two move apart. At the same spot there is no direction, so the speed
    // counts as 0 and nothing is divided by 0.
    const float approach = d > 0.0f ? Dot(pos - listenerPos, vel - listenerVel) / d : 0.0f;
    // Moving apart at 34 with scale 1 gives (340 - 34) / 340 = 0.9; with a blend of 0.5 the result
    // is 0.5 + 0.45 = 0.95.
    const float ratio = (kSpeedOfSound - approach * scale) / kSpeedOfSound;
    // The floor keeps the ratio above 0 when source and listener close in or part faster than
    // sound.
    return (1.0f - blend) + std::max(ratio, 0.000001f) * blend;
}

// Turns a mix into the kit's room level in hundredths of a decibel. The pieces meet: a mix of 1
// gives 0 from the logarithm, and 1.1 gives 1000 from the straight part.
int ReverbRoomFromMix(float mix)
{
    if (mix > 1.1f)
        return 1000;
    // Between 1 and 1.1 the level rises in a straight line: 1.05 gives 500.
    if (mix > 1.0f)
        return int(std::lround((mix - 1.0f) * 10000.0f));
    // Logarithmic below full mix: 0.1 gives -2000 and 0.5 gives -602. A mix of 0 has no logarithm,
    // so it falls through to the lowest level.
    if (mix > 0.0f)
        return int(2000.0f * std::log10(mix));
    return -10000;
}

// The caller must have checked m_SpatializerData, which is written to without a test here. A
// source without a transform uses the identity matrix.
void AudioSource::WriteSpatializerMatrices()
{
    Transform* transform = GetTransform();
    Matrix4x4f source;
    source.SetIdentity();
    if (transform != nullptr)
        source = transform->GetLocalToWorldMatrix();
    std::memcpy(m_SpatializerData->sourceMatrix, source.m_Data, sizeof(m_SpatializerData->sourceMatrix));
    AudioManager* manager = GetAudioManager();
    const AudioListener* listener =
        manager != nullptr ? dynamic_cast<const AudioListener*>(manager->GetActiveListener()) : nullptr;
    const Matrix4x4f& view = listener != nullptr ? listener->GetWorldToLocal() : source;
    std::memcpy(m_SpatializerData->listenerMatrix, view.m_Data, sizeof(m_SpatializerData->listenerMatrix));
}

// Stores the clamped volume and pushes it to the voices. With a spatializer the distance gain is
// applied in one of two places, never in both.
void AudioSource::SetVolume(float volume)
{
    m_Volume = std::clamp(volume, 0.0f, 1.0f);
    float v = m_Volume;
    // The spatializer's distance attenuation: applied by the voices before
    // the effects, else by the spatializer's input.
    float gain = 1.0f;
    if (m_SpatializerData != nullptr && m_SpatializerDSP != nullptr)
    {
        // Fades the attenuation in with the spatial blend: attenuation 0.25 at blend 0.5 gives
        // (0.25 - 1) * 0.5 + 1 = 0.625, while blend 0 gives 1.
        gain = (GetAttenuation() - 1.0f) * m_SpatializerData->values[kSpatialBlendValue] + 1.0f;
        // Here the voices carry the gain: volume 0.8 with gain 0.625 becomes 0.5. The gain then
        // goes back to 1 so that the spatializer's input does not apply it again.
        if (!m_SpatializePostEffects || m_BypassEffects)
        {
            v *= gain;
            gain = 1.0f;
        }
        FMOD::DSPConnection* dspCon = nullptr;
        CheckFMODResultAs(m_SpatializerDSP->getInput(0, nullptr, &dspCon),
                          "m_SpatializerDSP->getInput (0, NULL, &dspCon)");
        if (dspCon != nullptr)
            CheckFMODResultAs(dspCon->setMix(gain), "dspCon->setMix (gain)");
    }
    // Set without a spatializer too, with a gain of 1, so that a factor left from earlier does not
    // stay.
    if (m_dryGroup != nullptr)
        CheckFMODResultAs(m_dryGroup->setAudibilityFactor(gain), "m_dryGroup->setAudibilityFactor (audibilityFactor)");
    ForEachVoice(
        [v](SoundChannelInstance& voice)
        {
            voice.m_SourceVolume = v;
            voice.UpdateVolume();
        });
}

float AudioSource::GetAttenuation() const
{
    Vector3f listenerPos, listenerVel;
    const float distance =
        GetActiveListenerState(&listenerPos, &listenerVel) ? Magnitude(GetPosition() - listenerPos) : 0.0f;
    // Worked out before the callback, which receives it as an input and may return it changed.
    const float rolloff = CalculateRolloff(distance);
    // A spatializer may attenuate by distance its own way.
    if (m_SpatializerDSP != nullptr && m_SpatializerData != nullptr &&
        m_SpatializerData->distanceAttenuationCallback != nullptr)
    {
        void* state = nullptr;
        float attenuation = 0.0f;
        // The callback's value counts only if the effect state is found and the callback returns
        // 0; otherwise the built-in rolloff is used.
        if (m_SpatializerDSP->getUserData(&state) == FMOD::OK && state != nullptr &&
            m_SpatializerData->distanceAttenuationCallback(&static_cast<EffectInstanceState*>(state)->view, distance,
                                                           rolloff, &attenuation) == 0)
            return attenuation;
    }
    return rolloff;
}

// Volume factor for a distance, clamped to 0..1. A mode that can't be worked out, such as linear
// with a maximum not above the minimum, leaves the factor at 1.
float AudioSource::CalculateRolloff(float d) const
{
    float result = 1.0f;
    switch (m_RolloffMode)
    {
    case kRolloffLogarithmic:
    {
        AudioManager* manager = GetAudioManager();
        const float scale = manager != nullptr ? manager->GetRolloffScale() : 1.0f;
        // Only the part beyond the minimum distance is scaled: minimum 1, distance 5 and scale 2
        // give 4 * 2 + 1 = 9, so the result is 1 / 9.
        if (d > m_MinDistance && scale != 1.0f)
            d = (d - m_MinDistance) * scale + m_MinDistance;
        // Closer than the minimum distance the quotient exceeds 1 and is clamped at the end. The
        // floor avoids a division by 0 at the listener's own position.
        result = m_MinDistance / std::max(d, 0.000001f);
        break;
    }
    case kRolloffLinear:
        // With minimum 10 and maximum 110, distance 35 gives 75 / 100 = 0.75. Beyond the maximum
        // the value is negative and is clamped to 0.
        if (m_MaxDistance - m_MinDistance > 0.0f)
            result = (m_MaxDistance - d) / (m_MaxDistance - m_MinDistance);
        break;
    case kRolloffCustom:
        if (m_MaxDistance > 0.0f)
            result = rolloffCustomCurve.Evaluate(d / m_MaxDistance);
        break;
    default:
        break;
    }
    return std::clamp(result, 0.0f, 1.0f);
}

void AudioSource::TouchConeOrientations()
{
    // The same orientation written back makes the kit evaluate the voice's
    // 3D state (and its rolloff) again: one-shots first, then the main voice.
    auto touch = [](SoundChannelInstance& voice)
    {
        FMOD::VECTOR vec{};
        voice.get3DConeOrientation(&vec);
        voice.set3DConeOrientation(&vec);
    };
    // VisitVoices takes the main voice first, so this walk is written out for its own order. It
    // also works on copied channels, in case a voice ends meanwhile.
    std::vector<SoundChannel> shots;
    for (OneShot* shot : m_OneShots)
        shots.push_back(shot->channel);
    for (SoundChannel& shot : shots)
        if (SoundChannelInstance* voice = shot.GetInstance())
            touch(*voice);
    if (SoundChannelInstance* main = m_Channel.GetInstance())
        touch(*main);
}

// This and FixedUpdate both resolve and store the velocity mode, then act on different values, 2
// here and 1 there, so a settled mode moves the voices from one of them.
void AudioSource::DynamicUpdate()
{
    m_VelocityUpdateMode = ResolveVelocityUpdateMode(m_VelocityUpdateMode, GetGameObject());
    if (m_VelocityUpdateMode == 2 && IsActiveAndEnabled())
        UpdateChannels();
}

void AudioSource::FixedUpdate()
{
    m_VelocityUpdateMode = ResolveVelocityUpdateMode(m_VelocityUpdateMode, GetGameObject());
    if (m_VelocityUpdateMode == 1 && IsActiveAndEnabled())
        UpdateChannels();
}

// Settings.

void AudioSource::SetSpatialBlend(float blend)
{
    // Replaces the whole curve with one key, so EvaluateCurve gives this blend at every distance
    // and an earlier custom curve is lost.
    SingleKeyCurve(panLevelCustomCurve, std::clamp(blend, 0.0f, 1.0f));
}

float AudioSource::GetSpatialBlend() const
{
    // For a curve with several keys this is the value of its first key, not the blend at the
    // current distance.
    return panLevelCustomCurve.GetKeyCount() > 0 ? panLevelCustomCurve.GetKey(0).value : 0.0f;
}

void AudioSource::SetReverbZoneMix(float mix)
{
    // The upper limit of 1.1 matches ReverbRoomFromMix, which reaches its highest level there.
    SingleKeyCurve(reverbZoneMixCustomCurve, std::clamp(mix, 0.0f, 1.1f));
}

float AudioSource::GetReverbZoneMix() const
{
    return reverbZoneMixCustomCurve.GetKeyCount() > 0 ? reverbZoneMixCustomCurve.GetKey(0).value : 0.0f;
}

void AudioSource::SetSpread(float degrees)
{
    // Stored as a fraction: 90 degrees become 0.25, which GetSpread and UpdateChannel multiply by
    // 360 again.
    SingleKeyCurve(spreadCustomCurve, std::clamp(degrees, 0.0f, 360.0f) / 360.0f);
}

float AudioSource::GetSpread() const
{
    return (spreadCustomCurve.GetKeyCount() > 0 ? spreadCustomCurve.GetKey(0).value : 0.0f) * 360.0f;
}

AnimationCurve* AudioSource::CurveOfType(int type)
{
    // Reuses the const lookup so that the mapping exists once; casting const away is allowed
    // because this object is not const here.
    return const_cast<AnimationCurve*>(static_cast<const AudioSource*>(this)->CurveOfType(type));
}

const AnimationCurve* AudioSource::CurveOfType(int type) const
{
    switch (type)
    {
    case kCurveRolloff:
        return &rolloffCustomCurve;
    case kCurveSpatialBlend:
        return &panLevelCustomCurve;
    case kCurveReverbZoneMix:
        return &reverbZoneMixCustomCurve;
    case kCurveSpread:
        return &spreadCustomCurve;
    default:
        return nullptr;
    }
}

// Rejects an unknown type or an empty curve with an error and leaves the stored curve as it was.
void AudioSource::SetCustomCurve(int type, const AnimationCurve& curve)
{
    AnimationCurve* stored = CurveOfType(type);
    if (stored == nullptr)
    {
        ErrorStringObject("Unknown AudioSourceCurveType passed to AudioSource.SetCustomCurve.", this);
        return;
    }
    if (curve.GetKeyCount() == 0)
    {
        ErrorStringObject("AudioSource.SetCustomCurve must be passed an AnimationCurve with at least 1 element.", this);
        return;
    }
    if (!ReplaceCurveEndingAtOne(*stored, curve))
        return;
    // The kit has to be nudged to work out the rolloff again; the other curves are read by
    // UpdateChannel on its next run.
    if (type == kCurveRolloff)
        TouchConeOrientations();
}

// Stores the curve with its key times scaled so that the last key lies at 1, the range
// EvaluateCurve reads. Returns false when the curve equals the stored one, so the caller can skip
// its follow-up work.
bool ReplaceCurveEndingAtOne(AnimationCurve& stored, const AnimationCurve& curve)
{
    if (SameCurve(stored, curve))
        return false;
    stored = curve;
    // Keys at 0, 5 and 20 have a last time of 20 and are scaled by 1 / 20 to 0, 0.25 and 1.
    const float last = stored.GetKeyCount() > 0 ? stored.GetKey(stored.GetKeyCount() - 1).time : 0.0f;
    // A curve ending at time 0 cannot be stretched to end at 1: it is kept.
    if (last != 0.0f)
        ScaleKeyTimes(stored, 1.0f / last);
    return true;
}

// Returns a copy with the times as stored, so a curve set with its end at 20 comes back ending at
// 1.
AnimationCurve AudioSource::GetCustomCurve(int type) const
{
    const AnimationCurve* stored = CurveOfType(type);
    if (stored == nullptr)
    {
        ErrorStringObject("Unknown AudioSourceCurveType passed to AudioSource.GetCustomCurve.", this);
        return AnimationCurve();
    }
    return *stored;
}

void AudioSource::SetSpatialize(bool spatialize)
{
    const bool changed = spatialize != m_Spatialize;
    m_Spatialize = spatialize;
    // Compares the wish with the spatializer that really exists, so asking again while it is
    // missing rebuilds the groups even though the flag did not change.
    if (spatialize != (m_SpatializerDSP != nullptr))
        CreateChannelGroups();
    else if (!changed)
        return;
    TouchConeOrientations();
}

void AudioSource::SetSpatializePostEffects(bool postEffects)
{
    const bool changed = postEffects != m_SpatializePostEffects;
    m_SpatializePostEffects = postEffects;
    // With a spatializer present the filters are applied again even for an unchanged flag; without
    // one, only a change goes on to refresh the voices.
    if (m_SpatializerDSP != nullptr)
        ApplyFilters();
    else if (!changed)
        return;
    TouchConeOrientations();
}

// False covers both a missing spatializer and a parameter the kit refuses.
bool AudioSource::SetSpatializerFloat(int index, float value)
{
    return m_SpatializerDSP != nullptr && m_SpatializerDSP->setParameter(index, value) == FMOD::OK;
}

bool AudioSource::GetSpatializerFloat(int index, float* value) const
{
    // Both pointers are tested before the kit is asked, so a null value gives false.
    return m_SpatializerDSP != nullptr && value != nullptr && m_SpatializerDSP->getParameter(index, value) == FMOD::OK;
}
