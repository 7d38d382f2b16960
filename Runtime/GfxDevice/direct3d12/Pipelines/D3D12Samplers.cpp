/*
 * Turns compact sampler keys into Direct3D 12 samplers and shares one descriptor among holders
 * with equal keys. A holder's Update builds a key and, if it changed, Assign swaps the old
 * reference for one from the global cache. The cache creates a sampler on the first request for a
 * key and afterwards only counts references, so the cache must exist before holders can obtain
 * descriptors.
 */
#include "Runtime/GfxDevice/direct3d12/Pipelines/D3D12Samplers.h"

#include <cfloat>

#include "Runtime/GfxDevice/direct3d12/D3D12Bootstrap.h"

namespace
{
SamplerCache* s_Cache = nullptr;

// Point, bilinear and trilinear, plain and comparing (a comparison sampler
// never filters between mips).
constexpr D3D12_FILTER kFilters[3][2] = {
    {D3D12_FILTER_MIN_MAG_MIP_POINT, D3D12_FILTER_COMPARISON_MIN_MAG_MIP_POINT},
    {D3D12_FILTER_MIN_MAG_LINEAR_MIP_POINT, D3D12_FILTER_COMPARISON_MIN_MAG_LINEAR_MIP_POINT},
    {D3D12_FILTER_MIN_MAG_MIP_LINEAR, D3D12_FILTER_COMPARISON_MIN_MAG_LINEAR_MIP_POINT},
};
} // namespace

// The caller flag is not read here, so keys differing only in it get separate entries with equal
// descriptions.
D3D12_SAMPLER_DESC BuildSamplerDesc(const D3D12SamplerKey& key)
{
    const bool compare =
        (key.flags & D3D12SamplerKey::kComparison) != 0 && (key.flags & D3D12SamplerKey::kComparisonOff) == 0;
    D3D12_SAMPLER_DESC desc = {};
    desc.Filter = kFilters[key.filter < 3 ? key.filter : 0][compare ? 1 : 0];
    // Anisotropy replaces the chosen filter, even point, but never a comparison one. A value of 32
    // is limited to 16; 0 and 1 leave the filter alone.
    if (key.anisotropy >= 2 && !compare)
    {
        desc.Filter = D3D12_FILTER_ANISOTROPIC;
        desc.MaxAnisotropy = key.anisotropy > 16 ? 16 : key.anisotropy;
    }
    const D3D12_TEXTURE_ADDRESS_MODE address =
        key.wrap == 1 ? D3D12_TEXTURE_ADDRESS_MODE_CLAMP : D3D12_TEXTURE_ADDRESS_MODE_WRAP;
    desc.AddressU = desc.AddressV = desc.AddressW = address;
    desc.MipLODBias = key.mipBias;
    // Depth is reversed: nearer is greater.
    desc.ComparisonFunc = compare ? D3D12_COMPARISON_FUNC_GREATER : D3D12_COMPARISON_FUNC_NEVER;
    desc.MinLOD = -FLT_MAX;
    desc.MaxLOD = FLT_MAX;
    return desc;
}

void SamplerHolder::Assign(const D3D12SamplerKey& newKey)
{
    // Must run before the key changes, because the release looks up the old key to lower its
    // count.
    Release();
    key = newKey;
    if (s_Cache != nullptr)
        descriptor = s_Cache->GetOrCreateSampler(key);
}

void SamplerHolder::Update(int32_t filter, int32_t wrap, int32_t anisotropy, float mipBias, bool flag,
                           int32_t comparisonMode)
{
    D3D12SamplerKey next;
    next.mipBias = mipBias;
    next.filter = static_cast<uint8_t>(filter);
    next.wrap = static_cast<uint8_t>(wrap);
    next.anisotropy = static_cast<uint8_t>(anisotropy);
    // The comparison bit comes from the held key, so only Assign can introduce it. Mode 1 masks it
    // with a second bit instead of clearing it, so a later Update can turn comparison back on.
    next.flags = static_cast<uint8_t>((flag ? D3D12SamplerKey::kCallerFlag : 0) |
                                      (comparisonMode == 1 ? D3D12SamplerKey::kComparisonOff : 0) |
                                      (key.flags & D3D12SamplerKey::kComparison));
    if (!(next == key) || descriptor.heap == nullptr)
        Assign(next);
}

void SamplerHolder::Release()
{
    // A null heap means no reference is held, which makes a repeated release harmless to the
    // count.
    if (descriptor.heap == nullptr)
        return;
    if (s_Cache != nullptr)
        s_Cache->ReleaseSampler(key);
    descriptor = {};
}

// Fills the predefined holders directly because s_Cache is not set until construction ends, so
// Assign would find no cache. The default key is also point repeat, leaving that entry with a
// count of 2.
SamplerCache::SamplerCache()
{
    m_Default = GetOrCreateSampler(D3D12SamplerKey{});
    const uint8_t kinds[4][2] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
    for (int i = 0; i < 4; ++i)
    {
        D3D12SamplerKey key;
        key.filter = kinds[i][0];
        key.wrap = kinds[i][1];
        m_Predefined[i].key = key;
        m_Predefined[i].descriptor = GetOrCreateSampler(key);
    }
}

SamplerCache::~SamplerCache()
{
    // The pool frees the descriptors with its heaps.
    m_Entries.clear();
}

// Each call adds a reference, to be matched by one ReleaseSampler with the same key.
D3D12CpuDescriptor SamplerCache::GetOrCreateSampler(const D3D12SamplerKey& key)
{
    auto found = m_Entries.find(key.Bits());
    if (found != m_Entries.end())
    {
        ++found->second.references;
        return found->second.descriptor;
    }
    Entry entry;
    entry.descriptor = m_Pool.Allocate();
    entry.references = 1;
    if (entry.descriptor.heap != nullptr)
    {
        const D3D12_SAMPLER_DESC desc = BuildSamplerDesc(key);
        GetD3D12Device()->CreateSampler(&desc, entry.descriptor.handle);
    }
    m_Entries.emplace(key.Bits(), entry);
    return entry.descriptor;
}

void SamplerCache::ReleaseSampler(const D3D12SamplerKey& key)
{
    auto found = m_Entries.find(key.Bits());
    if (found != m_Entries.end() && found->second.references > 0)
        --found->second.references;
}

int32_t SamplerCache::GetReferenceCount(const D3D12SamplerKey& key) const
{
    auto found = m_Entries.find(key.Bits());
    return found != m_Entries.end() ? found->second.references : -1;
}

SamplerCache* GetSamplerCache()
{
    return s_Cache;
}

void CreateSamplerCache()
{
    if (s_Cache == nullptr)
        s_Cache = new SamplerCache();
}

// Holders that outlive the cache can still be released: they find it null and just clear their
// descriptor.
void DestroySamplerCache()
{
    delete s_Cache;
    s_Cache = nullptr;
}
