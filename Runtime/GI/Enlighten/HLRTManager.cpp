/*
 * Lets solver systems copy their packed results into an atlas they share, and keeps the texture
 * format chosen for each output. The manager's CreateSystem supplies these systems; their
 * UpdateOutput runs the kit's step first, then copies rows and sets the atlas flags. The
 * irradiance format reflects the device only after ChooseGIOutputFormat has run, as the table
 * starts at RGB9e5.
 */
#include "Runtime/GI/Enlighten/HLRTManager.h"

#include <cstring>

#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
constexpr int32_t kFormatRGB9e5 = 22, kFormatRGBA32 = 4;
int32_t s_GIOutputFormats[3] = {kFormatRGB9e5, kFormatRGBA32, kFormatRGBA32};
} // namespace

AtlasedSystem::~AtlasedSystem()
{
    if (atlas)
    {
        // One reference for each of the two outputs; the record itself is not deleted here.
        atlas->referenceCount.fetch_sub(1);
        atlas->referenceCount.fetch_sub(1);
    }
}

void AtlasedSystem::UpdateOutput()
{
    if (!IsValid())
        return;
    Enlighten::CpuSystem::UpdateOutput();
    if (!atlas)
        return;
    const uint32_t* outputs[2] = {GetPackedIrradiance(), GetDirectionality()};
    const int32_t width = GetOutputWidth(), height = GetOutputHeight();
    for (int output = 0; output < 2; ++output)
    {
        if (!destinations[output] || !outputs[output])
            continue;
        // rowBytes counts bytes while the source advances in 32-bit pixels: with width 3, a row
        // copies 12 bytes and the source moves 3 elements.
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(destinations[output] + size_t(rowBytes[output]) * y, outputs[output] + size_t(width) * y,
                        4 * size_t(width));
        atlas->written[output] = 1;
        atlas->result[output] = 1;
    }
}

HLRTManager* HLRTManager::Create(const Enlighten::UpdateManagerProperties& properties, Enlighten::IThreadGroup* threads)
{
    void* memory = Geo::GeoAlloc(sizeof(HLRTManager), 8, "HLRTManager (properties)");
    return memory ? new (memory) HLRTManager(properties, threads) : nullptr;
}

void HLRTManager::Release()
{
    // Create used placement new on GeoAlloc memory, so destruction and freeing are separate steps,
    // and the object must not be touched afterwards.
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
    bool rgb9e5 =
        kFormatRGB9e5 < kGraphicsCapsTextureFormatCount && GetGraphicsCaps().supportsTextureFormat[kFormatRGB9e5];
    s_GIOutputFormats[0] = rgb9e5 ? kFormatRGB9e5 : kFormatRGBA32;
}

bool IsGIOutputRGB9e5()
{
    return s_GIOutputFormats[0] == kFormatRGB9e5;
}
