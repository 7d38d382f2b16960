#pragma once

// The generation state of procedural materials that the main thread and the
// generation worker share: output records, texture inputs, the counted
// package and linked data, and the material snapshot the worker works on.

#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Hashing/Hash128.h"
#include "Runtime/ProceduralMaterials/SubstanceInput.h"
#include "Runtime/Rendering/Image/Image.h"

struct SubstanceKitHandle;
class ProceduralMaterial;

// Material flags (m_Flags).
enum ProceduralMaterialFlags : uint32_t
{
    kProceduralFlagAnimated = 1u << 2,
    kProceduralFlagCloneSharesTextures = 1u << 3,
    kProceduralFlagConstantSizeAndSeed = 1u << 5,
    kProceduralFlagForceGeneration = 1u << 6,
    kProceduralFlagSharedLinkedData = 1u << 7,
    kProceduralFlagBroken = 1u << 11,
    kProceduralFlagReadable = 1u << 12,
    kProceduralFlagFreshlyLinked = 1u << 15,
    kProceduralFlagCacheWritten = 1u << 16,
    kProceduralFlagInputChanged = 1u << 17,
    kProceduralFlagFrozen = 1u << 18,
    kProceduralFlagRegenerateAll = 1u << 19,
};

// `SubstanceLoadingBehavior`.
enum SubstanceLoadingBehavior : int32_t
{
    kSubstanceNoGeneration = 0,
    kSubstanceGenerateOnLoad = 1,
    kSubstanceBakeAndRetain = 2,
    kSubstanceBakeAndDiscard = 3,
    kSubstanceGenerateAndCache = 4,
    kSubstanceNoGenerationCached = 5,
};
inline bool UsesOutputCache(int behavior)
{
    return behavior == kSubstanceGenerateAndCache || behavior == kSubstanceNoGenerationCached;
}

// A generated output as the kit hands it over: mip levels one after another
// from the top; a mipmap count of 0 means the full chain.
struct SubstanceOutputImage
{
    void* pixels = nullptr;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t format = 0;
    uint8_t extra = 0;
    uint8_t mipmaps = 0;
};

// Upload states of a procedural texture.
enum ProceduralUploadState : int32_t
{
    kProceduralUploadNothing = 0,
    kProceduralUploadPlaceholder = 1,
    kProceduralUploadBaked = 3,
    kProceduralUploadGenerated = 4,
};

struct SubstanceOutputRecord
{
    int32_t textureID = 0;
    int32_t outputType = 0;
    uint32_t textureFlags = 0;
    int32_t alphaSource = 0;
    uint32_t linkedUID = 0;
    int32_t textureFormat = 0;
    int32_t formatKind = 0;
    int32_t mipmaps = 0;
    uint64_t outputUID = 0;      // graph UID high, linked UID low
    uint64_t alphaSourceUID = 0; // same layout
    bool alphaSourceIsGrayscale = true;
    bool alphaSourceIsInverted = false;
    int32_t uploadState = 0;
    bool generated = false;
    int32_t usageMode = 0;

    uint32_t GraphUID() const { return uint32_t(outputUID >> 32); }
    uint32_t LinkedUID() const { return uint32_t(outputUID); }
    void SetLinkedUID(uint32_t uid) { outputUID = (outputUID & 0xFFFFFFFF00000000ull) | uid; }
};

// What an image input hands the kit (the same layout as the kit's own
// description, which the generation step passes through).
struct SubstanceTextureDescription
{
    void* data = nullptr;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t format = 0;
    uint8_t reserved = 0;
    uint8_t extra = 0;
};

struct SubstanceTextureInput
{
    SubstanceTextureInput() = default;
    // A copy takes the source and description; its pixels are fetched again.
    SubstanceTextureInput(const SubstanceTextureInput& other)
        : sourceTextureID(other.sourceTextureID), description(other.description)
    {
        description.data = nullptr;
    }
    SubstanceTextureInput& operator=(const SubstanceTextureInput&) = delete;

    int32_t sourceTextureID = 0;
    SubstanceTextureDescription description;
    Image image;                  // the fetched (and converted) pixels
    std::vector<uint16_t> buffer; // 16-bit channel data
    int fetchFormat = 0;
};

// The package bytes of an archive, shared by its materials (counted).
class SubstancePackageData
{
public:
    explicit SubstancePackageData(std::vector<uint8_t> bytes) : m_Bytes(std::move(bytes)) {}
    virtual ~SubstancePackageData();

    void Retain() { m_References.fetch_add(1); }
    void Release();

    const std::vector<uint8_t>& GetBytes() const { return m_Bytes; }
    int32_t archiveID = 0;
    bool pushed = false;
    std::multiset<String> pushedNames;

    bool HasLinkedData(const String& prototype) const;
    const std::vector<uint8_t>* GetLinkedData(const String& prototype) const;
    bool SaveLinkedData(const String& prototype, const void* bytes, size_t size);

private:
    std::atomic<int32_t> m_References{1};
    std::vector<uint8_t> m_Bytes;
    std::map<String, std::vector<uint8_t>> m_Linked;
};

struct ProceduralMaterialData;

// A linked assembly and the kit handle on it, shared by the materials linked in one batch.
class SubstanceLinkedData
{
public:
    void Retain() { references.fetch_add(1); }
    void Release();
    void SetCacheSize(int value);
    bool SetData(const void* bytes, size_t size, std::vector<ProceduralMaterialData*>& batch);

    const uint8_t* bytes = nullptr;
    size_t size = 0;
    SubstanceKitHandle* handle = nullptr;
    std::atomic<int32_t> references{1};
    std::atomic<int32_t> users{0};
    bool notOwned = false;
    int budgetLevel = 0;
    int cacheSize = 4;

private:
    std::vector<uint8_t> m_Owned;
};

// A material's generation state; the worker always works on a copy.
struct ProceduralMaterialData
{
    ProceduralMaterialData() = default;
    ProceduralMaterialData(const ProceduralMaterialData& other);
    ProceduralMaterialData& operator=(const ProceduralMaterialData& other) = delete;
    ~ProceduralMaterialData();

    void SetLinkedData(SubstanceLinkedData* data);
    void SetPackageData(SubstancePackageData* data);
    bool IsBroken() const { return (flags & kProceduralFlagBroken) != 0; }
    bool IsFlagSet(uint32_t flag) const { return (flags & flag) != 0; }
    void SetFlag(uint32_t flag, bool on) { flags = on ? flags | flag : flags & ~flag; }
    // Every input pushed and every output regenerated at the next generation.
    void ForceEverything();

    // The generation step (worker): true when it produced (or needed nothing).
    bool Generate(std::map<int32_t, SubstanceOutputImage>& outputs);
    // The kit asks for the pixels of the image input at its index (worker).
    void ApplyTextureInput(uint32_t index, SubstanceTextureDescription& description);

    int32_t materialID = 0;
    SubstanceLinkedData* linked = nullptr;
    SubstancePackageData* package = nullptr;
    String prototypeName;
    uint32_t flags = 0;
    SubstanceInputs inputs;
    std::vector<SubstanceTextureInput> textureInputs;
    std::vector<SubstanceOutputRecord> records;
    std::vector<bool> textureAlive; // per record, in snapshots
    Hash128 hash;
    int32_t loadingBehavior = kSubstanceGenerateOnLoad;
    String materialName;
};

// The cache folder name of a hash: its 32 hex digits.
String GetSubstanceCacheFolderName(const Hash128& hash);
