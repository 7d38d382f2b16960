// Helpers of the audio tests.
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Foundation/Files/ApplicationFolders.h"

// The data folder the application folders report.
class FixedDataFolder final : public ApplicationFolderInterface
{
public:
    explicit FixedDataFolder(std::string path) : m_Path(std::move(path)) {}
    String GetDataFolderPath() override { return String(m_Path.c_str()); }

private:
    std::string m_Path;

public:
    // The rest answers as while nothing is installed.
    bool GetCompanyAndProductName(String&, String&) override { return false; }
    bool IsLowIntegrityProcess() override { return false; }
    String GetLocalLowFolder() override { return ApplicationFolderSeam().GetNullImplementation().GetLocalLowFolder(); }
    String GetTempFolder() override { return ApplicationFolderSeam().GetNullImplementation().GetTempFolder(); }
};

class AudioManager;
class Object;
namespace FMOD
{
class System;
class ChannelGroup;
class Sound;
} // namespace FMOD

// Plays a looping stereo sound of one steady 16-bit value at 48 kHz into the
// group; the sound (null when the kit refused it) belongs to the caller.
FMOD::Sound* PlaySteadyValue(FMOD::System* system, FMOD::ChannelGroup* group, int16_t value);

// Puts a new audio manager into slot 3, started on the kit's non-real-time
// silent output (each kit update mixes one 1024-frame block at 48 kHz);
// *previous receives the slot's manager before it. Null when the kit did not
// start (the manager is then already gone again).
AudioManager* StartOfflineAudioManager(Object** previous);
// Destroys the manager and puts the previous one back.
void StopOfflineAudioManager(AudioManager* manager, Object* previous);
