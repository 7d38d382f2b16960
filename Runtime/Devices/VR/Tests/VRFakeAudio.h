#pragma once

#include <string>
#include <vector>

#include "Runtime/Foundation/Utilities/ModuleInterfaces.h"

// The audio system's device choices, each written down as its 16 bytes
// ("default" for none).
class FakeVRAudio final : public AudioInterface
{
public:
    static std::string Name(const uint8_t* id) { return id != nullptr ? std::string(id, id + 16) : "default"; }

    bool SelectOutputDevice(const uint8_t* guid) override
    {
        outputs.push_back(Name(guid));
        return acceptOutput;
    }
    void SetPreferredRecordDevice(const uint8_t* guid) override { inputs.push_back(Name(guid)); }
    bool IsAudioDisabled() override { return disabled; }

    std::vector<std::string> outputs, inputs;
    bool acceptOutput = true;
    bool disabled = false;
};
