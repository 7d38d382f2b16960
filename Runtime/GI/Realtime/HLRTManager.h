#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/GI/RadiosityKit/UpdateManager.h"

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

    // Writes both outputs through the solution space into the atlas and
    // marks what it wrote.
    void UpdateOutput() override;

    GIAtlasRecord* atlas = nullptr;
};

// The texture updater of one output of one system: it hands the solver
// the system's first pixel in the atlas texture and writes nothing itself.
class SorviGPUTextureUpdater final : public Enlighten::IGpuTextureUpdater
{
public:
    SorviGPUTextureUpdater(int32_t formatCode, int32_t rowBytes, int32_t width, int32_t height, void* destination,
                           int32_t colourSpace, int32_t outputIndex)
        : m_FormatCode(formatCode), m_RowBytes(rowBytes), m_Width(width), m_Height(height), m_Destination(destination),
          m_ColourSpace(colourSpace), m_OutputIndex(outputIndex)
    {
    }
    static SorviGPUTextureUpdater* Create(int32_t formatCode, int32_t rowBytes, int32_t width, int32_t height,
                                          void* destination, int32_t colourSpace, int32_t outputIndex);
    void Release() override;
    void* GetTextureData(int32_t) override { return m_Destination; }
    int32_t GetRowBytes() const override { return m_RowBytes; }
    int32_t GetFaceCount() const override { return 0; }
    int32_t GetSliceCount() const override { return 1; }
    void BeginUpdate() override {}
    void EndUpdate() override {}
    void Commit() override {}
    void Discard() override {}
    bool HasFormat(int32_t formatCode) const override { return formatCode == m_FormatCode; }

private:
    int32_t m_FormatCode, m_RowBytes, m_Width, m_Height;
    void* m_Destination;
    int32_t m_ColourSpace, m_OutputIndex;
};

// The kit's GPU texture around one updater (released with it).
class SorviGPUTexture final : public Enlighten::IGpuTexture
{
public:
    explicit SorviGPUTexture(SorviGPUTextureUpdater* updater) : m_Updater(updater) {}
    static SorviGPUTexture* Create(SorviGPUTextureUpdater* updater);
    void Release() override;
    Enlighten::IGpuTextureUpdater* GetUpdater() override { return m_Updater; }

private:
    SorviGPUTextureUpdater* m_Updater;
};

// The updater format code of an output (11 RGB9e5 or 3 RGBM irradiance, 3
// directionality) and the solution-space format code (5 or 6), by the GI
// output format.
int32_t GetGIUpdaterFormatCode(int output);
int32_t GetGISolutionSpaceFormatCode();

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
