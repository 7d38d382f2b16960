#pragma once

#include <cstdint>

class TypeRegistry;

// The audio module's interface table, read by other areas through
// GetAudioInterface (its operations in slot order). Operations whose
// subsystems are not in this player answer their neutral value.
class AudioInterface
{
public:
    virtual ~AudioInterface() = default;
    virtual void SetPause(bool pause);            // 0
    virtual void SetApplicationPause(bool pause); // 1
    virtual void FixedUpdate();                   // 2: listeners, then sources
    virtual void Update();                        // 3: the manager, then the sound manager
    virtual void MovieUpdate() {}                 // 4 to 8: movie playback hooks
    virtual void MovieLateUpdate() {}             //
    virtual void* CreateMovieAudio(void*) { return nullptr; }
    virtual void MovieAudioPause(void*, bool) {}                        //
    virtual void MovieAudioStop(void*) {}                               //
    virtual void* CreateMovieAudioObject(void*) { return nullptr; }     // 9
    virtual void* CreateAudioClipFromData(void*) { return nullptr; }    // 10
    virtual bool IsSupportedStreamExtension(const char* fileName);      // 11
    virtual void* GetOrCreateCustomFilterDSP(void*) { return nullptr; } // 12
    virtual void* CreateCustomFilter(void*) { return nullptr; }         // 13
    virtual void DestroyCustomFilter(void*) {}                          // 14
    virtual void* GetCustomFilterDSP(void*) { return nullptr; }         // 15
    virtual void SetDSPBypass(void* dsp, bool bypass);                  // 16: a kit DSP unit
    virtual void AwakeFromLoad();                                       // 17
    virtual void SelectOutputDevice(const uint8_t* guid);               // 18: 16 bytes, or null
    virtual void SetPreferredRecordDevice(const uint8_t* guid);         // 19: 16 bytes, or null
    virtual int GetOutputDriverCount();                                 // 20
    virtual bool IsAudioDisabled();                                     // 21
};

// The player-loop phases the module fills: the fixed-step audio phase (after
// the playables' fixed phase, before script FixedUpdate), the audio update
// and the late (movie) audio phase.
constexpr int kAudioFixedUpdatePhase = 35;
constexpr int kAudioUpdatePhase = 74;
constexpr int kAudioLateUpdatePhase = 72;

// Registers the audio classes and the module callbacks.
void RegisterAudioModule(TypeRegistry& registry);
// The module's initialise and clean-up callbacks: the interface table and
// the three phases.
void InstallAudioModule();
void RemoveAudioModule();
