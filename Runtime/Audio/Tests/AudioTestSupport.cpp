/*
 * Starts and stops an audio manager on FMOD's silent non-real-time output, and plays a constant
 * level into a channel group for tests to measure. Each start needs its stop: the stop takes back
 * the manager that held the slot before, and resets the static output override, which would
 * otherwise outlast the test. A failed start runs that same stop.
 */
#include "Runtime/Audio/Tests/AudioTestSupport.h"

#include <vector>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/Kit/Tests/KitTestSupport.h"
#include "Runtime/Objects/GlobalManagers.h"

AudioManager* StartOfflineAudioManager(Object** previous)
{
    AudioManager::SetOutputTypeOverride(FMOD::OUTPUTTYPE_NOSOUND_NRT);
    *previous = GlobalManagerSlots::GetManager(kAudioManagerSlot);
    AudioManager* manager = Object::Produce<AudioManager>();
    GlobalManagerSlots::SetManager(kAudioManagerSlot, manager);
    manager->SetDSPBufferSize(1024);
    manager->AwakeFromLoad();
    if (manager->GetFMODSystem() != nullptr)
        return manager;
    StopOfflineAudioManager(manager, *previous);
    return nullptr;
}

void StopOfflineAudioManager(AudioManager* manager, Object* previous)
{
    GlobalManagerSlots::SetManager(kAudioManagerSlot, previous);
    DestroyObjectInstance(manager);
    AudioManager::SetOutputTypeOverride(FMOD::OUTPUTTYPE_AUTODETECT);
}

FMOD::Sound* PlaySteadyValue(FMOD::System* system, FMOD::ChannelGroup* group, int16_t value)
{
    const std::vector<uint8_t> wav = KitTest::Pcm16Wav(std::vector<int16_t>(8192 * 2, value), 2, 48000);
    FMOD::CREATESOUNDEXINFO ex{};
    ex.cbsize = sizeof(ex);
    ex.length = wav.size();
    FMOD::Sound* sound = nullptr;
    // OPENMEMORY makes FMOD copy the bytes, so the vector may go when the function returns.
    if (system->createSound(reinterpret_cast<const char*>(wav.data()),
                            FMOD::OPENMEMORY | FMOD::CREATESAMPLE | FMOD::LOOP_NORMAL, &ex, &sound) != FMOD::OK)
        return nullptr;
    FMOD::Channel channel;
    // Starts paused, so that nothing is mixed before the channel is in its group.
    if (system->playSound(FMOD::CHANNEL_FREE, sound, true, &channel) == FMOD::OK)
    {
        channel.setChannelGroup(group);
        channel.setPaused(false);
    }
    return sound;
}
