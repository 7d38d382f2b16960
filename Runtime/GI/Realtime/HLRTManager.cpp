/*
 * Holds the realtime GI output formats and creates the solver's systems, updaters and textures in
 * the kit's own memory. The format table is shared state: ChooseGIOutputFormat sets it from the
 * device, and the format queries read it, so the choice must come before anything that depends on
 * them. Systems made by the manager pass word of newly written outputs to their atlas.
 */
#include "Runtime/GI/Realtime/HLRTManager.h"

#include <cstring>

#include "Runtime/GfxDevice/Types/GraphicsCaps.h"

namespace
{
constexpr int32_t kFormatRGB9e5 = 22, kFormatRGBA32 = 4;
// Until ChooseGIOutputFormat runs, the first entry reports RGB9e5 whatever the device supports.
int32_t s_GIOutputFormats[3] = {kFormatRGB9e5, kFormatRGBA32, kFormatRGBA32};
} // namespace

AtlasedSystem::~AtlasedSystem()
{
    if (atlas)
    {
        // Gives back two references; the atlas is not deleted here, even if the count reaches
        // zero.
        atlas->referenceCount.fetch_sub(1);
        atlas->referenceCount.fetch_sub(1);
    }
}

void AtlasedSystem::UpdateOutput()
{
    // The base call must run first, as the mask read below tells which outputs were written. Mask
    // 2 marks only output 1; the flags are set here and not cleared.
    Enlighten::CpuSystem::UpdateOutput();
    if (!atlas)
        return;
    for (int output = 0; output < 2; ++output)
        if (GetWrittenOutputs() & (1u << output))
        {
            atlas->written[output] = 1;
            atlas->result[output] = 1;
        }
}

SorviGPUTextureUpdater* SorviGPUTextureUpdater::Create(int32_t formatCode, int32_t rowBytes, int32_t width,
                                                       int32_t height, void* destination, int32_t colourSpace,
                                                       int32_t outputIndex)
{
    return Geo::GeoNew<SorviGPUTextureUpdater>("SorviGPUTextureUpdater", formatCode, rowBytes, width, height,
                                               destination, colourSpace, outputIndex);
}

void SorviGPUTextureUpdater::Release()
{
    Geo::GeoDelete(this, "SorviGPUTextureUpdater this");
}

SorviGPUTexture* SorviGPUTexture::Create(SorviGPUTextureUpdater* updater)
{
    return Geo::GeoNew<SorviGPUTexture>("SorviGPUTexture", updater);
}

void SorviGPUTexture::Release()
{
    // The texture owns its updater and releases it first; a null updater is accepted.
    if (m_Updater)
        m_Updater->Release();
    m_Updater = nullptr;
    Geo::GeoDelete(this, "SorviGPUTexture this");
}

int32_t GetGIUpdaterFormatCode(int output)
{
    // Only output 0 can be RGB9E5; the others stay RGBM on every device.
    return output == 0 && IsGIOutputRGB9e5() ? Enlighten::kOutputRGB9E5 : Enlighten::kOutputRGBM;
}

int32_t GetGISolutionSpaceFormatCode()
{
    return IsGIOutputRGB9e5() ? Enlighten::kSolutionSpaceRGB9E5 : Enlighten::kSolutionSpaceRGBM;
}

HLRTManager* HLRTManager::Create(const Enlighten::UpdateManagerProperties& properties, Enlighten::IThreadGroup* threads)
{
    // Construction is skipped when allocation fails, so callers can get null. Memory from GeoAlloc
    // must go back through Release, not delete.
    void* memory = Geo::GeoAlloc(sizeof(HLRTManager), 8, "HLRTManager (properties)");
    return memory ? new (memory) HLRTManager(properties, threads) : nullptr;
}

void HLRTManager::Release()
{
    this->~HLRTManager();
    Geo::GeoFree(this, "HLRTManager this");
}

Enlighten::CpuSystem* HLRTManager::CreateSystem(const Enlighten::InputWorkspace* workspace,
                                                const Enlighten::RadSystemCore* core,
                                                const Enlighten::ClusterAlbedoWorkspaceMaterialData* materials)
{
    return Geo::GeoNew<AtlasedSystem>("AtlasedSystem", workspace, core, materials);
}

int32_t GetGIOutputFormat(int output)
{
    return output >= 0 && output < 3 ? s_GIOutputFormats[output] : kFormatRGBA32;
}

void ChooseGIOutputFormat()
{
    // CreateGITexture tests the same capability for irradiance textures; the two tests must agree,
    // or the solver's output would not match the texture's format.
    bool rgb9e5 =
        kFormatRGB9e5 < kGraphicsCapsTextureFormatCount && GetGraphicsCaps().supportsTextureFormat[kFormatRGB9e5];
    s_GIOutputFormats[0] = rgb9e5 ? kFormatRGB9e5 : kFormatRGBA32;
}

bool IsGIOutputRGB9e5()
{
    return s_GIOutputFormats[0] == kFormatRGB9e5;
}
