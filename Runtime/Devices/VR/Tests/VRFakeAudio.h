/*
 * Stands in for the audio system and records which output and recording devices were chosen, in
 * call order, so a test can compare the lists. Two switches set its answers: whether an output
 * device is accepted and whether audio counts as disabled.
 */
#pragma once

#include <string>
#include <vector>

#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"

// The audio system's device choices, each written down as its 16 bytes
// ("default" for none).
class FakeVRAudio final : public AudioInterface
{
public:
    // The id has no terminator, so exactly 16 bytes are copied by range and zero bytes stay in the
    // string. "default" has 7 characters and cannot be mistaken for a real id.
    static std::string Name(const uint8_t* id) { return id != nullptr ? std::string(id, id + 16) : "default"; }

    bool SelectOutputDevice(const uint8_t* guid) override
    {
        // Recorded before answering, so a refused choice shows up in outputs too.
        outputs.push_back(Name(guid));
        return acceptOutput;
    }
    void SetPreferredRecordDevice(const uint8_t* guid) override { inputs.push_back(Name(guid)); }
    bool IsAudioDisabled() override { return disabled; }
    // The rest answers as no audio system does.
    void SetPause(bool) override {}
    void SetApplicationPause(bool) override {}
    void FixedUpdate() override {}
    void Update() override {}
    void MovieUpdate() override {}
    void MovieLateUpdate() override {}
    void* CreateMovieAudio(void*) override { return nullptr; }
    void MovieAudioPause(void*, bool) override {}
    void MovieAudioStop(void*) override {}
    void* CreateMovieAudioObject(void*) override { return nullptr; }
    void* CreateAudioClipFromData(void*) override { return nullptr; }
    bool IsSupportedStreamExtension(const char*) override { return false; }
    void* GetOrCreateCustomFilterDSP(void*) override { return nullptr; }
    void* CreateCustomFilter(void*) override { return nullptr; }
    void DestroyCustomFilter(void*) override {}
    void* GetCustomFilterDSP(void*) override { return nullptr; }
    void SetDSPBypass(void*, bool) override {}
    void AwakeFromLoad() override {}
    int GetOutputDriverCount() override { return 0; }

    std::vector<std::string> outputs, inputs;
    bool acceptOutput = true;
    bool disabled = false;
};
