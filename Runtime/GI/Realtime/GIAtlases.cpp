// The shared lightmap atlases the solver's systems write into.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Hashing/Hash128.h"
#include "Runtime/GI/Realtime/EnlightenRuntimeManager.h"
#include "Runtime/GI/Realtime/GITextures.h"
#include "Runtime/GI/Realtime/HLRTManager.h"
#include "Runtime/GI/Realtime/RadiosityData.h"
#include "Runtime/Rendering/Image/TextureFormat.h"
#include "Runtime/Rendering/Lighting/LightmapSettings.h"
#include "Runtime/Rendering/Textures/Texture2D.h"

namespace
{
// The scene's system entry of an input-system hash and its atlas (either null).
void FindSystemAtlas(const Hash128& inputHash, const EnlightenSystemInformation*& system,
                     const EnlightenSystemAtlasInformation*& atlas)
{
    system = nullptr;
    atlas = nullptr;
    // The search is linear and the first entry with the hash wins. Both results point into the
    // mapping's own vectors, so they hold only while the mapping stays unchanged and should not be
    // stored.
    LightmapSettings* settings = GetLightmapSettings();
    if (!settings)
        return;
    const EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    for (const EnlightenSystemInformation& entry : mapping.m_Systems)
        if (entry.inputSystemHash == inputHash)
        {
            system = &entry;
            break;
        }
    // A negative or too large index leaves the atlas null while the system is still set, so
    // callers have to test the two results separately.
    if (system && system->atlasIndex >= 0 && size_t(system->atlasIndex) < mapping.m_SystemAtlases.size())
        atlas = &mapping.m_SystemAtlases[size_t(system->atlasIndex)];
}

int32_t InstanceIdOf(const Texture2D* texture)
{
    // Zero stands for no texture, which is the value ResolveAtlasTexture refuses to look up.
    return texture ? texture->GetInstanceID() : 0;
}

uint8_t* TexturePixels(Texture2D* texture)
{
    TextureImageData* data = texture ? texture->GetImageData() : nullptr;
    return data ? data->GetData() : nullptr;
}

// Whether the system's whole output at its offset lies inside an atlas of
// the size; logs the refusal, naming the system, when it does not.
bool OutputFitsAtlas(const EnlightenSystemInformation& system, int32_t atlasSize, int32_t width, int32_t height)
{
    if (EnlightenSceneMapping::FitsAtlas(atlasSize, system.atlasOffsetX, system.atlasOffsetY, width, height))
        return true;
    ErrorString(FormatString("Realtime GI system %s: its %dx%d output at offset %d, %d does not fit its atlas of size "
                             "%d; it gets no realtime lightmap.",
                             Hash128ToString(system.inputSystemHash).CStr(), width, height, system.atlasOffsetX,
                             system.atlasOffsetY, atlasSize));
    return false;
}
} // namespace

// Slots 0 and 1 hold the two solver outputs and slot 2 the RGBX companion of output 1. The record
// keeps instance ids rather than pointers, so the object is looked up on each use, and an id that
// names another kind of object comes back as null from the cast.
Texture2D* ResolveAtlasTexture(const GIAtlasRecord& record, int index)
{
    if (index < 0 || index > 2 || record.textureIds[index] == 0)
        return nullptr;
    return dynamic_cast<Texture2D*>(ResolvePPtr(record.textureIds[index]));
}

// Gives the length of a whole atlas row, not of the system's own part, because that is the
// distance from one output row to the next inside the shared texture.
int32_t GetAtlasOutputRowBytes(const Hash128& inputHash, int output)
{
    const EnlightenSystemInformation* system;
    const EnlightenSystemAtlasInformation* atlas;
    FindSystemAtlas(inputHash, system, atlas);
    // With zero offsets and a zero output the fit test judges the atlas size alone. An unknown
    // system or a refused size gives 0 bytes.
    if (!atlas || !EnlightenSceneMapping::FitsAtlas(atlas->atlasSize, 0, 0, 0, 0))
        return 0;
    return GetRowBytesFromWidthAndFormat(atlas->atlasSize, TextureFormat(GetGIOutputFormat(output)));
}

// Finds where a system's output starts inside its shared atlas, making the atlas record and its
// textures on first use. Each call that passes the fit test takes one reference on the record, so
// asking for both outputs of a system takes two.
uint8_t* EnlightenRuntimeManager::GetAtlasTextureData(const Hash128& inputHash, AtlasedSystem& kitSystem, int output)
{
    // Every value other than 1 is treated as output 0, which keeps the slot indices below in
    // range.
    output = output == 1 ? 1 : 0;
    const EnlightenSystemInformation* system;
    const EnlightenSystemAtlasInformation* atlasInfo;
    FindSystemAtlas(inputHash, system, atlasInfo);
    if (!system || !atlasInfo ||
        !OutputFitsAtlas(*system, atlasInfo->atlasSize, kitSystem.GetOutputWidth(), kitSystem.GetOutputHeight()))
    {
        // Clearing the link makes GetSystemOutputTexture return null for this system instead of a
        // texture from an earlier atlas.
        kitSystem.atlas = nullptr;
        return nullptr;
    }
    // The lookup inserts a null slot for a new hash, and the branch below fills it at once.
    // Records are allocated apart from the map, so the pointer kept in kitSystem.atlas survives
    // later insertions.
    GIAtlasRecord*& slot = m_Atlases[atlasInfo->atlasHash];
    if (!slot)
    {
        void* memory = LabelAllocAligned(sizeof(GIAtlasRecord), kMemGI, 16, __FILE__, __LINE__);
        slot = new (memory) GIAtlasRecord();
        slot->referenceCount.store(1);
    }
    else
        slot->referenceCount.fetch_add(1);
    GIAtlasRecord& record = *slot;
    const int size = atlasInfo->atlasSize;
    if (!ResolveAtlasTexture(record, output))
    {
        record.textureIds[output] =
            InstanceIdOf(CreateGITexture(size, size, output == 0 ? kGITextureIrradiance : kGITextureDirectionality));
        // Marking the new texture as written makes UploadWrittenAtlases send it to the device even
        // if the solver has not touched it yet.
        record.written[output] = 1;
        record.result[output] = 0;
    }
    if (output == 1)
    {
        // The directional output needs a second texture that the solver does not write: its texels
        // are copied here from the system's loaded RGBX data, at the system's offset.
        if (!ResolveAtlasTexture(record, 2))
            record.textureIds[2] = InstanceIdOf(CreateGITexture(size, size, kGITextureDirectionality));
        Texture2D* rgbxAtlas = ResolveAtlasTexture(record, 2);
        if (rgbxAtlas)
            rgbxAtlas->UnshareTextureData();
        RadiosityData* data = m_Store.FindRadiosityData(system->radiositySystemHash);
        uint8_t* pixels = TexturePixels(rgbxAtlas);
        if (data && data->rgbxTexture && pixels)
        {
            // Clipped to the texture as made: another atlas of the same hash
            // may have made it at another size.
            const Geo::GeoRGBXTexture& rgbx = *data->rgbxTexture;
            const int atlasWidth = rgbxAtlas->GetDataWidth(), atlasHeight = rgbxAtlas->GetDataHeight();
            // With a 40 texel wide source at offset 100 in a 128 wide atlas, min(40, 28) copies 28
            // texels per row. The source still advances by its full width, so clipped rows start
            // at the right texel. A result of zero or less skips the loop.
            const int width = std::min(rgbx.GetWidth(), atlasWidth - system->atlasOffsetX);
            for (int y = 0; y < rgbx.GetHeight() && y + system->atlasOffsetY < atlasHeight && width > 0; ++y)
                std::memcpy(pixels + 4 * (size_t(y + system->atlasOffsetY) * size_t(atlasWidth) + system->atlasOffsetX),
                            rgbx.GetPixels() + 4 * size_t(y) * rgbx.GetWidth(), 4 * size_t(width));
        }
        record.written[2] = 1;
        record.result[2] = 1;
    }
    Texture2D* texture = ResolveAtlasTexture(record, output);
    // The link is set before the texture is checked, because the reference on the record has
    // already been taken even if null is returned below.
    kitSystem.atlas = &record;
    if (!texture)
        return nullptr;
    texture->UnshareTextureData();
    uint8_t* pixels = TexturePixels(texture);
    // The address below is computed from this system's atlas size. A texture made at another size
    // has a different row length, and writing through such an address would land in the wrong
    // rows.
    if (!pixels || texture->GetDataWidth() != size || texture->GetDataHeight() != size)
        return nullptr;
    const TextureFormat format = texture->GetTextureFormat();
    // For 8 bytes per texel, an atlas of size 256 with rows of 2048 bytes and offset 16, 4, the
    // start is 8 * 16 + 2048 * 4 = 8320 bytes into the pixels.
    return pixels + size_t(GetBytesFromTextureFormat(format)) * size_t(system->atlasOffsetX) +
           size_t(GetRowBytesFromWidthAndFormat(size, format)) * size_t(system->atlasOffsetY);
}

Texture2D* EnlightenRuntimeManager::GetSystemOutputTexture(const Hash128& radiositySystemHash, int index) const
{
    const AtlasedSystem* system = FindSystemOutput(radiositySystemHash);
    if (!system || !system->atlas || index < 0 || index > 2)
        return nullptr;
    return ResolveAtlasTexture(*system->atlas, index);
}

const GIAtlasRecord* EnlightenRuntimeManager::FindAtlas(const Hash128& atlasHash) const
{
    auto found = m_Atlases.find(atlasHash);
    return found != m_Atlases.end() ? found->second : nullptr;
}

// Destroys the textures but leaves the record itself to ReleaseAtlases. A record that still has
// references is left untouched.
void EnlightenRuntimeManager::ReleaseAtlasTextures(GIAtlasRecord& record)
{
    if (record.referenceCount.load() > 0)
    {
        ErrorString("Attempting to release atlas texture that is in use. Cannot release texture.");
        return;
    }
    for (int i = 0; i < 3; ++i)
    {
        if (Texture2D* texture = ResolveAtlasTexture(record, i))
            DestroyObjectInstance(texture);
        // A zeroed id makes the slot resolve to null, so GetAtlasTextureData would make a fresh
        // texture for it.
        record.textureIds[i] = 0;
    }
}

void EnlightenRuntimeManager::ReleaseAtlases(bool unusedOnly)
{
    for (auto it = m_Atlases.begin(); it != m_Atlases.end();)
    {
        GIAtlasRecord* record = it->second;
        // With unusedOnly set, a record stays if it has references or if its initLock is nonzero.
        if (unusedOnly && (record->referenceCount.load() != 0 || record->initLock.load() != 0))
        {
            ++it;
            continue;
        }
        ReleaseAtlasTextures(*record);
        // The record was built by placement new in labelled memory, so it needs an explicit
        // destructor call and then LabelFree with the same label.
        record->~GIAtlasRecord();
        LabelFree(record, kMemGI);
        // Erasing invalidates the iterator, so the loop goes on from the one that erase returns.
        it = m_Atlases.erase(it);
    }
}

void EnlightenRuntimeManager::UploadWrittenAtlases()
{
    for (auto& entry : m_Atlases)
    {
        GIAtlasRecord& record = *entry.second;
        for (int i = 0; i < 3; ++i)
        {
            Texture2D* texture = ResolveAtlasTexture(record, i);
            // A set flag whose texture does not resolve stays set, so the upload happens on a
            // later call once the slot has a texture.
            if (!record.written[i] || !texture)
                continue;
            texture->ApplyWithoutMipMaps();
            record.written[i] = 0;
        }
    }
}

// Builds one entry of device texture ids per renderer, in the order of the mapping's renderers,
// and hands the whole array to the lightmap settings. A renderer without a system or texture still
// adds its default ids, which keeps the positions aligned.
void EnlightenRuntimeManager::PublishOutputTextures()
{
    LightmapSettings* settings = GetLightmapSettings();
    if (!settings)
        return;
    const EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    std::vector<LightmapTextureIds> triples;
    triples.reserve(mapping.m_Renderers.size());
    for (const EnlightenRendererInformation& renderer : mapping.m_Renderers)
    {
        LightmapTextureIds ids;
        const bool known = renderer.systemId >= 0 && size_t(renderer.systemId) < mapping.m_Systems.size();
        const EnlightenSystemInformation* system = known ? &mapping.m_Systems[size_t(renderer.systemId)] : nullptr;
        Texture2D* textures[3] = {nullptr, nullptr, nullptr};
        if (system)
            for (int i = 0; i < 3; ++i)
                textures[i] = GetSystemOutputTexture(system->radiositySystemHash, i);
        // The insert succeeds once per radiosity hash, so a missing output is reported the first
        // time and not on each publish. Renderers without a known system share the default hash
        // and so share one warning.
        if (!textures[0] && m_ReportedMissingOutputs.insert(system ? system->radiositySystemHash : Hash128()).second)
            WarningString(FormatString("GI output for inputsystem: %s (%s) is missing.",
                                       system ? Hash128ToString(system->inputSystemHash).CStr() : "",
                                       system ? Hash128ToString(system->radiositySystemHash).CStr() : ""));
        // The render threads bind device textures, so the device ids go across.
        DeviceTextureId* slots[3] = {&ids.lightmap, &ids.directional, &ids.shadowMask};
        for (int i = 0; i < 3; ++i)
            if (textures[i])
                *slots[i] = textures[i]->GetTextureID();
        triples.push_back(ids);
    }
    settings->SetRealtimeLightmapTextures(triples.data(), triples.size());
}
