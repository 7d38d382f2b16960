#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Utilities/SpinReadWriteGuard.h"
#include "Runtime/GfxDevice/Core/GpuProgram.h"
#include "Runtime/Rendering/Shaders/SerializedShader.h"
#include "Runtime/Rendering/Shaders/ShaderProgramParameters.h"

class Shader;

// Seed of every hash of shader data.
constexpr uint32_t kShaderHashSeed = 0x8f37154b;

// One compiled variant of one pass stage. Its device program is created on
// first use.
class SubProgram
{
public:
    SubProgram() = default;
    ~SubProgram();
    SubProgram(const SubProgram&) = delete;
    SubProgram& operator=(const SubProgram&) = delete;

    // Creates the device program once (any thread); answers it, or null.
    GpuProgram* EnsureDeviceProgram();
    GpuProgram* GetDeviceProgram() const { return m_DeviceProgram.load(std::memory_order_acquire); }
    // A device program exists and the device accepts it.
    bool HasValidDeviceProgram() const;

    GpuProgramParameters* parameters = nullptr;
    VariantChannels channels;
    KeywordBitSet keywords;
    int32_t programType = 0;
    DynamicArray<uint8_t> code{kMemShader};
    String shaderName;
    PropertyNameSet* usedProperties = nullptr;

private:
    std::atomic<GpuProgram*> m_DeviceProgram{nullptr};
    SpinReadWriteGuard m_CreationLock;
};

// Status of a variant choice.
enum VariantStatus
{
    kVariantOk = 0,
    kVariantDeviceProgramFailed = 2
};

// The variants of one stage of one pass, chosen by keyword set with a cache.
class ShaderProgram
{
public:
    ShaderProgram(int32_t gpuProgramID, int32_t stage) : m_GpuProgramID(gpuProgramID), m_Stage(stage) {}
    ~ShaderProgram();
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();

    // Takes the variant; one whose device program exists and is invalid (on a
    // real renderer) is excluded and destroyed instead.
    void AddSubProgram(SubProgram* variant);
    // The variant for a wanted set, or null; failedKeywords (optional) gets
    // the failed variant's own set when its device program cannot be made.
    SubProgram* GetMatchingSubProgram(const KeywordBitSet& wanted, KeywordBitSet* failedKeywords,
                                      VariantStatus* status);
    // The best-scoring variant that is not excluded, -1 none.
    static int FindBestVariant(const KeywordBitSet& wanted, const std::vector<KeywordBitSet>& variants,
                               const std::vector<KeywordBitSet>& excluded);

    // Removes the variants whose sets are in the list (the last variant takes
    // a freed place); the device programs go through the device.
    void RemoveVariants(const std::vector<KeywordBitSet>& sets);
    void AddExcluded(const KeywordBitSet& set);
    std::vector<KeywordBitSet> GetExcluded();
    bool HasVariantIn(const std::vector<KeywordBitSet>& sets);

    int GetVariantCount() const { return int(m_Variants.size()); }
    SubProgram* GetVariant(int i) const { return m_Variants[i]; }
    int32_t GetStage() const { return m_Stage; }
    // Variant scans since creation (cache misses).
    int GetScanCount() const { return m_Scans.load(std::memory_order_relaxed); }

private:
    struct Bucket
    {
        KeywordBitSet key;
        uint32_t hash = 0;
        SubProgram* value = nullptr;
    };
    static bool IsEmptyKey(const KeywordBitSet& key);
    bool CacheFind(const KeywordBitSet& key, uint32_t hash, SubProgram** out) const;
    void CacheInsert(const KeywordBitSet& key, uint32_t hash, SubProgram* value);
    void Rehash(size_t buckets);
    void ClearCache();

    std::atomic<int32_t> m_RefCount{1};
    std::vector<SubProgram*> m_Variants;
    std::vector<KeywordBitSet> m_VariantKeywords;
    std::vector<KeywordBitSet> m_Excluded;
    std::vector<Bucket> m_Buckets;
    size_t m_CacheEntries = 0;
    int32_t m_GpuProgramID;
    int32_t m_Stage;
    std::atomic<int> m_Scans{0};
    mutable SpinReadWriteGuard m_CacheGuard;
    mutable SpinReadWriteGuard m_ListGuard;
};

// Whether the device runs programs of the type; the null renderer runs all.
bool CheckGpuProgramTypeUsable(int32_t programType, const Shader* shader);

// Builds a variant from its serialized record, or null when this device
// cannot use it (tier, program type, device limits).
SubProgram* CreateGpuProgram(const SerializedSubProgram& record, PropertyNameSet* usedProperties, const Shader* shader);

// Builds one stage's program: every usable variant, the first with its device
// program. The caller holds the returned reference.
ShaderProgram* CreateShaderProgram(const SerializedProgram& program, int32_t stage, int32_t gpuProgramID,
                                   PropertyNameSet* usedProperties, const Shader* shader);
