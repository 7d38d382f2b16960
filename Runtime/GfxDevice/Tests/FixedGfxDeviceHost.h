#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"

// A device host of fixed answers, installed for the object's lifetime. Without
// a build list of APIs the build settings count as absent.
class FixedGfxDeviceHost final : public GfxDeviceHostInterface
{
public:
    FixedGfxDeviceHost() = default;
    // One processor, a non-interactive run and a build of these APIs.
    explicit FixedGfxDeviceHost(std::vector<int32_t> apis) : hasBuildApis(true), buildApis(std::move(apis)) {}

    int GetProcessorCount() override { return processorCount; }
    bool IsInteractiveRun() override { return interactive; }
    bool GetGraphicsApis(const int32_t** list, size_t* count) override
    {
        if (!hasBuildApis)
            return false;
        *list = buildApis.data();
        *count = buildApis.size();
        return true;
    }
    bool GetGraphicsJobs() override { return graphicsJobs; }
    void EnableGraphicsJobs() override {}

    int processorCount = 1;
    bool interactive = false;
    bool hasBuildApis = false;
    std::vector<int32_t> buildApis;
    bool graphicsJobs = false;

private:
    ScopedSeamInstall<GfxDeviceHostInterface> m_Install{GfxDeviceHostSeam(), this};
};
