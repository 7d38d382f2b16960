/*
 * Builds a stage's variants from serialized records and picks one for a wanted keyword set.
 * CreateShaderProgram turns the usable records into SubPrograms and hands them to a
 * reference-counted ShaderProgram, which then owns them. GetMatchingSubProgram looks in a hash
 * cache first, then scans and scores the variants, then has the choice create its device program
 * if it has none. m_ListGuard goes with the variant and exclusion lists and m_CacheGuard with the
 * buckets; the two are never held together here.
 */
#include "Runtime/Rendering/Shaders/ShaderProgram.h"

#include <xxhash.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Rendering/Shaders/Shader.h"

namespace
{
// Must be a power of two: probes wrap with the mask size - 1, and doubling keeps that valid.
constexpr size_t kMinCacheBuckets = 32;

GraphicsApiKind CurrentApi()
{
    GfxDevice* device = GetGfxDevice();
    return device != nullptr ? device->GetRenderer() : kGfxApiNone;
}

// Without a device there is nothing to test programs against: it counts as
// the null renderer.
bool IsNullRenderer()
{
    const GraphicsApiKind api = CurrentApi();
    return api == kGfxApiNull || api == kGfxApiNone;
}

// Counts the bits of a that b shares or, with negateB, those that b lacks. For a = 0b0111 and b =
// 0b0001 that is 1 or 2.
int PopCount(const KeywordBitSet& a, const KeywordBitSet& b, bool negateB)
{
    int n = 0;
    for (size_t w = 0; w < sizeof(a.words) / sizeof(a.words[0]); ++w)
        n += __builtin_popcount(a.words[w] & (negateB ? ~b.words[w] : b.words[w]));
    return n;
}

bool Contains(const std::vector<KeywordBitSet>& sets, const KeywordBitSet& set)
{
    return std::find(sets.begin(), sets.end(), set) != sets.end();
}

void DestroyDeviceProgram(GpuProgram* program)
{
    if (program == nullptr)
        return;
    if (GfxDevice* device = GetGfxDevice())
        device->DestroyGpuProgram(program);
    else
        delete program;
}

// The parameters go through the device as the program does: a recording
// device destroys them after the commands recorded before that still name them.
void DestroyDeviceParameters(GpuProgramParameters* parameters)
{
    if (parameters == nullptr)
        return;
    if (GfxDevice* device = GetGfxDevice())
        device->DestroyGpuProgramParameters(parameters);
    else
        delete parameters;
}
} // namespace

SubProgram::~SubProgram()
{
    DestroyDeviceProgram(m_DeviceProgram.load());
    DestroyDeviceParameters(parameters);
}

bool SubProgram::HasValidDeviceProgram() const
{
    GpuProgram* program = GetDeviceProgram();
    return program != nullptr && program->IsSupported();
}

// Creates the program with no lock held, so two threads may each make one; the first to install
// wins and the other destroys its own. If the device yields null, the code stays and a later call
// tries again. A program the device does not support is still installed and not retried.
GpuProgram* SubProgram::EnsureDeviceProgram()
{
    m_CreationLock.ReadLock();
    GpuProgram* existing = GetDeviceProgram();
    String source;
    // Copied under the lock because the thread that installs a program clears code under the write
    // lock.
    if (existing == nullptr)
        source.Assign(reinterpret_cast<const char*>(code.Data()), code.Size());
    m_CreationLock.ReadUnlock();
    if (existing != nullptr)
        return existing;

    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return nullptr;
    GpuProgramHolder holder;
    holder.sourceSize = source.Length();
    holder.parameters = parameters;
    holder.channelLocations = channels.table;
    GpuProgram* created = device->CreateGpuProgram(programType, source.CStr(), &holder);
    if (created != nullptr && created->IsSupported())
        device->SetGpuProgramName(created, shaderName.CStr());

    m_CreationLock.WriteLock();
    GpuProgram* installed = GetDeviceProgram();
    if (installed == nullptr && created != nullptr)
    {
        m_DeviceProgram.store(created, std::memory_order_release);
        installed = created;
        // Ownership has passed to m_DeviceProgram; left set, the DestroyDeviceProgram call below
        // would destroy the installed program.
        created = nullptr;
        if (holder.createdParameters != nullptr)
        {
            // The device reported its own lists: they replace ours.
            if (usedProperties != nullptr)
                for (const ValueParameter& v : holder.createdParameters->globals.values)
                    usedProperties->Insert(v.nameId);
            delete parameters;
            parameters = holder.createdParameters;
            // Null after the hand-over, so the delete after the unlock frees only a list that was
            // not taken.
            holder.createdParameters = nullptr;
        }
        installed->parameters = parameters;
        code.Clear();
        shaderName = String();
    }
    m_CreationLock.WriteUnlock();
    delete holder.createdParameters;
    // Another thread installed one first.
    DestroyDeviceProgram(created);
    return installed;
}

ShaderProgram::~ShaderProgram()
{
    for (SubProgram* variant : m_Variants)
        delete variant;
}

void ShaderProgram::Release()
{
    // Acquire-release lets the deleting thread see what other holders wrote before they released.
    // The count starts at 1 for the creator.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

// A variant without a device program cannot be judged yet; it is accepted and tested when
// GetMatchingSubProgram picks it. Its keywords sit in m_VariantKeywords at the variant's own index
// in m_Variants, and every change to the lists must keep that pairing.
void ShaderProgram::AddSubProgram(SubProgram* variant)
{
    if (variant == nullptr)
        return;
    m_ListGuard.WriteLock();
    if (variant->GetDeviceProgram() != nullptr && !variant->HasValidDeviceProgram() && !IsNullRenderer())
    {
        m_Excluded.push_back(variant->keywords);
        m_ListGuard.WriteUnlock();
        delete variant;
        return;
    }
    m_Variants.push_back(variant);
    m_VariantKeywords.push_back(variant->keywords);
    m_ListGuard.WriteUnlock();
}

// A variant gains 1 for each wanted keyword it has and loses 16 for each one not wanted. With A
// and B wanted, {A} scores 1, {A, B, C} scores 2 - 16 = -14 and a variant without keywords 0, so
// {A} is taken.
int ShaderProgram::FindBestVariant(const KeywordBitSet& wanted, const std::vector<KeywordBitSet>& variants,
                                   const std::vector<KeywordBitSet>& excluded)
{
    int best = -1;
    int bestScore = INT32_MIN;
    for (size_t i = 0; i < variants.size(); ++i)
    {
        const int score = PopCount(wanted, variants[i], false) - 16 * PopCount(variants[i], wanted, true);
        // Strictly greater, so the earlier variant wins a tie. The exclusion list is searched only
        // for a variant that would take the lead.
        if (score > bestScore && !Contains(excluded, variants[i]))
        {
            best = int(i);
            bestScore = score;
        }
    }
    return best;
}

// A null choice is cached too, so a set that matched nothing is not scanned for again. A choice
// whose device program failed is returned but not cached; status, if passed, tells it from a
// usable one.
SubProgram* ShaderProgram::GetMatchingSubProgram(const KeywordBitSet& wanted, KeywordBitSet* failedKeywords,
                                                 VariantStatus* status)
{
    if (status != nullptr)
        *status = kVariantOk;
    if (m_GpuProgramID == -1 && m_Variants.empty())
        return nullptr;
    const uint32_t hash = XXH32(wanted.words, sizeof(wanted.words), kShaderHashSeed);
    SubProgram* found = nullptr;
    m_CacheGuard.ReadLock();
    const bool hit = CacheFind(wanted, hash, &found);
    m_CacheGuard.ReadUnlock();
    if (hit)
        return found;

    m_Scans.fetch_add(1, std::memory_order_relaxed);
    m_ListGuard.ReadLock();
    const int best = FindBestVariant(wanted, m_VariantKeywords, m_Excluded);
    SubProgram* result = best >= 0 ? m_Variants[best] : nullptr;
    m_ListGuard.ReadUnlock();
    if (result != nullptr)
    {
        result->EnsureDeviceProgram();
        if (!result->HasValidDeviceProgram() && !IsNullRenderer())
        {
            // Excluding the wanted set drops the failed variant only if its own keywords are that
            // same set. With failedKeywords passed, the variant's set is excluded as well, so the
            // next request moves on: if {A, B} was wanted and {A} failed, a variant without
            // keywords can now win.
            AddExcluded(wanted);
            if (failedKeywords != nullptr)
            {
                AddExcluded(result->keywords);
                *failedKeywords = result->keywords;
            }
            if (status != nullptr)
                *status = kVariantDeviceProgramFailed;
            return result;
        }
    }
    m_CacheGuard.WriteLock();
    // Another thread may have cached this set during the scan, and CacheInsert does not look for
    // duplicates.
    if (!CacheFind(wanted, hash, &found))
        CacheInsert(wanted, hash, result);
    m_CacheGuard.WriteUnlock();
    return result;
}

void ShaderProgram::AddExcluded(const KeywordBitSet& set)
{
    m_ListGuard.WriteLock();
    if (!Contains(m_Excluded, set))
        m_Excluded.push_back(set);
    m_ListGuard.WriteUnlock();
}

std::vector<KeywordBitSet> ShaderProgram::GetExcluded()
{
    m_ListGuard.ReadLock();
    std::vector<KeywordBitSet> copy = m_Excluded;
    m_ListGuard.ReadUnlock();
    return copy;
}

bool ShaderProgram::HasVariantIn(const std::vector<KeywordBitSet>& sets)
{
    m_ListGuard.ReadLock();
    bool any = false;
    for (const KeywordBitSet& set : m_VariantKeywords)
        any = any || Contains(sets, set);
    m_ListGuard.ReadUnlock();
    return any;
}

// Removed variants are deleted here, so pointers to them from an earlier GetMatchingSubProgram
// must no longer be used.
void ShaderProgram::RemoveVariants(const std::vector<KeywordBitSet>& sets)
{
    m_ListGuard.WriteLock();
    for (size_t i = 0; i < m_Variants.size();)
    {
        if (!Contains(sets, m_VariantKeywords[i]))
        {
            ++i;
            continue;
        }
        // i does not advance, because the variant moved in from the end is still untested.
        // Removing A and C from [A, B, C] gives [C, B], then [B].
        delete m_Variants[i];
        m_Variants[i] = m_Variants.back();
        m_VariantKeywords[i] = m_VariantKeywords.back();
        m_Variants.pop_back();
        m_VariantKeywords.pop_back();
    }
    m_ListGuard.WriteUnlock();
    // Cached choices may name removed variants.
    m_CacheGuard.WriteLock();
    ClearCache();
    m_CacheGuard.WriteUnlock();
}

// All bits set marks a free bucket. All bits clear could not, as the empty keyword set is a valid
// key. A real key must therefore leave at least one bit clear.
bool ShaderProgram::IsEmptyKey(const KeywordBitSet& key)
{
    for (uint32_t word : key.words)
        if (word != 0xFFFFFFFFu)
            return false;
    return true;
}

// The step grows by one each time: hash 30 in 32 buckets tries slots 30, 31, 1, 4 and so on, which
// reaches every bucket of a power-of-two table. A free bucket ends the search; that holds because
// entries are never removed singly, only all at once.
bool ShaderProgram::CacheFind(const KeywordBitSet& key, uint32_t hash, SubProgram** out) const
{
    if (m_Buckets.empty())
        return false;
    const size_t mask = m_Buckets.size() - 1;
    size_t slot = hash & mask;
    for (size_t step = 1; step <= m_Buckets.size(); ++step)
    {
        const Bucket& bucket = m_Buckets[slot];
        if (IsEmptyKey(bucket.key))
            return false;
        if (bucket.hash == hash && bucket.key == key)
        {
            *out = bucket.value;
            return true;
        }
        slot = (slot + step) & mask;
    }
    return false;
}

// Entries must be inserted anew because their slots depend on the table size; the stored hash
// saves computing it again.
void ShaderProgram::Rehash(size_t buckets)
{
    std::vector<Bucket> old;
    old.swap(m_Buckets);
    Bucket empty;
    memset(empty.key.words, 0xFF, sizeof(empty.key.words));
    m_Buckets.assign(buckets, empty);
    m_CacheEntries = 0;
    for (const Bucket& bucket : old)
        if (!IsEmptyKey(bucket.key))
            CacheInsert(bucket.key, bucket.hash, bucket.value);
}

void ShaderProgram::CacheInsert(const KeywordBitSet& key, uint32_t hash, SubProgram* value)
{
    if (m_Buckets.empty())
        Rehash(kMinCacheBuckets);
    // Kept below half full.
    if (2 * (m_CacheEntries + 1) >= m_Buckets.size())
        Rehash(m_Buckets.size() * 2);
    const size_t mask = m_Buckets.size() - 1;
    size_t slot = hash & mask;
    // Ends because a free bucket is always left: 32 buckets hold at most 15 entries, and the 16th
    // insertion doubles the table first.
    for (size_t step = 1; !IsEmptyKey(m_Buckets[slot].key); ++step)
        slot = (slot + step) & mask;
    m_Buckets[slot] = Bucket{key, hash, value};
    ++m_CacheEntries;
}

// Leaves no buckets, so CacheFind misses at once and the next insertion starts again from
// kMinCacheBuckets.
void ShaderProgram::ClearCache()
{
    m_Buckets.clear();
    m_CacheEntries = 0;
}

bool CheckGpuProgramTypeUsable(int32_t programType, const Shader*)
{
    const GraphicsApiKind api = CurrentApi();
    if (IsNullRenderer() || programType == 0 || programType > kGpuProgramVulkan)
        return true;
    if (programType >= kGpuProgramGLFirst && programType <= kGpuProgramGLLast)
        return (api == kGfxApiOpenGLCore || api == kGfxApiOpenGLES2 || api == kGfxApiOpenGLES3) &&
               OpenGLSupportsProgramType(programType);
    if (programType >= kGpuProgramD3D9VertexFirst && programType < kGpuProgramD3D11VertexLow)
        return api == kGfxApiD3D9;
    // Direct3D 11 feature-level classes below 3 are level 9 hardware.
    const bool level9 = GetGraphicsCaps().d3d11FeatureLevel < 3;
    // On Direct3D 11 the two groups exclude each other: class 2 runs just these two low types,
    // class 3 just the ones tested next.
    if (programType == kGpuProgramD3D11VertexLow || programType == kGpuProgramD3D11PixelLow)
        return api == kGfxApiD3D11 && level9;
    if (programType >= kGpuProgramD3D11VertexFirst && programType <= kGpuProgramD3D11Domain)
        return (api == kGfxApiD3D11 && !level9) || api == kGfxApiXboxOne || api == kGfxApiD3D12;
    if (programType == kGpuProgramVulkan)
        return api == kGfxApiVulkan;
    return false;
}

SubProgram* CreateGpuProgram(const SerializedSubProgram& record, PropertyNameSet* usedProperties, const Shader* shader)
{
    // A tier below 3 must equal the active one; records of tier 3 or more pass on every tier.
    if (record.m_ShaderHardwareTier < 3 && record.m_ShaderHardwareTier != GetGraphicsCaps().activeTier)
        return nullptr;
    const char* shaderName = shader != nullptr ? shader->GetName() : "";
    if (record.m_BlobIndex != SerializedSubProgram::kNoBlobIndex && record.m_Code.Empty() && !IsNullRenderer())
        WarningStringObject(FormatString("Failed to find expected binary shader data in '%s'.", shaderName), shader);
    if (!CheckGpuProgramTypeUsable(record.m_GpuProgramType, shader))
        return nullptr;
    SubProgram* variant = new (std::nothrow) SubProgram();
    if (variant == nullptr)
        return nullptr;
    variant->shaderName = String(shaderName);
    variant->programType = record.m_GpuProgramType;
    variant->code.Assign(record.m_Code.Data(), record.m_Code.Size());
    variant->usedProperties = usedProperties;
    variant->keywords = record.m_Keywords;
    variant->parameters = new (std::nothrow) GpuProgramParameters();
    if (variant->parameters == nullptr ||
        !FillGpuProgramParameters(record, shader, *variant->parameters, variant->channels, usedProperties))
    {
        delete variant;
        return nullptr;
    }
    return variant;
}

ShaderProgram* CreateShaderProgram(const SerializedProgram& program, int32_t stage, int32_t gpuProgramID,
                                   PropertyNameSet* usedProperties, const Shader* shader)
{
    ShaderProgram* result = new (std::nothrow) ShaderProgram(gpuProgramID, stage);
    if (result == nullptr)
        return nullptr;
    bool first = true;
    for (const SerializedSubProgram& record : program.m_SubPrograms)
    {
        SubProgram* variant = CreateGpuProgram(record, usedProperties, shader);
        if (variant == nullptr)
            continue;
        // Comes before AddSubProgram, which can reject only a variant that already has a device
        // program, and may delete it. Records skipped above do not use up this turn.
        if (first)
            variant->EnsureDeviceProgram();
        first = false;
        result->AddSubProgram(variant);
    }
    return result;
}
