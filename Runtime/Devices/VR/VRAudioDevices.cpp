// The headset's own audio output and microphone, handed to the audio system
// when the device starts, whenever the device names others and after the
// audio system re-initialised its output.
#include <cstring>

#include "Runtime/Devices/VR/VRDevice.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"

namespace
{
constexpr size_t kAudioIdBytes = 16;

void StoreAudioId(uint8_t (&stored)[kAudioIdBytes], const void* id)
{
    if (id != nullptr)
        std::memcpy(stored, id, kAudioIdBytes);
    else
        std::memset(stored, 0, kAudioIdBytes);
}

// A named id that is not the one stored.
bool NamesAnother(const void* id, const uint8_t (&stored)[kAudioIdBytes])
{
    return id != nullptr && std::memcmp(id, stored, kAudioIdBytes) != 0;
}
} // namespace

void VRActiveDevice::ApplyAudioDevices()
{
    AudioInterface* audio = GetAudioInterface();
    if (audio == nullptr || audio->IsAudioDisabled())
        return;
    if (m_Descriptor->GetAudioOutputId != nullptr)
    {
        const void* output = m_Descriptor->GetAudioOutputId();
        if (audio->SelectOutputDevice(static_cast<const uint8_t*>(output)))
            StoreAudioId(m_AudioOutputId, output);
        else
            WarningString("VR: Error setting active audio output driver.  Falling back to default.");
    }
    if (m_Descriptor->GetAudioInputId != nullptr)
    {
        const void* input = m_Descriptor->GetAudioInputId();
        audio->SetPreferredRecordDevice(static_cast<const uint8_t*>(input));
        StoreAudioId(m_AudioInputId, input);
    }
}

bool VRActiveDevice::AudioDevicesChanged()
{
    if (m_Descriptor->GetAudioOutputId == nullptr || m_Descriptor->GetAudioInputId == nullptr)
        return false;
    return NamesAnother(m_Descriptor->GetAudioOutputId(), m_AudioOutputId) ||
           NamesAnother(m_Descriptor->GetAudioInputId(), m_AudioInputId);
}
