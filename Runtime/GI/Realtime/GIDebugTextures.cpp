// The manager's debug views of one system: its inputs, its irradiance in the
// atlas and the input lighting at its sample points, as new textures.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/GI/Realtime/EnlightenRuntimeManager.h"
#include "Runtime/GI/Realtime/GITextures.h"
#include "Runtime/GI/Realtime/HLRTManager.h"
#include "Runtime/GI/Realtime/RadiosityData.h"
#include "Runtime/Rendering/Lighting/LightmapSettings.h"
#include "Runtime/Rendering/Textures/Texture2D.h"

// A field change that alters the record's 44 bytes stops the build here, before code that relies
// on that stride can misread the records.
static_assert(sizeof(EnlightenRuntimeManager::InputLightingRecord) == 44);

namespace
{
const EnlightenSceneMapping* DebugSceneMapping()
{
    LightmapSettings* settings = GetLightmapSettings();
    return settings ? &settings->GetEnlightenSceneMapping() : nullptr;
}

// Rounds to the nearest byte after clamping: 0.5 gives floor(127.5 + 0.5) = 128, and anything
// above 1 gives 255.
uint8_t FloatToByteClamped(float value)
{
    return uint8_t(std::floor(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f));
}

// The chunk grid whose first system is this one (by mapping index), if any.
bool FirstChunkOf(const EnlightenSceneMapping& mapping, int32_t systemIndex, int32_t& nx, int32_t& ny)
{
    // A grid with a zero or negative count is passed over. Without a match nx and ny keep the
    // caller's values.
    for (const EnlightenTerrainChunksInformation& chunks : mapping.m_TerrainChunks)
        if (chunks.firstSystemId == systemIndex && chunks.numChunksInX > 0 && chunks.numChunksInY > 0)
        {
            nx = chunks.numChunksInX;
            ny = chunks.numChunksInY;
            return true;
        }
    return false;
}
} // namespace

// Picks a nearly square picture with room for every sample. Ten samples give width 3 and height 10
// / 3 + 1 = 4, so 12 texels; nine also give 3 x 4, since the extra row is added even when the
// division is exact.
bool GetInputLightingPictureSize(int samples, int& width, int& height)
{
    if (samples <= 0)
        return false;
    width = std::max(1, int(std::floor(std::sqrt(double(samples)))));
    height = samples / width + 1;
    return true;
}

bool EnlightenRuntimeManager::GetDebugTextureSize(const Hash128& inputHash, int type, int& width, int& height) const
{
    // Kind 0 is measured as kind 3, although CreateDebugTexture makes no picture for it.
    if (type == 0)
        type = 3;
    // The cast is needed because this method is const while the lookup is called on a mutable
    // store.
    const RadiosityData* data = const_cast<RadiosityDataStore&>(m_Store).FindRadiosityData(RadiosityHashOf(inputHash));
    switch (type)
    {
    case 1:
    case 2:
        if (!data || !data->systemCore || !(type == 1 ? data->albedoTextureData : data->emissiveTextureData))
            return false;
        return data->GetTextureSize(width, height);
    case 3:
    case 4:
        if (!data || !data->systemCore)
            return false;
        width = data->systemCore->outputWidth;
        height = data->systemCore->outputHeight;
        return true;
    case 7:
        // Without a workspace the sample count is 0, which the helper rejects, so the caller gets
        // false and no size.
        return GetInputLightingPictureSize(data && data->inputWorkspace ? int(data->inputWorkspace->clusterCount) : 0,
                                           width, height);
    default:
        return false;
    }
}

bool EnlightenRuntimeManager::GetInputLightingSamples(const Hash128& inputHash, std::vector<InputLightingRecord>& out)
{
    // Cleared before the checks, so a failed call leaves an empty list and no samples from an
    // earlier one.
    out.clear();
    const RadiosityData* data = m_Store.FindRadiosityData(RadiosityHashOf(inputHash));
    auto system = m_Systems.find(inputHash);
    if (!data || !data->inputWorkspace || !m_UpdateManager || system == m_Systems.end())
        return false;
    m_UpdateManager->Flush(); // the worker's last gather has run
    const float* direct = system->second->GetDirectLight();
    const Enlighten::InputWorkspace& workspace = *data->inputWorkspace;
    // The loop reads three floats of direct light per workspace cluster, so both sides must agree
    // on the cluster count or the read would run past the light buffer.
    if (!direct || system->second->GetClusterCount() != workspace.clusterCount)
        return false;
    for (uint32_t i = 0; i < workspace.clusterCount; ++i)
    {
        // Zeroed first, so the bytes of the record that are not copied below have a defined value.
        InputLightingRecord record{};
        std::memcpy(record.position, &workspace.clusters[i].position, sizeof(record.position));
        std::memcpy(record.normal, &workspace.clusters[i].normal, sizeof(record.normal));
        std::memcpy(record.colour, direct + 3 * i, sizeof(record.colour));
        out.push_back(record);
    }
    return true;
}

// The count is in texels, not bytes, so out must hold count * 4 bytes. Kind 7 is built from the
// light samples; kinds 1 and 2 are copied from the stored input textures, and other kinds fail.
bool EnlightenRuntimeManager::GetDebugTextureData(const Hash128& inputHash, int type, uint8_t* out, size_t count)
{
    if (type == 7)
    {
        std::vector<InputLightingRecord> records;
        if (!GetInputLightingSamples(inputHash, records))
            return false;
        // Texels past the last sample stay at alpha 0, which tells them apart from an unlit
        // sample, black with alpha 255.
        std::memset(out, 0, count * 4);
        for (size_t i = 0; i < records.size() && i < count; ++i)
        {
            for (int c = 0; c < 3; ++c)
                out[4 * i + size_t(c)] = FloatToByteClamped(records[i].colour[c]);
            out[4 * i + 3] = 255;
        }
        return true;
    }
    const RadiosityData* data = m_Store.FindRadiosityData(RadiosityHashOf(inputHash));
    const uint8_t* source = !data       ? nullptr
                            : type == 1 ? data->albedoTextureData
                            : type == 2 ? data->emissiveTextureData
                                        : nullptr;
    int32_t w = 0, h = 0;
    // A non-null source implies non-null data, so the size query can go through it. A picture
    // larger than the caller's buffer is refused, not cut.
    if (!source || !data->GetTextureSize(w, h) || size_t(w) * size_t(h) > count)
        return false;
    std::memcpy(out, source, size_t(w) * size_t(h) * 4);
    return true;
}

// Gathers the pixels in one of three ways, then uploads them: irradiance is read back from the
// atlas, a terrain's inputs are stitched from its chunks, and another system's inputs are copied
// directly. Any failed step returns null before a texture is created.
Texture2D* EnlightenRuntimeManager::CreateDebugTexture(const Hash128& inputHash, int type)
{
    int w = 0, h = 0;
    const EnlightenSceneMapping* mapping = DebugSceneMapping();
    if (!GetDebugTextureSize(inputHash, type, w, h) || !mapping || type == 0 || type == 4)
        return nullptr;
    const int32_t index = mapping->GetSystemIndex(inputHash);
    const EnlightenSystemInformation* system = mapping->GetSystem(index);
    if (!system)
        return nullptr;
    int32_t nx = 0, ny = 0;
    const bool terrain = FirstChunkOf(*mapping, index, nx, ny);
    std::vector<uint8_t> image;
    if (type == 3)
    {
        // This output format is read as float colours in its own method instead of as bytes.
        if (m_OutputFormatInUse == 22)
            return CreateIrradianceDebugTextureRGB9e5(inputHash);
        Texture2D* source = GetSystemOutputTexture(system->radiositySystemHash, 0);
        if (!source)
            return nullptr;
        // Neighbouring chunks share their border texels in the atlas, so each further chunk adds
        // one less than its width: four chunks of 33 texels span 32 * 4 + 1 = 129.
        if (terrain)
            w = (w - 1) * nx + 1, h = (h - 1) * ny + 1;
        image.resize(size_t(w) * size_t(h) * 4);
        if (!source->GetPixels32Block(system->atlasOffsetX, system->atlasOffsetY, w, h, 0,
                                      reinterpret_cast<ColorRGBA32*>(image.data()), 0))
            return nullptr;
    }
    else if (terrain)
    {
        // Input pictures share no border, so here the full chunk sizes add up.
        const int pw = w * nx, ph = h * ny;
        image.assign(size_t(pw) * size_t(ph) * 4, 0);
        std::vector<uint8_t> chunk(size_t(w) * size_t(h) * 4);
        for (int32_t k = 0; k < nx * ny; ++k)
        {
            // The chunks of a grid have consecutive system indices, starting at the first one.
            const EnlightenSystemInformation* chunkSystem = mapping->GetSystem(index + k);
            int32_t rendererCount = 0;
            // The renderer comes from the first system for all chunks; its instance ID names the
            // terrain, and the chunk's own hash then selects the scale and offset.
            const EnlightenRendererInformation* renderer = mapping->GetRenderersInSystem(index, rendererCount);
            Vector4f st;
            if (!chunkSystem || !renderer || rendererCount == 0 ||
                !GetDebugTextureData(chunkSystem->inputSystemHash, type, chunk.data(), chunk.size() / 4) ||
                !mapping->GetTerrainChunkScaleOffset(renderer->renderer.GetInstanceID(), chunkSystem->inputSystemHash,
                                                     st))
                return nullptr;
            // Offset divided by scale is the grid position, rounded to absorb float error: scale
            // 0.25 with offset 0.5 gives column 2.
            const int column = int(std::floor(st.z / st.x + 0.5f)), row = int(std::floor(st.w / st.y + 0.5f));
            // The copy below trusts these positions, so one outside the grid would write beyond
            // the image.
            if (column < 0 || row < 0 || column >= nx || row >= ny)
                return nullptr;
            // Copies row by row because the image is wider than a chunk. With 16 x 16 chunks in a
            // grid two wide, the chunk at column 1, row 1 starts at texel 16 * 32 + 16 = 528.
            for (int y = 0; y < h; ++y)
                std::memcpy(&image[(size_t(row * h + y) * size_t(pw) + size_t(column * w)) * 4],
                            &chunk[size_t(y) * size_t(w) * 4], size_t(w) * 4);
        }
        w = pw, h = ph;
    }
    else
    {
        image.resize(size_t(w) * size_t(h) * 4);
        if (!GetDebugTextureData(inputHash, type, image.data(), size_t(w) * size_t(h)))
            return nullptr;
    }
    Texture2D* texture = CreateGITexture(w, h, type);
    if (!texture)
        return nullptr;
    texture->SetAllPixels32(0, reinterpret_cast<const ColorRGBA32*>(image.data()), w * h);
    texture->Apply(false, false);
    return texture;
}

// Follows the irradiance path of CreateDebugTexture, with the same shared chunk borders, but
// carries float colours from the atlas to the new texture so that values are not reduced to bytes
// on the way.
Texture2D* EnlightenRuntimeManager::CreateIrradianceDebugTextureRGB9e5(const Hash128& inputHash)
{
    int w = 0, h = 0;
    const EnlightenSceneMapping* mapping = DebugSceneMapping();
    if (!GetDebugTextureSize(inputHash, 3, w, h) || !mapping)
        return nullptr;
    const int32_t index = mapping->GetSystemIndex(inputHash);
    const EnlightenSystemInformation* system = mapping->GetSystem(index);
    Texture2D* source = system ? GetSystemOutputTexture(system->radiositySystemHash, 0) : nullptr;
    if (!source)
        return nullptr;
    int32_t nx = 0, ny = 0;
    if (FirstChunkOf(*mapping, index, nx, ny))
        w = (w - 1) * nx + 1, h = (h - 1) * ny + 1;
    std::vector<ColorRGBA> colours(size_t(w) * size_t(h));
    if (!source->GetPixels(system->atlasOffsetX, system->atlasOffsetY, w, h, 0, colours.data(), 0))
        return nullptr;
    Texture2D* texture = CreateGITexture(w, h, kGITextureIrradiance);
    if (!texture)
        return nullptr;
    texture->SetPixels(0, 0, w, h, int(colours.size()), colours.data(), 0, 0);
    texture->Apply(false, false);
    return texture;
}
