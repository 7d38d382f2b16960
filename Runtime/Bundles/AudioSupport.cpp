/*
 * Looks the audio module up anew on each call and keeps no state.
 */
#include "Runtime/Bundles/AudioSupport.h"

#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"

bool IsAudioSupported()
{
    AudioInterface* audio = GetAudioInterface();
    return audio != nullptr && audio->GetOutputDriverCount() != 0;
}
