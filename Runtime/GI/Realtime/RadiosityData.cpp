/*
 * Creates, fills and frees the solver buffers of one GI system. The precomputed blocks have to be
 * in place first: CreateRuntimeBuffers sizes everything else from them, and
 * SetMaterialEmissiveFast calls it on demand before it pushes a colour through the dynamic
 * material workspace into the emissive buffer. Memory comes from the Geo allocator and has to go
 * back to it. Pointers are nulled on release because null is how the other functions recognise a
 * missing buffer.
 */
#include "Runtime/GI/Realtime/RadiosityData.h"

#include <cstring>

#include "Runtime/GI/RadiosityKit/GeoAllocator.h"
#include "Runtime/Rendering/Image/ColorSpaceConversion.h"

namespace
{
// Takes the pointer by reference, so the caller's own field becomes null and not a copy of it.
template <typename T> void FreeKit(T*& pointer, const char* name)
{
    Geo::GeoFree(pointer, name);
    pointer = nullptr;
}

void* AllocKit(size_t size, const char* name)
{
    // Size zero gives null without asking the allocator, so an empty buffer looks the same to
    // callers as a failed one.
    return size ? Geo::GeoAlloc(size, 16, name) : nullptr;
}

const uint8_t kAllOnes[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                              0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
} // namespace

bool RadiosityData::GetTextureSize(int32_t& width, int32_t& height) const
{
    return systemCore && Enlighten::GetTextureSize(systemCore, 1, width, height);
}

bool RadiosityData::CreateRuntimeBuffers()
{
    if (!systemCore || !materialData || !inputWorkspace)
        return false;
    // Workspaces that already exist are kept, so a call after a partial failure fills only the
    // gaps.
    if (!dynamicMaterialWorkspace)
        dynamicMaterialWorkspace = Enlighten::CreateDynamicMaterialWorkspace(
            materialData,
            AllocKit(Enlighten::CalcDynamicMaterialWorkspaceSize(materialData), "dynamicMaterialWorkspaceSize 16"));
    if (!albedoBuffer)
        albedoBuffer = Enlighten::CreateAlbedoBuffer(
            inputWorkspace, AllocKit(Enlighten::CalcAlbedoBufferSize(inputWorkspace), "albedoBuffersSize 16"));
    if (!emissiveBuffer)
        emissiveBuffer = Enlighten::CreateEmissiveBuffer(
            inputWorkspace, AllocKit(Enlighten::CalcEmissiveBufferSize(inputWorkspace), "emissiveBuffersSize 16"));
    int32_t width = 0, height = 0;
    GetTextureSize(width, height);
    // Unlike the workspaces, both textures are dropped and remade on every call that gets this
    // far, so their earlier texels are lost.
    FreeKit(albedoTextureData, "albedoTextureData");
    FreeKit(emissiveTextureData, "emissiveTextureData");
    // Four bytes per texel: 64 by 32 gives 8192. If either side is 0, AllocKit answers null and
    // the function ends with false.
    size_t bytes = size_t(width) * size_t(height) * 4;
    albedoTextureData = static_cast<uint8_t*>(AllocKit(bytes, "width*height*4 16"));
    emissiveTextureData = static_cast<uint8_t*>(AllocKit(bytes, "width*height*4 16"));
    if (albedoTextureData)
        std::memset(albedoTextureData, 0, bytes);
    if (emissiveTextureData)
        std::memset(emissiveTextureData, 0, bytes);
    return dynamicMaterialWorkspace && albedoBuffer && emissiveBuffer && albedoTextureData && emissiveTextureData;
}

void RadiosityData::FreeRuntimeBuffers()
{
    FreeKit(dynamicMaterialWorkspace, "dynamicMaterialWorkspace");
    FreeKit(albedoBuffer, "albedoBuffer");
    FreeKit(emissiveBuffer, "emissiveBuffer");
    FreeKit(albedoTextureData, "albedoTextureData");
    FreeKit(emissiveTextureData, "emissiveTextureData");
}

void RadiosityData::Destroy()
{
    Enlighten::FreeInputWorkspace(inputWorkspace);
    DestroyGIVisibilityData(visibilityData);
    Enlighten::FreeRadSystemCore(systemCore);
    Enlighten::FreeClusterAlbedoWorkspaceMaterialData(materialData);
    if (rgbxTexture)
        rgbxTexture->Release();
    DestroyGIClusterMap(clusterMap);
    inputWorkspace = nullptr;
    visibilityData = nullptr;
    systemCore = nullptr;
    materialData = nullptr;
    rgbxTexture = nullptr;
    clusterMap = nullptr;
    FreeRuntimeBuffers();
}

bool SetMaterialEmissiveFast(const uint8_t materialGuid[16], RadiosityData* data, const float gammaColour[4])
{
    if (!data)
        return false;
    // The result is ignored because the check below decides. Missing albedo data alone neither
    // triggers this call nor stops the update.
    if (!data->dynamicMaterialWorkspace || !data->emissiveTextureData || !data->emissiveBuffer)
        data->CreateRuntimeBuffers();
    if (!data->materialData || !data->dynamicMaterialWorkspace || !data->emissiveTextureData || !data->emissiveBuffer)
        return false;
    // Only the three colour channels are converted; the fourth passes through unchanged.
    float linear[4] = {GammaToLinearSpace(gammaColour[0]), GammaToLinearSpace(gammaColour[1]),
                       GammaToLinearSpace(gammaColour[2]), gammaColour[3]};
    // Scratch memory shared by the two material calls. It is freed before their results are
    // tested, so a failure cannot leak it.
    void* lookup = AllocKit(Enlighten::CalcMaterialGuidsLookupWorkspaceSize(data->materialData),
                            "Enlighten::CalcMaterialGuidsLookupWorkspaceSize (radData->materialData) 16");
    bool dynamic = Enlighten::InitialiseMaterialEmissiveAsDynamic(data->dynamicMaterialWorkspace, data->materialData,
                                                                  materialGuid, kAllOnes, kAllOnes, lookup);
    bool coloured = Enlighten::SetMaterialEmissiveColour(data->dynamicMaterialWorkspace, data->materialData,
                                                         materialGuid, kAllOnes, kAllOnes, linear, lookup);
    Geo::GeoFree(lookup, "emissiveWorkspaceMemory");
    int32_t width = 0, height = 0;
    if (!dynamic || !coloured || !data->GetTextureSize(width, height))
        return false;
    const GIClusterMap* map = data->clusterMap;
    // Without a usable map the texture keeps its default cluster fields, and the emissive buffer
    // is still filled.
    const bool mapFits = map && map->entries && map->width > 0 && map->height > 0;
    Enlighten::InputTexture texture{data->emissiveTextureData, width, height, width * 4};
    if (mapFits)
        texture.clusterMap = map->entries, texture.clusterMapWidth = map->width, texture.clusterMapHeight = map->height;
    return Enlighten::InitialiseEmissiveBufferFromTexture(data->dynamicMaterialWorkspace, data->materialData, texture,
                                                          97.0f, 1, data->emissiveBuffer);
}
