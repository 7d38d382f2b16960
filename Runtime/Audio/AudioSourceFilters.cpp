// Filters and effects: the source's channel groups, its routing and filter units, and its spatializer effect.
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

// Claims the filter first and starts the voice second, so each failure after the claim goes
// through ForgetPlayingFilter to undo it. On success m_Channel holds the new main voice, still
// paused; the caller has to let it run.
bool AudioSource::PlayFilterDSP(FMOD::DSP* dsp)
{
    AudioCustomFilter* filter = FindCustomFilterOfDSP(dsp);
    AudioManager* manager = GetAudioManager();
    if (filter == nullptr || manager == nullptr || manager->GetFMODSystem() == nullptr)
    {
        ErrorStringObject(FormatString("Only custom filters can be played. Please add a custom filter or an "
                                       "audioclip to the audiosource (%s).",
                                       GetName()),
                          this);
        return false;
    }
    // A filter unit has one owner at a time, listener or source. This test comes before any state
    // is changed, so a refusal leaves both the filter and the source as they were.
    if (filter->m_OwnerListener != nullptr)
    {
        ErrorStringObject(kCustomFilterOwnedByListenerMessage, this);
        return false;
    }
    filter->m_OwnerSource = this;
    m_PlayingFilter = filter;
    m_PlayingDSP = dsp;
    // ApplyFilters may have put this unit into the wet group's chain earlier. It has to leave that
    // chain before it can become the head of a voice, and because m_PlayingDSP is already set, a
    // later ApplyFilters will not put it back.
    CheckFMODResult(m_PlayingDSP->remove());
    FMOD::Channel fmodChannel;
    // The third argument starts the channel paused, so nothing is heard before mode, frequency and
    // owner are set below.
    const FMOD::RESULT result = manager->GetFMODSystem()->playDSP(FMOD::CHANNEL_FREE, dsp, true, &fmodChannel);
    if (result != FMOD::OK)
    {
        // Running out of channels can happen in normal play, so it is reported as a warning; any
        // other result is an error. Both end the attempt the same way.
        if (result == FMOD::ERR_CHANNEL_ALLOC)
            WarningStringObject("Ran out of virtual channels. Sound will not be played.", this);
        else
            ErrorStringObject(FormatString("Sound could not be played. FMOD Error: %s", (FMOD::ErrorString)(result)),
                              this);
        ForgetPlayingFilter();
        return false;
    }
    CheckFMODResultAs(fmodChannel.setMode(kSoftware3DLoopMode), "fmodChannel->setMode (mode)");
    // The voice has no clip to take a sample rate from, so it runs at the mixer's own output rate.
    // With a 48000 Hz mixer the channel frequency becomes 48000.
    int samplerate = 0;
    CheckFMODResultAs(
        manager->GetFMODSystem()->getSoftwareFormat(&samplerate, nullptr, nullptr, nullptr, nullptr, nullptr),
        "GetAudioManager().GetFMODSystem()->getSoftwareFormat(&samplerate, NULL, NULL, NULL, NULL, NULL)");
    CheckFMODResultAs(fmodChannel.setFrequency(float(samplerate)), "fmodChannel->setFrequency(samplerate)");
    // The sound handle is empty because the samples come from the filter unit and not from a clip.
    m_Channel = SoundChannel::Create(SoundHandle(), true);
    SoundChannelInstance* main = m_Channel.GetInstance();
    if (main == nullptr)
    {
        // No SoundChannelInstance has taken over the FMOD channel yet, so it must be stopped here
        // or it would stay allocated and paused.
        fmodChannel.stop();
        ForgetPlayingFilter();
        return false;
    }
    main->SetFMODChannel(&fmodChannel);
    main->m_OwnerSource = this;
    return true;
}

// Looks only at units that already exist: the false argument asks for no new filter, and GetDSP is
// used rather than GetOrCreateDSP. A null dsp is turned away first, since it would otherwise match
// the first filter that has no unit yet.
AudioCustomFilter* AudioSource::FindCustomFilterOfDSP(FMOD::DSP* dsp) const
{
    GameObject* gameObject = GetGameObject();
    if (gameObject == nullptr || dsp == nullptr)
        return nullptr;
    for (size_t i = 0; i < gameObject->GetComponentCount(); ++i)
        if (Component* component = gameObject->GetComponentAtIndex(i))
            if (AudioCustomFilter* filter = GetCustomFilterOfComponent(*component, false))
                if (filter->GetDSP() == dsp)
                    return filter;
    return nullptr;
}

// Can be called when no filter is playing; it then changes nothing. Once m_PlayingDSP is null, the
// next ApplyFilters treats the unit as an ordinary filter again and adds it to the wet group.
void AudioSource::ForgetPlayingFilter()
{
    // The filter's DSP leaves the voice it was played on.
    if (m_PlayingDSP != nullptr)
        CheckFMODResult(m_PlayingDSP->remove());
    // The owner is cleared only if it is still this source, so a claim made by another source in
    // the meantime survives.
    if (m_PlayingFilter != nullptr && m_PlayingFilter->m_OwnerSource == this)
        m_PlayingFilter->m_OwnerSource = nullptr;
    m_PlayingFilter = nullptr;
    m_PlayingDSP = nullptr;
}

// May be called repeatedly: groups and a spatializer that exist are kept, and only what is absent
// is made. Without an FMOD system it does nothing.
void AudioSource::CreateChannelGroups()
{
    AudioManager* manager = GetAudioManager();
    FMOD::System* system = manager != nullptr ? manager->GetFMODSystem() : nullptr;
    if (system == nullptr)
        return;
    if (m_dryGroup == nullptr)
        CheckFMODResult(system->createChannelGroup("ASrcDryGroup", &m_dryGroup));
    if (m_wetGroup == nullptr)
        CheckFMODResult(system->createChannelGroup("ASrcWetGroup", &m_wetGroup));
    // Turning m_Spatialize off takes effect here, by releasing the unit. When it is on, a unit is
    // made only if there is none and the project names a spatializer plug-in; with no plug-in
    // named, the source plays on without a warning.
    if (!m_Spatialize)
        ReleaseSpatializer();
    else if (m_SpatializerDSP == nullptr && !manager->GetSpatializerPlugin().Empty())
    {
        if (EffectRegistryEntry* definition = manager->FindSpatializerDefinition())
        {
            m_SpatializerDSP = CreatePluginEffectDSP(*definition, system, nullptr, nullptr, &m_SpatializerData);
            if (m_SpatializerDSP != nullptr)
                ApplyFilters();
            else
            {
                // The data pointer is only meaningful together with a live unit, so it must not
                // keep a value when creation fails.
                m_SpatializerData = nullptr;
                WarningStringObject("Audio source failed to initialize audio spatializer. Please check that the "
                                    "project audio settings and make sure that the selected spatializer is "
                                    "compatible with the target.",
                                    this);
            }
        }
        else
            WarningStringObject("Audio source failed to initialize audio spatializer. An audio spatializer is "
                                "specified in the audio project settings, but the associated plugin was not found or "
                                "initialized properly. Please make sure that the selected spatializer is compatible "
                                "with the target.",
                                this);
    }
    // Has to follow the creation of the groups, because routing returns early while either of them
    // is null.
    UpdateGroupRouting();
    UpdateChannels();
    if (AudioMixerGroup* output = m_OutputAudioMixerGroup.Resolve())
        if (AudioMixer* mixer = output->GetAudioMixer())
            mixer->WakeOutputChain();
}

// Takes things down from the inside out: voices first, then the filter and spatializer units
// attached to the groups, and the groups last. Nulling the pointers at the end lets
// CreateChannelGroups build new ones and turns UpdateGroupRouting and ApplyFilters into no-ops
// until then.
void AudioSource::ReleaseChannelGroups()
{
    Stop(true);
    if (GameObject* gameObject = GetGameObject())
        ReleaseAudioFiltersOfGameObject(*gameObject);
    ReleaseSpatializer();
    if (m_dryGroup != nullptr)
        CheckFMODResult(m_dryGroup->release());
    if (m_wetGroup != nullptr)
        CheckFMODResult(m_wetGroup->release());
    m_dryGroup = m_wetGroup = nullptr;
}

// Normally the signal runs from the dry group through the wet group to the target. With
// m_BypassEffects the dry group is attached straight to the target, so its sound never meets the
// filters on the wet group; the wet group stays attached to the target in both cases.
void AudioSource::UpdateGroupRouting()
{
    AudioManager* manager = GetAudioManager();
    if (manager == nullptr || m_dryGroup == nullptr || m_wetGroup == nullptr)
        return;
    FMOD::ChannelGroup* target = nullptr;
    if (AudioMixerGroup* output = m_OutputAudioMixerGroup.Resolve())
        if (AudioMixer* mixer = output->GetAudioMixer())
            target = mixer->GetGroupChannelGroup(output->m_GroupID);
    // Reached when no mixer group resolves to a channel group. Only then do the two listener flags
    // pick the target: bypassing listener effects while keeping listener volume, for example,
    // gives the NoFX_UseVolume group. A resolved mixer group overrides both flags.
    if (target == nullptr)
        target = m_BypassListenerEffects ? (m_IgnoreListenerVolume ? manager->GetChannelGroup_NoFX_IgnoreVolume()
                                                                   : manager->GetChannelGroup_NoFX_UseVolume())
                                         : (m_IgnoreListenerVolume ? manager->GetChannelGroup_FX_IgnoreVolume()
                                                                   : manager->GetChannelGroup_FX_UseVolume());
    if (target == nullptr)
        return;
    FMOD::ChannelGroup* parentGroup = nullptr;
    CheckFMODResult(m_dryGroup->getParentGroup(&parentGroup));
    FMOD::ChannelGroup* newParentGroup = target;
    // A group is moved only when its parent differs from the wanted one, so repeated calls leave a
    // correct routing alone.
    if (m_BypassEffects && parentGroup != newParentGroup)
        CheckFMODResult(newParentGroup->addGroup(m_dryGroup));
    else if (!m_BypassEffects && parentGroup != m_wetGroup)
        CheckFMODResult(m_wetGroup->addGroup(m_dryGroup));
    // Cleared so that the dry group's parent is not mistaken for the wet group's if the query
    // fails.
    parentGroup = nullptr;
    CheckFMODResult(m_wetGroup->getParentGroup(&parentGroup));
    if (parentGroup != newParentGroup)
        CheckFMODResult(newParentGroup->addGroup(m_wetGroup));
    // The filters are applied again because m_BypassEffects also decides which group carries the
    // spatializer.
    ApplyFilters();
    SetSpatializerActive(false);
}

// Appends units in component order without clearing the list, so entries the caller left in it
// also make the result true. With create false, only units that already exist are gathered.
bool AudioSource::CollectFilterDSPs(std::vector<FMOD::DSP*>& list, bool create)
{
    GameObject* gameObject = GetGameObject();
    if (gameObject == nullptr)
        return false;
    for (size_t i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Component* component = gameObject->GetComponentAtIndex(i);
        FMOD::DSP* dsp = nullptr;
        if (AudioFilter* filter = ObjectCast<AudioFilter>(component))
            dsp = create ? filter->GetDSP() : filter->GetExistingDSP();
        else if (AudioCustomFilter* custom =
                     component != nullptr ? GetCustomFilterOfComponent(*component, create) : nullptr)
            dsp = create ? custom->GetOrCreateDSP() : custom->GetDSP();
        if (dsp != nullptr)
            list.push_back(dsp);
    }
    return !list.empty();
}

// Rebuilds the chain by detaching each unit and adding it again in component order, so the order
// stays right after a component is added or removed.
void AudioSource::ApplyFilters()
{
    if (m_wetGroup == nullptr)
        return;
    std::vector<FMOD::DSP*> dsps;
    CollectFilterDSPs(dsps, true);
    for (FMOD::DSP* dsp : dsps)
    {
        // This unit is the sound source of the main voice; detaching it here would cut that voice
        // off.
        if (dsp == m_PlayingDSP)
            continue;
        CheckFMODResult(dsp->remove());
        CheckFMODResult(m_wetGroup->addDSP(dsp, 0));
    }
    // The spatializer works on the dry signal unless it comes after the
    // effects.
    if (m_SpatializerDSP != nullptr)
    {
        CheckFMODResult(m_SpatializerDSP->remove());
        // Under m_BypassEffects the dry signal does not pass through the wet group, so a
        // spatializer placed there would receive nothing. The post-effects setting therefore
        // counts only while effects are on.
        if (m_BypassEffects || !m_SpatializePostEffects)
            CheckFMODResultAs(m_dryGroup->addDSP(m_SpatializerDSP, nullptr),
                              "m_dryGroup->addDSP (m_SpatializerDSP, NULL)");
        else
            CheckFMODResultAs(m_wetGroup->addDSP(m_SpatializerDSP, nullptr),
                              "m_wetGroup->addDSP (m_SpatializerDSP, NULL)");
    }
}

void AudioSource::ReleaseSpatializer()
{
    // The data belongs to the unit's effect state, so the pointer is dropped before the unit is
    // released.
    m_SpatializerData = nullptr;
    if (m_SpatializerDSP != nullptr)
        CheckFMODResult(m_SpatializerDSP->release());
    m_SpatializerDSP = nullptr;
}

// Switches the game object's AudioFilter units as well as the spatializer. When the manager
// virtualizes effects, they run only while the source is not virtual, whatever force says.
// Otherwise an unforced call changes nothing and a forced one switches them on.
void AudioSource::SetSpatializerActive(bool force)
{
    AudioManager* manager = GetAudioManager();
    bool active = true;
    if (manager == nullptr || !manager->GetVirtualizeEffects())
    {
        if (!force)
            return;
    }
    else
        active = !IsVirtual();
    if (m_SpatializerDSP != nullptr)
        CheckFMODResultAs(m_SpatializerDSP->setActive(active), "m_SpatializerDSP->setActive (active)");
    // Bypassing effects turns these filters off but not the spatializer: an audible source with
    // m_BypassEffects set keeps its spatializer active and its filters inactive. Custom filters
    // are not touched here.
    if (GameObject* gameObject = GetGameObject())
        for (size_t i = 0; i < gameObject->GetComponentCount(); ++i)
            if (AudioFilter* filter = ObjectCast<AudioFilter>(gameObject->GetComponentAtIndex(i)))
                if (FMOD::DSP* dsp = filter->GetDSP())
                    CheckFMODResult(dsp->setActive(active && !m_BypassEffects));
}

// Per-voice update.

#define SORVI_ROUTING_SETTER(name, field)                                                                              \
    void AudioSource::name(bool value)                                                                                 \
    {                                                                                                                  \
        if (field == value)                                                                                            \
            return;                                                                                                    \
        field = value;                                                                                                 \
        UpdateGroupRouting();                                                                                          \
    }
// Setting the value a field already has returns early, which spares a rebuild of the routing and
// the filter chain.
SORVI_ROUTING_SETTER(SetIgnoreListenerVolume, m_IgnoreListenerVolume)
SORVI_ROUTING_SETTER(SetBypassEffects, m_BypassEffects)
SORVI_ROUTING_SETTER(SetBypassListenerEffects, m_BypassListenerEffects)
SORVI_ROUTING_SETTER(SetBypassReverbZones, m_BypassReverbZones)
#undef SORVI_ROUTING_SETTER

void AudioSource::SetOutputAudioMixerGroup(AudioMixerGroup* group)
{
    // Groups are compared by instance ID, so the stored reference need not be resolved. ID 0
    // stands for no group, and UpdateGroupRouting then falls back to the manager's groups.
    const int32_t id = group != nullptr ? group->GetInstanceID() : 0;
    if (m_OutputAudioMixerGroup.GetInstanceID() == id)
        return;
    m_OutputAudioMixerGroup.SetInstanceID(id);
    UpdateGroupRouting();
}
