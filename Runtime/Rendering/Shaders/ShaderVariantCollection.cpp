/*
 * Keeps a list of shader variants per shader instance id and draws each one once, so that the
 * device has met it before real rendering needs it. Add and Remove edit the list through binary
 * searches and clear the warmed-up flag; WarmUp then runs again over the whole list. WarmUp and
 * WarmupAllShaders share the same steps: open a frame if none is running, set up one degenerate
 * triangle and a known projection, then apply a pass per keyword set and draw. Saving goes through
 * record types that hold keyword names instead of bits.
 */
#include "Runtime/Rendering/Shaders/ShaderVariantCollection.h"

#include <algorithm>
#include <set>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/GfxDevice/Core/DynamicGeometryBuffer.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Rendering/Mesh/MeshVertexFormatManager.h"
#include "Runtime/Rendering/Shaders/ParsedShader.h"
#include "Runtime/Rendering/Shaders/SerializedShader.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"
#include "Runtime/Shell/Loop/TimeSource.h"

// The binary searches in Add, Remove and Contains depend on this order, and it must agree with
// operator==. With equal pass types, word 7 decides first: words[1] = 1, words[0] = 0 sorts after
// words[1] = 0, words[0] = 9.
bool operator<(const VariantInfo& a, const VariantInfo& b)
{
    if (a.passType != b.passType)
        return a.passType < b.passType;
    for (int w = 7; w >= 0; --w)
        if (a.keywords.words[w] != b.keywords.words[w])
            return a.keywords.words[w] < b.keywords.words[w];
    return false;
}

void ShaderVariantCollection::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<ShaderVariantCollection>(registry, {200, "ShaderVariantCollection"});
}

namespace
{

constexpr int32_t kWarmupVertexStride = 60;

// The stored forms: a variant's keywords as their joined names.
struct VariantInfoRecord
{
    String keywords;
    int32_t passType = 0;
    static const char* GetTypeString() { return "VariantInfo"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(keywords, "keywords");
        transfer.Transfer(passType, "passType");
    }
};

// Adds nothing to the vector it derives from; the separate type exists so that SerializeTraits can
// give it the type name "set".
template <class T> class SerializedSet : public TransferVector<T>
{
};

struct ShaderInfoRecord
{
    SerializedSet<VariantInfoRecord> variants;
    static const char* GetTypeString() { return "ShaderInfo"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(variants, "variants");
    }
};

// Returns a pointer into the map's own entry, or null when the shader has none. The pointer is
// good only while that entry stays in the map. The shader itself must not be null, which the
// callers check first.
std::vector<VariantInfo>* FindVariants(std::map<int32_t, ShaderInfo>& shaders, const Shader* shader)
{
    auto it = shaders.find(shader->GetInstanceID());
    return it != shaders.end() ? &it->second.variants : nullptr;
}

// The degenerate triangle every warm-up draw draws.
struct WarmupGeometry
{
    DynamicGeometryBuffer* buffer = nullptr;
    DynamicGeometryChunkHandle chunk;
    bool valid = false;

    // Takes room for three vertices of 60 bytes and zeroes all 180, so the corners coincide and no
    // pixel is covered. If no chunk can be had, valid stays false and WarmupDraw still applies the
    // passes but draws nothing.
    explicit WarmupGeometry(GfxDevice& device)
    {
        buffer = device.GetDynamicGeometryBuffer();
        if (buffer == nullptr || !buffer->GetChunk(kWarmupVertexStride, 3, 0, 0, &chunk) || chunk.vertexData == nullptr)
            return;
        memset(chunk.vertexData, 0, 3 * kWarmupVertexStride);
        // The handle is kept after the release, since every WarmupDraw draws this same chunk
        // again.
        buffer->ReleaseChunk(chunk, 3, 0);
        valid = true;
    }
};

// Saves the matrices, loads the warm-up projection and puts them back.
struct WarmupMatrices
{
    GfxDevice& device;
    Matrix4x4f world, view, projection;

    explicit WarmupMatrices(GfxDevice& d) : device(d)
    {
        // Copied by value, because the device's own matrices change during the warm-up and the
        // destructor needs the earlier ones.
        world = *device.GetWorldMatrix();
        view = *device.GetViewMatrix();
        projection = *device.GetSourceProjectionMatrix();
        Matrix4x4f ortho;
        ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
        device.SetProjectionMatrix(&ortho);
    }
    ~WarmupMatrices()
    {
        device.SetWorldMatrix(&world);
        device.SetViewMatrix(&view);
        device.SetProjectionMatrix(&projection);
    }
};

// Begins a frame when none is under way; false when the device cannot draw.
bool BeginWarmupFrame(GfxDevice& device, bool* began)
{
    *began = false;
    // The caller must end the frame only if it was begun here, which began reports. When the
    // device turns out unable to draw, a frame begun here is ended before returning, so a false
    // result leaves the caller nothing to undo.
    if (!device.IsInsideFrame())
    {
        device.BeginFrame();
        *began = true;
    }
    if (device.IsValidState())
        return true;
    if (*began)
        device.EndFrame();
    *began = false;
    return false;
}

// Applies one pass with one keyword set, then draws the triangle. True means that the pass was
// applied, even when there was no geometry to draw.
bool WarmupDraw(GfxDevice& device, WarmupGeometry& geometry, Shader& shader, ShaderPass& pass,
                const KeywordBitSet& keywords)
{
    ShaderGlobalState* global = GetShaderGlobalState();
    // Works on a copy of the global state with only the keywords replaced, so the global keywords
    // stay as they were.
    ShaderGlobalState record(global != nullptr ? *global : ShaderGlobalState());
    record.keywords = keywords;
    ParsedShader* form = shader.GetParsedForm();
    const int result = pass.Apply(0, &form->GetDefaultProperties(), record, &shader, 0);
    // Apply gives -1 on failure; any other result is the mask of vertex channels, from which the
    // vertex declaration is built.
    if (result == -1)
        return false;
    if (geometry.valid)
    {
        const uint32_t channels = static_cast<uint32_t>(result);
        VertexDeclaration* declaration =
            device.GetVertexDeclaration(MeshVertexFormatManager::BuildChannelLayout(channels));
        geometry.buffer->DrawChunk(geometry.chunk, channels, channels, declaration, nullptr, 0);
    }
    return true;
}
} // namespace

// Everything but the type name comes from the vector's traits, so a set is stored just as a vector
// is.
template <class T> struct SerializeTraits<SerializedSet<T>> : SerializeTraits<TransferVector<T>>
{
    static const char* GetTypeString() { return "set"; }
};

// Writing builds the stored form from m_Shaders, and reading rebuilds m_Shaders from it. A PPtr
// remap pass does both: it fills the records, lets the transfer change the shader references, and
// then rebuilds the map under the new instance ids.
template <class TransferFunction> void ShaderVariantCollection::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    SerializedMap<SerializedPair<PPtr<Shader>, ShaderInfoRecord>> stored;
    if constexpr (!TransferFunction::IsReading())
        for (const auto& [id, info] : m_Shaders)
        {
            SerializedPair<PPtr<Shader>, ShaderInfoRecord> pair;
            pair.first = PPtr<Shader>::FromInstanceID(id);
            for (const VariantInfo& v : info.variants)
            {
                // The pass type is stored as a number, but the keywords as text, which
                // ParseKeywordString turns back into bits on reading.
                VariantInfoRecord record;
                const std::vector<const char*> names = GetKeywordNames(v.keywords);
                JoinKeywordNames(names, record.keywords);
                record.passType = v.passType;
                pair.second.variants.push_back(record);
            }
            stored.push_back(pair);
        }
    transfer.Transfer(stored, "m_Shaders");
    if constexpr (TransferFunction::IsReading() || TransferFunction::IsRemapPPtrTransfer())
    {
        m_Shaders.clear();
        for (const auto& pair : stored)
        {
            ShaderInfo info;
            for (const VariantInfoRecord& record : pair.second.variants)
            {
                VariantInfo v;
                ParseKeywordString(record.keywords.CStr(), v.keywords);
                v.passType = record.passType;
                info.variants.push_back(v);
            }
            // emplace keeps the first entry if two stored shaders have the same instance id.
            m_Shaders.emplace(pair.first.GetInstanceID(), std::move(info));
        }
    }
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(ShaderVariantCollection)

KeywordBitSet ShaderVariantCollection::KeywordsFromNames(const std::vector<std::string>& names)
{
    // A name that is not yet known is registered by GetOrCreate, not dropped. Repeated names set
    // the same bit again.
    KeywordBitSet set;
    for (const std::string& name : names)
    {
        const String trimmed = TrimString(String(name.c_str()), " \t");
        if (!trimmed.Empty())
            set.Set(KeywordRegistry::GetOrCreate(trimmed.CStr()));
    }
    return set;
}

// Inserts at the lower bound, which keeps the list sorted and finds duplicates in one search.
// False means a null shader, a pass type outside 0 to 13, or a variant already present; in those
// cases the warmed-up flag is left alone.
bool ShaderVariantCollection::Add(Shader* shader, int32_t passType, const KeywordBitSet& keywords)
{
    if (shader == nullptr || passType < 0 || passType >= 14)
        return false;
    std::vector<VariantInfo>& variants = m_Shaders[shader->GetInstanceID()].variants;
    const VariantInfo v{keywords, passType};
    auto it = std::lower_bound(variants.begin(), variants.end(), v);
    if (it != variants.end() && *it == v)
        return false;
    variants.insert(it, v);
    m_WarmedUp = false;
    return true;
}

// Only a real removal clears the warmed-up flag; a variant that is not found returns false and
// changes nothing.
bool ShaderVariantCollection::Remove(Shader* shader, int32_t passType, const KeywordBitSet& keywords)
{
    if (shader == nullptr || passType < 0 || passType >= 14)
        return false;
    std::vector<VariantInfo>* variants = FindVariants(m_Shaders, shader);
    if (variants == nullptr)
        return false;
    const VariantInfo v{keywords, passType};
    auto it = std::lower_bound(variants->begin(), variants->end(), v);
    if (it == variants->end() || !(*it == v))
        return false;
    variants->erase(it);
    m_WarmedUp = false;
    return true;
}

bool ShaderVariantCollection::Contains(Shader* shader, int32_t passType, const KeywordBitSet& keywords) const
{
    if (shader == nullptr || passType < 0 || passType >= 14)
        return false;
    // The cast only lets this const method share FindVariants; nothing is modified through the
    // pointer.
    std::vector<VariantInfo>* variants = FindVariants(const_cast<std::map<int32_t, ShaderInfo>&>(m_Shaders), shader);
    const VariantInfo v{keywords, passType};
    return variants != nullptr && std::binary_search(variants->begin(), variants->end(), v);
}

void ShaderVariantCollection::Clear()
{
    m_Shaders.clear();
    m_WarmedUp = false;
}

int ShaderVariantCollection::GetVariantCount() const
{
    int count = 0;
    for (const auto& entry : m_Shaders)
        count += int(entry.second.variants.size());
    return count;
}

// Does nothing on repeated calls until Add, Remove or Clear changes the list.
void ShaderVariantCollection::WarmUp()
{
    if (m_WarmedUp)
        return;
    m_WarmedUp = true;
    GfxDevice* device = GetGfxDevice();
    if (m_Shaders.empty() || device == nullptr)
        return;
    bool began = false;
    if (!BeginWarmupFrame(*device, &began))
        return;
    {
        // The inner scope makes the matrices go back before EndFrame, while the frame is still
        // open.
        WarmupGeometry geometry(*device);
        WarmupMatrices matrices(*device);
        for (const auto& [id, info] : m_Shaders)
        {
            // The map holds ids, not pointers, so a shader may fail to resolve; it is then skipped
            // and its variants stay listed.
            Shader* shader = PPtr<Shader>::FromInstanceID(id).Resolve();
            if (shader == nullptr || shader->GetParsedForm() == nullptr)
                continue;
            for (const VariantInfo& v : info.variants)
                if (ShaderPass* pass = shader->GetParsedForm()->FindPassOfTypeWithinLOD(v.passType, nullptr))
                    if (pass->GetKind() == kShaderPassNormal)
                        WarmupDraw(*device, geometry, *shader, *pass, v.keywords);
        }
    }
    if (began)
        device->EndFrame();
}

void WarmupAllShaders()
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    bool began = false;
    if (!BeginWarmupFrame(*device, &began))
        return;
    const double start = GetHighResolutionTime();
    int shaderCount = 0, combinations = 0;
    {
        WarmupGeometry geometry(*device);
        WarmupMatrices matrices(*device);
        std::set<const ShaderPass*> seenPasses;
        std::set<const ShaderProgram*> seenPrograms;
        DynamicArray<Object*> shaders(kMemTempAlloc);
        Object::FindObjectsOfType(TypeOf<Shader>(), shaders);
        for (Object* object : shaders)
        {
            Shader& shader = static_cast<Shader&>(*object);
            ParsedShader* form = shader.GetParsedForm();
            if (form == nullptr)
                continue;
            ++shaderCount;
            for (int s = 0; s < form->GetSubShaderCount(); ++s)
                for (ShaderPass* pass : form->GetSubShader(s).passes)
                {
                    // The kind is tested first, so only normal passes enter the set, and a pass
                    // that is met again is skipped.
                    if (pass->GetKind() != kShaderPassNormal || !seenPasses.insert(pass).second)
                        continue;
                    ShaderProgram* vertex = pass->GetProgram(kShaderStageVertex);
                    ShaderProgram* fragment = pass->GetProgram(kShaderStageFragment);
                    ShaderProgram* program = vertex;
                    // Each draw applies the whole pass, so one stage's keyword sets are enough to
                    // drive it, and the stage with more variants is taken. With 4 vertex and 8
                    // fragment variants the 8 fragment sets are used; a tie also goes to the
                    // fragment stage.
                    if (fragment != nullptr &&
                        (vertex == nullptr || fragment->GetVariantCount() >= vertex->GetVariantCount()))
                        program = fragment;
                    if (program == nullptr)
                    {
                        // A pass without either program has no variants to draw but still counts
                        // as one combination.
                        ++combinations;
                        continue;
                    }
                    // Passes can share a program; its variants are drawn only with the first pass
                    // that brings it.
                    if (!seenPrograms.insert(program).second)
                        continue;
                    for (int v = 0; v < program->GetVariantCount(); ++v)
                        if (WarmupDraw(*device, geometry, shader, *pass, program->GetVariant(v)->keywords))
                            ++combinations;
                }
        }
    }
    PrintfConsole("Shader warmup: %i shaders %i combinations %.3fs\n", shaderCount, combinations,
                  GetHighResolutionTime() - start);
    if (began)
        device->EndFrame();
}
