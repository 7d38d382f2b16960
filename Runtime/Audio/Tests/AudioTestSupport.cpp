#include "Runtime/Audio/Tests/AudioTestSupport.h"

#include "Runtime/Audio/AudioManager.h"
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
