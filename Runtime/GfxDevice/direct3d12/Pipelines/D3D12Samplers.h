#pragma once

#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "Runtime/GfxDevice/direct3d12/Memory/D3D12DescriptorHeaps.h"

// One sampler state in 8 bytes, compared as raw bytes (a bias of -0.0 is not
// one of 0.0): mip bias, filter (0 point, 1 bilinear, 2 trilinear), wrap
// (0 repeat, 1 clamp), anisotropy and flags.
struct D3D12SamplerKey
{
    enum : uint8_t
    {
        kCallerFlag = 1,
        kComparison = 2,
        kComparisonOff = 4,
    };
    float mipBias = 0.0f;
    uint8_t filter = 0;
    uint8_t wrap = 0;
    uint8_t anisotropy = 0;
    uint8_t flags = 0;

    uint64_t Bits() const
    {
        uint64_t bits;
        memcpy(&bits, this, sizeof(bits));
        return bits;
    }
    friend bool operator==(const D3D12SamplerKey& a, const D3D12SamplerKey& b) { return a.Bits() == b.Bits(); }
};
static_assert(sizeof(D3D12SamplerKey) == 8);

D3D12_SAMPLER_DESC BuildSamplerDesc(const D3D12SamplerKey& key);

// A texture's sampler: its key and, while it holds one, a reference to the
// cache's descriptor of that key.
struct SamplerHolder
{
    D3D12SamplerKey key;
    D3D12CpuDescriptor descriptor;

    void Assign(const D3D12SamplerKey& newKey);
    // The key of these values, the comparison bit kept; assigned when it
    // differs from the held one.
    void Update(int32_t filter, int32_t wrap, int32_t anisotropy, float mipBias, bool flag, int32_t comparisonMode);
    void Release();
};

// One descriptor per distinct sampler state, counted by the holders that use
// it; entries stay (a count of 0 keeps its descriptor for the next request).
// Used from the device's thread only.
class SamplerCache
{
public:
    SamplerCache();
    ~SamplerCache();
    SamplerCache(const SamplerCache&) = delete;
    SamplerCache& operator=(const SamplerCache&) = delete;

    D3D12CpuDescriptor GetOrCreateSampler(const D3D12SamplerKey& key);
    void ReleaseSampler(const D3D12SamplerKey& key);
    // The count of a key's entry; -1 when it has none.
    int32_t GetReferenceCount(const D3D12SamplerKey& key) const;
    size_t GetEntryCount() const { return m_Entries.size(); }
    // 1 point clamp, 2 bilinear clamp, 3 point repeat, 4 bilinear repeat.
    const SamplerHolder& GetPredefined(int index) const { return m_Predefined[index - 1]; }

private:
    struct Entry
    {
        D3D12CpuDescriptor descriptor;
        int32_t references = 0;
    };
    D3D12CpuDescriptorPool m_Pool{D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER, D3D12_DESCRIPTOR_HEAP_FLAG_NONE};
    std::unordered_map<uint64_t, Entry> m_Entries;
    D3D12CpuDescriptor m_Default;
    SamplerHolder m_Predefined[4];
};

// The cache of the core device while it lives, else null.
SamplerCache* GetSamplerCache();
void CreateSamplerCache();
void DestroySamplerCache();
