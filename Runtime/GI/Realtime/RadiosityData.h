#pragma once

#include <cstdint>

#include "Runtime/GI/Realtime/GIDataFiles.h"

// One loaded GI system: its precomputed blocks and the runtime buffers that
// feed albedo and emission to the solver. Every pointer is null when absent.
struct RadiosityData
{
    Enlighten::InputWorkspace* inputWorkspace = nullptr;
    GIVisibilityData* visibilityData = nullptr;
    Enlighten::RadSystemCore* systemCore = nullptr;
    Enlighten::ClusterAlbedoWorkspaceMaterialData* materialData = nullptr;
    Geo::GeoRGBXTexture* rgbxTexture = nullptr;
    GIClusterMap* clusterMap = nullptr;
    uint8_t* albedoTextureData = nullptr;
    uint8_t* emissiveTextureData = nullptr;
    Enlighten::DynamicMaterialWorkspace* dynamicMaterialWorkspace = nullptr;
    Enlighten::AlbedoBuffer* albedoBuffer = nullptr;
    Enlighten::EmissiveBuffer* emissiveBuffer = nullptr;

    // Needs the system core, the material data and the input workspace.
    bool CreateRuntimeBuffers();
    bool GetTextureSize(int32_t& width, int32_t& height) const;
    void FreeRuntimeBuffers();
    // Frees the precomputed blocks, then the runtime buffers.
    void Destroy();
};

// Sets the emissive colour (gamma space) of one material without rendering:
// the dynamic material and the emissive buffer take it.
bool SetMaterialEmissiveFast(const uint8_t materialGuid[16], RadiosityData* data, const float gammaColour[4]);
