#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/GI/Enlighten/Kit/UpdateManager.h"

class Texture2D;

// One realtime lightmap atlas shared by the systems that write into it.
struct GIAtlasRecord
{
    // Instance ids of irradiance, directionality and the third output: the
    // textures are engine objects that the scene's teardown may destroy first.
    int32_t textureIds[3] = {0, 0, 0};
    uint8_t written[3] = {0, 0, 0};         // the solver wrote it since the last upload
    uint8_t result[3] = {0, 0, 0};          // the solver wrote it at least once
    std::atomic<int32_t> referenceCount{0}; // one per output of every system writing here
    std::atomic<int32_t> initLock{0};
};

// Texture 0 to 2 of an atlas, resolved (null when gone).
Texture2D* ResolveAtlasTexture(const GIAtlasRecord& record, int index);

// A solver system whose output goes into a shared atlas.
class AtlasedSystem : public Enlighten::CpuSystem
{
public:
    AtlasedSystem(const Enlighten::InputWorkspace* workspace, const Enlighten::RadSystemCore* core,
                  const Enlighten::ClusterAlbedoWorkspaceMaterialData* materials)
        : Enlighten::CpuSystem(workspace, core, materials, 0)
    {
    }
    ~AtlasedSystem() override;

    // Copies both packed outputs to their atlas destinations and marks them
    // written.
    void UpdateOutput() override;

    GIAtlasRecord* atlas = nullptr;
    // Where each output's first row goes in its atlas texture (null without an
    // atlas) and the atlas row length in bytes.
    uint8_t* destinations[2] = {nullptr, nullptr};
    int32_t rowBytes[2] = {0, 0};
};

// The kit's update manager making atlased systems.
class HLRTManager : public Enlighten::MultithreadCpuUpdateManager
{
public:
    using Enlighten::MultithreadCpuUpdateManager::MultithreadCpuUpdateManager;
    static HLRTManager* Create(const Enlighten::UpdateManagerProperties& properties, Enlighten::IThreadGroup* threads);

    void Release() override;
    Enlighten::CpuSystem* CreateSystem(const Enlighten::InputWorkspace* workspace, const Enlighten::RadSystemCore* core,
                                       const Enlighten::ClusterAlbedoWorkspaceMaterialData* materials) override;
};

// The texture formats of the solver outputs: irradiance (22 = RGB9e5 or
// 4 = RGBA32), directionality (4), third output (4).
int32_t GetGIOutputFormat(int output);
// Irradiance in RGB9e5 when the device supports texture format 22.
void ChooseGIOutputFormat();
bool IsGIOutputRGB9e5();
