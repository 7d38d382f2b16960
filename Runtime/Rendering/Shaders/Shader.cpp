/*
 * Turns a serialized shader into the runtime form used for drawing. Reading fills the description,
 * decompresses one compiler platform's programs and sets m_NeedsParse; EnsureParsed, reached at
 * awake or when another shader looks this one up, then hands both to a ParsedShader and releases
 * them. A shader without a usable subshader points at one shared error form, which exists once
 * GetErrorShader has succeeded. That form belongs to s_SharedErrorForm and not to the shaders
 * pointing at it, so DestroyParsedForm compares against it before deleting.
 */
#include "Runtime/Rendering/Shaders/Shader.h"

#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/ParsedShader.h"
#include "Runtime/Rendering/Shaders/ScriptMapper.h"
#include "Runtime/Rendering/Shaders/ShaderProgramBlob.h"
#include "Runtime/Shell/Objects/BuiltinResourceManager.h"

namespace
{
Shader* s_ErrorShader = nullptr;
Shader* s_ClearShader = nullptr;
// Set by GetErrorShader from the error shader's own form and freed by ReleaseErrorShaderForm;
// shaders that point at it do not own it.
ParsedShader* s_SharedErrorForm = nullptr;
ImmediateModePassRecord s_ImmediatePass;

// Compiler platform by renderer number; 20 is none.
const uint32_t kCompilerPlatforms[] = {20, 1,  4,  20, 0,  20, 20, 20, 5,  20, 20, 9,
                                       10, 11, 12, 20, 14, 15, 4,  16, 17, 18, 19};

Shader* LoadBuiltinShader(const char* name)
{
    return ObjectCast<Shader>(GetBuiltinResourceManager().GetResource(TypeOf<Shader>(), name));
}
} // namespace

// The shared form may still be null here. m_NeedsParse starts true, so EnsureParsed parses even
// when this initial pointer is not null.
Shader::Shader(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_ParsedForm(s_SharedErrorForm), m_Description(new SerializedShader()),
      m_ProgramBlob(kMemShader)
{
}

// Forgetting the built-in pointers lets the next GetErrorShader or GetClearShader load them again.
// The runtime form is released in BeforeDestroy, not here.
Shader::~Shader()
{
    if (s_ErrorShader == this)
        s_ErrorShader = nullptr;
    if (s_ClearShader == this)
        s_ClearShader = nullptr;
}

void Shader::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{kClassID, "Shader"};
    info.facts.awakeBucket = kAwakeBucketShaders;
    info.facts.awakeBucketExact = true;
    RegisterObjectClass<Shader>(registry, info);
}

template <class TransferFunction> void Shader::TransferProgramBlob(TransferFunction& transfer)
{
    // Parallel arrays: entry i of the first four describes one platform, and its offset and
    // compressed length select a range of the single compressed array.
    DynamicArray<uint32_t> platforms(kMemShader), offsets(kMemShader), compressedLengths(kMemShader),
        decompressedLengths(kMemShader);
    DynamicArray<uint8_t> compressed(kMemShader);
    // The compressed programs are not kept after load: a write stores empty arrays.
    transfer.Transfer(platforms, "platforms");
    transfer.Transfer(offsets, "offsets");
    transfer.Transfer(compressedLengths, "compressedLengths");
    transfer.Transfer(decompressedLengths, "decompressedLengths");
    transfer.Transfer(compressed, "compressedBlob");
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
        LoadProgramBlob(platforms, offsets, compressedLengths, decompressedLengths, compressed);
}

template <class TransferFunction> void Shader::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    SerializedShader* description = m_Description.get();
    SerializedShader empty;
    // A parse releases the description, so a second read needs a new one. A write after the parse
    // takes the description from the shader's own form, or an empty one when it has none, so the
    // stream keeps the same fields.
    if constexpr (TransferFunction::IsReading())
        description = &GetOrCreateDescription();
    else if (description == nullptr)
        description =
            m_ParsedForm != nullptr && m_ParsedForm != s_SharedErrorForm ? &m_ParsedForm->GetDescription() : &empty;
    transfer.Transfer(*description, "m_ParsedForm");
    TransferProgramBlob(transfer);
    transfer.Transfer(m_Dependencies, "m_Dependencies");
    // A written shader resolves names only through its dependencies.
    bool baked = TransferFunction::IsWriting() ? true : m_ShaderIsBaked;
    transfer.Transfer(baked, "m_ShaderIsBaked");
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
    {
        m_ShaderIsBaked = baked;
        // The old runtime form stays in place until the next EnsureParsed replaces it.
        m_NeedsParse = true;
    }
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(Shader)

SerializedShader& Shader::GetOrCreateDescription()
{
    if (m_Description == nullptr)
        m_Description.reset(new SerializedShader());
    return *m_Description;
}

uint32_t Shader::GetCompilerPlatform(int32_t renderer, int featureLevelClass)
{
    // Direct3D 11 bypasses the table: feature-level class 2 gives 8, class 3 gives 4.
    if (renderer == kGfxApiD3D11)
        return featureLevelClass < 3 ? 8 : 4;
    // The table has 23 entries, so renderer 22 gives 19 while renderer 23 is out of range.
    if (renderer < 0 || renderer >= int32_t(sizeof(kCompilerPlatforms) / sizeof(kCompilerPlatforms[0])))
        return kNoCompilerPlatform;
    return kCompilerPlatforms[renderer];
}

uint32_t Shader::ChooseBlobPlatformIndex(const DynamicArray<uint32_t>& platforms)
{
    const GfxDevice* device = GetRealGfxDevice();
    const int32_t renderer = device != nullptr ? device->GetRenderer() : kGfxApiNull;
    if (renderer == kGfxApiNull)
        return 0;
    const uint32_t wanted = GetCompilerPlatform(renderer, GetGraphicsCaps().d3d11FeatureLevel);
    // With platforms {4, 9}, a wanted 9 returns index 1; a wanted 15 logs the error and returns 0.
    for (size_t i = 0; i < platforms.Size(); ++i)
        if (platforms[i] == wanted)
            return static_cast<uint32_t>(i);
    ErrorString(FormatString("Desired shader compiler platform %u is not available in shader blob", wanted));
    return 0;
}

void Shader::LoadProgramBlob(const DynamicArray<uint32_t>& platforms, const DynamicArray<uint32_t>& offsets,
                             const DynamicArray<uint32_t>& compressedLengths,
                             const DynamicArray<uint32_t>& decompressedLengths, const DynamicArray<uint8_t>& compressed)
{
    // Cleared first, so each early return below leaves an empty blob and not the programs of an
    // earlier load.
    m_ProgramBlob.ClearDealloc();
    if (platforms.Empty())
        return;
    const uint32_t i = ChooseBlobPlatformIndex(platforms);
    // The arrays are read separately and may differ in length, so the index is checked against
    // each one it is used on.
    if (i >= decompressedLengths.Size() || i >= offsets.Size() || i >= compressedLengths.Size())
        return;
    // A range outside the compressed data, or data that does not decode to the
    // stated size, leaves the blob empty: variants that need it then fail.
    DecompressProgramBlob(compressed.Data(), compressed.Size(), offsets[i], compressedLengths[i],
                          decompressedLengths[i], m_ProgramBlob);
}

void Shader::InvalidateImmediateModePass()
{
    // Instance ID 0 is the record's initial value and stands for no shader, so an object with ID 0
    // must not match it.
    if (s_ImmediatePass.shaderInstanceID == GetInstanceID() && GetInstanceID() != 0)
        s_ImmediatePass.passIndex = -1;
}

void Shader::DestroyParsedForm()
{
    if (m_ParsedForm != nullptr && m_ParsedForm != s_SharedErrorForm)
        delete m_ParsedForm;
    m_ParsedForm = nullptr;
}

bool Shader::CreateParsedForm()
{
    // Cleared before the parse, so a shader that ends with the shared error form is not parsed
    // again by each EnsureParsed. If no shared form exists yet, m_ParsedForm stays null and a
    // later EnsureParsed returns here to pick it up.
    m_NeedsParse = false;
    if (m_ParsedForm != s_SharedErrorForm)
    {
        // The recorded pass index refers to the form about to be deleted.
        InvalidateImmediateModePass();
        DestroyParsedForm();
    }
    m_ParsedForm = nullptr;
    // Parsing again after the description was released keeps the error form.
    if (m_Description != nullptr)
    {
        if (!m_Description->m_Name.Empty())
            SetName(m_Description->m_Name.CStr());
        // Read now because the description is moved into the form below.
        const bool quiet = m_Description->m_DisableNoSubshadersMessage;
        // m_ParsedForm is null during the parse, so EnsureParsed on this shader would start a
        // second one. FindShaderWhileParsing tests this flag before calling it, which ends
        // fallback cycles.
        m_IsParsing = true;
        ParsedShader* form = new ParsedShader(*this, std::move(*m_Description), m_ProgramBlob);
        m_IsParsing = false;
        if (form->GetSubShaderCount() == 0)
        {
            delete form;
            if (!quiet)
                PrintfConsole("ERROR: Shader Shader is not supported on this GPU (none of subshaders/fallbacks are "
                              "suitable)\n");
        }
        else
            m_ParsedForm = form;
        // Both inputs are released even when the form was rejected; another real parse needs the
        // shader to be read again.
        m_Description.reset();
        m_ProgramBlob.ClearDealloc();
    }
    if (m_ParsedForm == nullptr)
    {
        PrintfConsole("WARNING: Shader Unsupported: '%s' - Setting to default shader.\n", GetName());
        m_ParsedForm = s_SharedErrorForm;
        return false;
    }
    return true;
}

bool Shader::IsSupported() const
{
    // Compares pointers only. Once the error shader's form has become the shared one, the error
    // shader itself also reports false.
    return m_ParsedForm != s_SharedErrorForm;
}

void Shader::EnsureParsed()
{
    if (!m_NeedsParse && m_ParsedForm != nullptr)
        return;
    CreateParsedForm();
}

void Shader::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    (void)awakeMode;
    EnsureParsed();
}

void Shader::Reset()
{
    Super::Reset();
    if (m_ParsedForm == s_SharedErrorForm)
    {
        // Drops the pointer without deleting, since the form is shared. A shader with its own form
        // keeps it.
        m_ParsedForm = nullptr;
        m_NeedsParse = true;
    }
}

void Shader::UseErrorForm()
{
    // m_NeedsParse is not touched: when it is false and a shared form exists, later EnsureParsed
    // calls leave the replacement in place.
    InvalidateImmediateModePass();
    DestroyParsedForm();
    m_ParsedForm = s_SharedErrorForm;
}

void Shader::BeforeDestroy()
{
    // Materials that drew with this shader move to the error shader.
    Material::ResetCachesOfAllMaterials(this);
    InvalidateImmediateModePass();
    // For the error shader whose form is shared, this drops the pointer without deleting, so
    // shaders that fell back to the form can go on using it.
    DestroyParsedForm();
    m_Description.reset();
    Super::BeforeDestroy();
}

Shader* Shader::GetDependency(const char* name)
{
    // Parsing moves the description into the runtime form, so the form is asked first and
    // m_Description serves only when there is none.
    EnsureParsed();
    const SerializedShader* description =
        m_ParsedForm != nullptr ? &m_ParsedForm->GetSerializedDescription() : m_Description.get();
    if (description == nullptr || name == nullptr)
        return nullptr;
    // The first entry with this name decides: if its target cannot be found the result is null,
    // and later entries are not tried.
    for (const SerializedShaderDependency& dependency : description->m_Dependencies)
        if (strcmp(dependency.from.CStr(), name) == 0)
            return FindShaderWhileParsing(dependency.to.CStr());
    return nullptr;
}

Shader* Shader::FindShaderWhileParsing(const char* name)
{
    if (name == nullptr)
        return nullptr;
    Shader* found = nullptr;
    if (m_ShaderIsBaked)
    {
        const char* renamed = ScriptMapper::MapLegacyShaderName(name);
        for (PPtr<Shader>& dependency : m_Dependencies)
        {
            if (dependency.GetInstanceID() == 0)
                continue;
            Shader* shader = dependency;
            if (shader == nullptr || shader->m_IsParsing)
                continue;
            // Must come before the name comparison, because CreateParsedForm sets the object's
            // name from the description.
            shader->EnsureParsed();
            if (strcmp(shader->GetName(), name) == 0 || (renamed != nullptr && strcmp(shader->GetName(), renamed) == 0))
            {
                found = shader;
                break;
            }
        }
        // A baked shader stops here even without a match; the script mapper is not asked.
        return found;
    }
    ScriptMapper* mapper = GetScriptMapper();
    found = mapper != nullptr ? mapper->FindShader(name) : nullptr;
    // A shader whose parse is under way up the chain closes a cycle: not found.
    if (found == nullptr || found->m_IsParsing)
        return nullptr;
    found->EnsureParsed();
    // Each shader found through the mapper is recorded once, so the list is complete when this
    // shader is written and later resolves names as a baked one.
    for (const PPtr<Shader>& dependency : m_Dependencies)
        if (dependency.GetInstanceID() == found->GetInstanceID())
            return found;
    m_Dependencies.push_back(PPtr<Shader>(found));
    return found;
}

Shader* GetErrorShader()
{
    if (s_ErrorShader == nullptr)
    {
        s_ErrorShader = LoadBuiltinShader("Internal-ErrorShader.shader");
        if (s_ErrorShader != nullptr)
        {
            s_ErrorShader->EnsureParsed();
            // An error shader loaded again after the first was destroyed
            // keeps its own form: the shared one may still serve shaders
            // that fell back to it, and is released with the graphics.
            if (s_SharedErrorForm == nullptr && s_ErrorShader->GetParsedForm() != nullptr &&
                s_ErrorShader->IsSupported())
                s_SharedErrorForm = s_ErrorShader->GetParsedForm();
        }
    }
    return s_ErrorShader;
}

Shader* GetClearShader()
{
    // Unlike GetErrorShader, this does not call EnsureParsed on the loaded shader.
    if (s_ClearShader == nullptr)
        s_ClearShader = LoadBuiltinShader("Internal-Clear.shader");
    return s_ClearShader;
}

ParsedShader* GetSharedErrorForm()
{
    return s_SharedErrorForm;
}

void ReleaseErrorShaderForm()
{
    ParsedShader* form = s_SharedErrorForm;
    s_SharedErrorForm = nullptr;
    // The error shader must forget the form before the delete. Otherwise its DestroyParsedForm
    // would compare the old pointer with the now null s_SharedErrorForm, take it for its own and
    // free it a second time.
    if (s_ErrorShader != nullptr && s_ErrorShader->GetParsedForm() == form)
        s_ErrorShader->ForgetParsedForm();
    delete form;
}
