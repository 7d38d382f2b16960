/*
 * Keeps a procedural material's inputs, output textures and flags, and passes the work of
 * generating to the SubstanceSystem. Loading prepares one record for each texture, setters limit
 * and store input values, and RequestRebuild is the separate step that queues the material.
 * CreateSnapshot copies the state for the worker and ApplySnapshot merges the result back without
 * losing inputs set in between. m_Data.records and m_Textures run in parallel by index, and
 * m_Data.textureInputs follows the order of the texture inputs. Once frozen, a material refuses
 * changes; once broken, it no longer queues rebuilds.
 */
#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"

#include <cmath>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Mono/Behaviours/MonoBehaviour.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/ProceduralMaterials/ProceduralTexture.h"
#include "Runtime/ProceduralMaterials/SubstanceArchive.h"
#include "Runtime/ProceduralMaterials/SubstancePreset.h"
#include "Runtime/ProceduralMaterials/SubstanceSystem.h"
#include "Runtime/ProceduralMaterials/VisibleIf.h"
#include "Runtime/Rendering/Textures/Texture2D.h"

bool IsSubstancePlayModeActive()
{
    return IsWorldPlaying();
}

ProceduralMaterial::ProceduralMaterial(MemoryLabel label, ObjectCreationMode mode) : Material(label, mode) {}

ProceduralMaterial::~ProceduralMaterial() = default;

SORVI_IMPLEMENT_OBJECT_SERIALIZE(ProceduralMaterial)

void ProceduralMaterial::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{185, "ProceduralMaterial"};
    // The system is created and destroyed with the class itself, which is why the methods below
    // test GetSubstanceSystem() for null.
    info.initCallback = &ProceduralMaterial::InitializeClass;
    info.cleanupCallback = &ProceduralMaterial::CleanupClass;
    RegisterObjectClass<ProceduralMaterial>(registry, info);
}

void ProceduralMaterial::InitializeClass()
{
    CreateSubstanceSystem();
}

void ProceduralMaterial::CleanupClass()
{
    DestroySubstanceSystem();
}

void ProceduralMaterial::SetSubstancePackage(SubstanceArchive* archive)
{
    m_SubstancePackage = PPtr<SubstanceArchive>(archive);
}

// Can return an archive that is loaded but not yet awake, and null when neither lookup finds one.
SubstanceArchive* ProceduralMaterial::GetSubstancePackage() const
{
    if (SubstanceArchive* archive = m_SubstancePackage.Resolve())
        return archive;
    // While its file loads, the archive may be read but not yet awake.
    return ObjectCast<SubstanceArchive>(FindObjectDuringLoad(m_SubstancePackage.GetInstanceID(), true));
}

void ProceduralMaterial::OnCreatedOrLoaded(AwakeMode mode)
{
    Super::OnCreatedOrLoaded(mode);
    // Set before the early return below, so a material whose preparation is deferred already
    // carries its id and name.
    m_Data.materialID = GetInstanceID();
    m_Data.materialName = GetName();
    SubstanceSystem* system = GetSubstanceSystem();
    // An archive of the same file may not be awake yet: the preparation waits
    // for the system's next step.
    if (system != nullptr && !m_SubstancePackage.IsNull() && GetSubstancePackage() == nullptr)
    {
        system->DeferPreparation(*this);
        return;
    }
    FinishLoad();
}

// The order matters: PrepareOutputs fills the records that ResolveAlphaSources goes through, and
// marks a material broken before the test that decides about queueing.
void ProceduralMaterial::FinishLoad()
{
    PrepareOutputs();
    m_Data.SetFlag(kProceduralFlagRegenerateAll, true);
    ResolveAlphaSources();
    const int behavior = m_Data.loadingBehavior;
    SubstanceSystem* system = GetSubstanceSystem();
    if ((behavior == kSubstanceGenerateOnLoad || behavior == kSubstanceGenerateAndCache) && !IsBroken() &&
        system != nullptr)
    {
        // Set to 1, not added to, as this is the first request after loading. A broken material is
        // not counted, because the system would not work its request off.
        m_PendingRebuilds = 1;
        system->QueueSubstance(*this, false);
    }
    if (system != nullptr)
        system->RegisterAnimated(*this);
}

void ProceduralMaterial::BeforeDestroy()
{
    Super::BeforeDestroy();
    SubstanceSystem* system = GetSubstanceSystem();
    // The handle is reached through the linked data, so its texture inputs must be released before
    // that data is let go.
    if (system != nullptr && m_Data.linked != nullptr)
        system->ReleaseTextureInputsOfHandle(m_Data.linked->handle);
    m_Data.SetLinkedData(nullptr);
    m_Data.SetPackageData(nullptr);
    m_Data.ForceEverything();
    if (system != nullptr && m_Data.IsFlagSet(kProceduralFlagAnimated))
        system->UnregisterAnimated(*this);
}

// Inputs ---------------------------------------------------------------------

bool ProceduralMaterial::GetProceduralBoolean(const char* name)
{
    const SubstanceInput* input = FindInput(name);
    // Booleans are stored as floats, 0 or 1, and anything above 0.5 reads as true. An unknown name
    // gives false.
    return input != nullptr && input->value.scalar[0] > 0.5f;
}

float ProceduralMaterial::GetProceduralFloat(const char* name)
{
    const SubstanceInput* input = FindInput(name);
    return input != nullptr ? input->value.scalar[0] : 0.0f;
}

void ProceduralMaterial::GetProceduralVector(const char* name, float out[4])
{
    const SubstanceInput* input = FindInput(name);
    for (int i = 0; i < 4; ++i)
        out[i] = input != nullptr ? input->value.scalar[i] : 0.0f;
}

// Returns the position in the list of values, not the value, as SetProceduralEnum takes it. With
// values 10, 20 and 30, a stored 20 gives 1. An unknown input or a value that is not listed gives
// -1.
int ProceduralMaterial::GetProceduralEnum(const char* name)
{
    const SubstanceInput* input = FindInput(name);
    if (input == nullptr)
        return -1;
    const int value = SubstanceValueToInt(input->value.scalar[0]);
    for (size_t i = 0; i < input->enumValues.size(); ++i)
        if (input->enumValues[i].value == value)
            return int(i);
    return -1;
}

Texture2D* ProceduralMaterial::GetProceduralTexture(const char* name)
{
    const SubstanceInput* input = FindInput(name);
    // The input must be an image; for a number or an unknown name the result is null.
    return input != nullptr && input->internalType == kSubstanceInputImage ? input->value.texture.Resolve() : nullptr;
}

// Guards the calls that change a material. It raises the script exception itself and returns
// false, and the caller then has to leave without touching the data.
bool ProceduralMaterial::CheckNotFrozen(const char* operation)
{
    if (!IsFrozen())
        return true;
    RaiseInvalidOperationException(
        "ProceduralMaterial %s has been frozen with FreezeAndReleaseSourceData() and %s() cannot be used anymore.",
        GetName(), operation);
    return false;
}

// Applies in play mode only; outside it, inputs of a BakeAndDiscard material can still be set.
bool ProceduralMaterial::CheckInputsSettable()
{
    if (IsSubstancePlayModeActive() && m_Data.loadingBehavior == kSubstanceBakeAndDiscard)
    {
        WarningStringObject(
            FormatString("ProceduralMaterial %s is in 'BakeAndDiscard' mode and its inputs cannot be set.", GetName()),
            this);
        return false;
    }
    return true;
}

namespace
{
// Limits an input's value by its kind and clamp flag.
void ClampValues(const SubstanceInput& input, float value[4])
{
    // A listed value stays as given, and any other falls back to the first of the list: with 1, 4
    // and 9, a 5 becomes 1. An enum without a list is treated as a plain number below.
    if (input.type == kProceduralInputEnum && !input.enumValues.empty())
    {
        for (const SubstanceEnumItem& item : input.enumValues)
            if (SubstanceValueToInt(value[0]) == item.value)
                return;
        value[0] = float(input.enumValues[0].value);
        return;
    }
    const bool integer = IsSubstanceInputInteger(input.internalType);
    const int count = input.GetComponentCount();
    for (int i = 0; i < count; ++i)
    {
        // Whole-number inputs are rounded whether or not the clamp flag is set: 2.6 becomes 3.1
        // and is cut to 3.
        if (integer)
            value[i] = std::trunc(value[i] + 0.5f);
        if (!input.IsFlagSet(kSubstanceInputClamp))
            continue;
        // The limits are cut to whole numbers too, so that clamping cannot bring a fraction back:
        // a maximum of 7.9 limits the value to 7.
        const float low = integer ? std::trunc(input.minimum) : input.minimum;
        const float high = integer ? std::trunc(input.maximum) : input.maximum;
        value[i] = value[i] < low ? low : (value[i] > high ? high : value[i]);
    }
}
} // namespace

// Stores a value after limiting it, and marks as changed only what differs from before. Texture
// inputs use the id and ignore the floats; all others use the floats and ignore the id.
void ProceduralMaterial::ApplyInputValue(SubstanceInput& input, const float given[4], int32_t texture)
{
    float value[4] = {given[0], given[1], given[2], given[3]};
    ClampValues(input, value);
    bool changed = true;
    if (input.type == kProceduralInputTexture)
    {
        changed = input.value.texture.GetInstanceID() != texture;
        input.value.texture.SetInstanceID(texture);
    }
    else
    {
        // Only the components the input has are compared and stored, 8 bytes for one with two
        // floats; the others keep their old content. The comparison is by bits and follows the
        // clamping, so a value beyond the limit counts as unchanged if the limit was stored
        // already.
        const size_t bytes = sizeof(float) * size_t(input.GetComponentCount());
        changed = std::memcmp(input.value.scalar, value, bytes) != 0;
        std::memcpy(input.value.scalar, value, bytes);
    }
    if (changed)
    {
        // The flag is only ever set here, so an earlier change not yet processed is not lost when
        // the same value is set again.
        input.SetFlag(kSubstanceInputModified, true);
        // With a cached loading behaviour, a changed input also forces all outputs to be generated
        // again.
        if (UsesOutputCache(m_Data.loadingBehavior))
        {
            m_Data.SetFlag(kProceduralFlagInputChanged, true);
            m_Data.ForceEverything();
        }
    }
    // While the flag is set, size and seed count as constants. Setting either one, even to its
    // present value, ends that: the linked data is dropped and everything is forced. Clearing the
    // flag keeps later calls from dropping the link again.
    if (m_Data.IsFlagSet(kProceduralFlagConstantSizeAndSeed) &&
        (input.name == "$outputsize" || input.name == "$randomseed"))
    {
        m_Data.SetFlag(kProceduralFlagConstantSizeAndSeed, false);
        m_Data.SetLinkedData(nullptr);
        m_Data.ForceEverything();
        SubstanceArchive* archive = GetSubstancePackage();
        // Without an archive the material keeps the package data it holds already.
        m_Data.SetPackageData(archive != nullptr ? archive->GetPackageData() : m_Data.package);
    }
}

namespace
{
void SetInput(ProceduralMaterial& material, SubstanceInput* input, const float value[4], int32_t texture)
{
    // The settable test comes first, so its warning appears for unknown names too; an unknown
    // input or a broken material is then passed over in silence.
    if (!material.CheckInputsSettable() || input == nullptr || material.IsBroken())
        return;
    // The system takes the value if it exists; otherwise the value goes directly into the
    // material.
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->SetInputValue(material, *input, value, texture);
    else
        material.ApplyInputValue(*input, value, texture);
}
} // namespace

void ProceduralMaterial::SetProceduralBoolean(const char* name, bool value)
{
    const float v[4] = {value ? 1.0f : 0.0f, 0, 0, 0};
    if (CheckNotFrozen("SetProceduralBoolean"))
        SetInput(*this, FindInput(name), v, 0);
}

void ProceduralMaterial::SetProceduralFloat(const char* name, float value)
{
    const float v[4] = {value, 0, 0, 0};
    if (CheckNotFrozen("SetProceduralFloat"))
        SetInput(*this, FindInput(name), v, 0);
}

void ProceduralMaterial::SetProceduralVector(const char* name, const float value[4])
{
    // The array must hold four floats even for an input with fewer components, because
    // ApplyInputValue copies all four before it looks at the count.
    if (CheckNotFrozen("SetProceduralVector"))
        SetInput(*this, FindInput(name), value, 0);
}

void ProceduralMaterial::SetProceduralColor(const char* name, const float value[4])
{
    if (CheckNotFrozen("SetProceduralColor"))
        SetInput(*this, FindInput(name), value, 0);
}

void ProceduralMaterial::SetProceduralEnum(const char* name, int index)
{
    if (!CheckNotFrozen("SetProceduralEnum"))
        return;
    SubstanceInput* input = FindInput(name);
    if (input == nullptr || index < 0 || size_t(index) >= input->enumValues.size())
        return;
    // The position is turned into the listed value: with 10, 20 and 30, index 2 stores 30. A
    // position outside the list was ignored above.
    const float v[4] = {float(input->enumValues[size_t(index)].value), 0, 0, 0};
    SetInput(*this, input, v, 0);
}

void ProceduralMaterial::SetProceduralTexture(const char* name, Texture2D* texture)
{
    if (!CheckNotFrozen("SetProceduralTexture"))
        return;
    // Counts the texture inputs passed so far, because textureInputs has no names and is matched
    // by order alone, in the order PrepareOutputs fills it.
    size_t nth = 0;
    for (SubstanceInput& input : m_Data.inputs)
    {
        if (input.name == name && input.type == kProceduralInputTexture)
        {
            const int32_t id = texture != nullptr ? texture->GetInstanceID() : 0;
            // The entry may not exist before PrepareOutputs has run; the input itself is set in
            // either case.
            if (nth < m_Data.textureInputs.size())
                m_Data.textureInputs[nth].sourceTextureID = id;
            const float zero[4] = {0, 0, 0, 0};
            SetInput(*this, &input, zero, id);
            return;
        }
        if (input.type == kProceduralInputTexture)
            ++nth;
    }
}

bool ProceduralMaterial::IsProceduralPropertyCached(const char* name)
{
    const SubstanceInput* input = FindInput(name);
    return input != nullptr && input->IsFlagSet(kSubstanceInputCached);
}

void ProceduralMaterial::CacheProceduralProperty(const char* name, bool cached)
{
    if (!CheckNotFrozen("CacheProceduralProperty"))
        return;
    if (SubstanceInput* input = FindInput(name))
        input->SetFlag(kSubstanceInputCached, cached);
}

void ProceduralMaterial::ClearCache()
{
    if (!CheckNotFrozen("ClearCache"))
        return;
    // Takes the cached mark from all inputs and then queues the material. This request is not
    // counted in m_PendingRebuilds, unlike one from RequestRebuild.
    for (SubstanceInput& input : m_Data.inputs)
        input.SetFlag(kSubstanceInputCached, false);
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->QueueSubstance(*this, true);
}

// An input is shown unless its condition says otherwise: unknown names, after a warning, and
// inputs without a condition give true. The condition is evaluated against the present input
// values, so the answer can change with each setter call.
bool ProceduralMaterial::IsProceduralPropertyVisible(const char* name)
{
    const SubstanceInput* input = FindInput(name);
    if (input == nullptr)
    {
        WarningString(
            FormatString("ProceduralMaterial %s does not have an input named or labeled '%s'.", GetName(), name));
        return true;
    }
    if (input->visibleIf.Empty())
        return true;
    return EvaluateVisibleIfRPN(BuildVisibleIfRPN(input->visibleIf.CStr(), m_Data.inputs));
}

// Properties -------------------------------------------------------------------

bool ProceduralMaterial::IsLoadTimeGenerated() const
{
    const int behavior = m_Data.loadingBehavior;
    // An animated material counts as generated at load whatever its loading behaviour, so this can
    // stay true after SetLoadTimeGenerated(false).
    return m_Data.IsFlagSet(kProceduralFlagAnimated) ||
           (behavior != kSubstanceNoGeneration && behavior != kSubstanceNoGenerationCached);
}

void ProceduralMaterial::SetLoadTimeGenerated(bool generated)
{
    if (CheckNotFrozen("isLoadTimeGenerated"))
        m_Data.loadingBehavior = generated ? kSubstanceGenerateOnLoad : kSubstanceNoGeneration;
}

void ProceduralMaterial::SetReadable(bool readable)
{
    if (CheckNotFrozen("isReadable"))
        m_Data.SetFlag(kProceduralFlagReadable, readable);
}

void ProceduralMaterial::SetCacheSize(int size)
{
    // The size is stored in the linked data, so without a link the call does nothing.
    if (CheckNotFrozen("cacheSize") && m_Data.linked != nullptr)
        m_Data.linked->SetCacheSize(size);
}

// The rate is in milliseconds between updates; 0 or less stops the animation.
void ProceduralMaterial::SetAnimationUpdateRate(int32_t rate)
{
    if (CheckNotFrozen("animationUpdateRate"))
        m_AnimationUpdateRate = rate;
}

ProceduralTexture* ProceduralMaterial::GetGeneratedTexture(const char* name)
{
    for (const PPtr<ProceduralTexture>& entry : m_Textures)
    {
        ProceduralTexture* texture = entry.Resolve();
        // Compares the exact name, so name must not be null. The first match wins, and textures
        // that no longer resolve are skipped.
        if (texture != nullptr && std::strcmp(texture->GetName(), name) == 0)
            return texture;
    }
    return nullptr;
}

// Generation -------------------------------------------------------------------

void ProceduralMaterial::RequestRebuild()
{
    // The first rebuild of a clone is where it stops sharing textures with its source.
    // CloneOutputTextures queues the work itself, hence the return.
    if (m_Data.IsFlagSet(kProceduralFlagCloneSharesTextures))
    {
        CloneOutputTextures(true);
        return;
    }
    // In play mode such a material has only its baked textures, so there is nothing to generate.
    if (IsSubstancePlayModeActive() && m_Data.loadingBehavior == kSubstanceBakeAndDiscard)
        return;
    SubstanceSystem* system = GetSubstanceSystem();
    // The system ignores a broken material's requests: counting one would keep it processing for ever.
    if (system == nullptr || IsBroken())
        return;
    ++m_PendingRebuilds;
    system->QueueSubstance(*this, false);
}

void ProceduralMaterial::RebuildTextures()
{
    if (CheckNotFrozen("RebuildTextures"))
        RequestRebuild();
}

void ProceduralMaterial::RebuildTexturesImmediately()
{
    if (!CheckNotFrozen("RebuildTexturesImmediately"))
        return;
    RequestRebuild();
    // Waits even if RequestRebuild queued nothing, so earlier work on this material is finished as
    // well.
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->WaitForMaterial(*this);
}

void ProceduralMaterial::StopRebuilds()
{
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->StopAll();
}

void ProceduralMaterial::CloneOutputTextures(bool rename)
{
    // Cleared before anything else, so that later rebuild requests take the normal way and the
    // textures are copied only once.
    m_Data.SetFlag(kProceduralFlagCloneSharesTextures, false);
    if (IsSubstancePlayModeActive() && m_Data.loadingBehavior == kSubstanceBakeAndDiscard)
        return;
    for (PPtr<ProceduralTexture>& entry : m_Textures)
    {
        ProceduralTexture* source = entry.Resolve();
        if (source == nullptr)
            continue;
        ProceduralTexture* copy = source->Clone(*this);
        if (rename)
            copy->SetName(FormatString("%s (Clone)", source->GetName()).CStr());
        // The entry now leads to the copy; the source material keeps its own texture.
        entry = PPtr<ProceduralTexture>(copy);
    }
    m_Data.ForceEverything();
    // Run again after the swap, because the records still describe the shared textures and have to
    // be taken from the copies.
    PrepareOutputs();
    // These two behaviours normally generate nothing, so the flag asks for generation in spite of
    // them.
    if (m_Data.loadingBehavior == kSubstanceNoGeneration || m_Data.loadingBehavior == kSubstanceNoGenerationCached)
        m_Data.SetFlag(kProceduralFlagForceGeneration, true);
    SubstanceSystem* system = GetSubstanceSystem();
    if (system != nullptr && !system->QueueLink(*this))
        ++m_PendingRebuilds;
}

// Rebuilds what m_Data derives from the references: package data, texture input ids and one record
// for each texture. Whatever is missing marks the material broken; the flag is only set here,
// never cleared, and a return on the way leaves the later steps undone.
void ProceduralMaterial::PrepareOutputs()
{
    if (m_Textures.empty())
    {
        m_Data.SetFlag(kProceduralFlagBroken, true);
        return;
    }
    SubstanceArchive* archive = GetSubstancePackage();
    if (archive == nullptr)
    {
        m_SubstancePackage = PPtr<SubstanceArchive>();
        // A BakeAndDiscard material can do without its archive and goes on to its records; any
        // other cannot generate without one.
        if (m_Data.loadingBehavior != kSubstanceBakeAndDiscard)
        {
            m_Data.SetFlag(kProceduralFlagBroken, true);
            return;
        }
    }
    else
        m_Data.SetPackageData(archive->GetPackageData());
    size_t nth = 0;
    for (SubstanceInput& input : m_Data.inputs)
    {
        if (input.internalType != kSubstanceInputImage)
            continue;
        // Entries are added as image inputs are met, so the nth entry belongs to the nth image
        // input.
        if (nth >= m_Data.textureInputs.size())
            m_Data.textureInputs.emplace_back();
        Texture2D* texture = input.value.texture.Resolve();
        m_Data.textureInputs[nth++].sourceTextureID = texture != nullptr ? texture->GetInstanceID() : 0;
        // A reference that leads to no texture is replaced by an empty one, in step with the id 0
        // stored above.
        if (texture == nullptr)
            input.value.texture = PPtr<Texture2D>();
    }
    // Record i describes texture i; the snapshot methods rely on this pairing.
    m_Data.records.resize(m_Textures.size());
    for (size_t i = 0; i < m_Textures.size(); ++i)
    {
        ProceduralTexture* texture = m_Textures[i].Resolve();
        if (texture == nullptr)
        {
            // One missing texture breaks the whole material, and the textures after it are not
            // looked at.
            m_Textures[i] = PPtr<ProceduralTexture>();
            m_Data.records[i] = SubstanceOutputRecord();
            m_Data.SetFlag(kProceduralFlagBroken, true);
            return;
        }
        m_Data.records[i] = texture->GetOutputDescription();
        // A texture that has an owner keeps it, so a clone that still shares textures does not
        // take them from its source.
        if (texture->GetSubstanceMaterial() == nullptr)
            texture->SetSubstanceMaterial(this);
    }
}

void ProceduralMaterial::ResolveAlphaSources()
{
    for (SubstanceOutputRecord& record : m_Data.records)
    {
        // The upper 32 bits hold the graph UID of the alpha source. Records without a source, or
        // with that half filled already, are left alone, so running this twice does no harm.
        if (record.alphaSource == 0 || (record.alphaSourceUID >> 32) != 0)
            continue;
        for (const SubstanceOutputRecord& other : m_Data.records)
            if (other.outputType == record.alphaSource)
            {
                // The cast must come before the shift, as shifting a 32-bit value by 32 is
                // undefined. A graph UID of 0x12 gives 0x12 in the upper half and leaves the lower
                // half as it was; the first record of the wanted type wins.
                record.alphaSourceUID |= uint64_t(other.GraphUID()) << 32;
                break;
            }
    }
}

// Gives up everything needed to generate again and keeps the textures as they are. There is no way
// back, and a second call does nothing.
void ProceduralMaterial::FreezeAndReleaseSourceData()
{
    if (IsFrozen())
        return;
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->WaitForMaterial(*this);
    // An image of size 0 by 0 keeps its entry but no pixels.
    for (SubstanceTextureInput& input : m_Data.textureInputs)
        input.image.Reformat(0, 0, kTexFormatRGBA32, true);
    m_Data.SetLinkedData(nullptr);
    m_Data.SetPackageData(nullptr);
    m_SubstancePackage = PPtr<SubstanceArchive>();
    for (SubstanceInput& input : m_Data.inputs)
        if (input.internalType == kSubstanceInputImage)
            input.value.texture = PPtr<Texture2D>();
    m_Data.SetFlag(kProceduralFlagFrozen, true);
}

// Makes a material with its own inputs but the same textures and package data. The textures are
// copied only when the clone first asks for a rebuild, so an unchanged clone costs no texture
// memory.
ProceduralMaterial* ProceduralMaterial::Clone()
{
    ProceduralMaterial* clone = Object::Produce<ProceduralMaterial>();
    clone->Reset();
    clone->m_SubstancePackage = m_SubstancePackage;
    clone->m_Data.prototypeName = m_Data.prototypeName;
    clone->m_Width = m_Width;
    clone->m_Height = m_Height;
    clone->m_GenerateMipmaps = m_GenerateMipmaps;
    clone->m_Textures = m_Textures;
    clone->m_AnimationUpdateRate = m_AnimationUpdateRate;
    clone->m_Data.inputs = m_Data.inputs;
    // Other flags, frozen among them, are taken over, but the clone starts with size and seed not
    // held constant.
    clone->m_Data.flags = (m_Data.flags & ~uint32_t(kProceduralFlagConstantSizeAndSeed)) |
                          kProceduralFlagCloneSharesTextures | kProceduralFlagSharedLinkedData;
    clone->m_Data.SetPackageData(m_Data.package);
    clone->m_Data.loadingBehavior = m_Data.loadingBehavior;
    clone->m_Data.hash = m_Data.hash;
    clone->m_Data.materialID = clone->GetInstanceID();
    clone->m_Data.materialName = GetName();
    clone->SetName(GetName());
    // A frozen source has no archive any more, and PrepareOutputs would mark its clone broken for
    // that.
    if (!IsFrozen())
        clone->PrepareOutputs();
    return clone;
}

void ProceduralMaterial::UpdateAnimation(float time)
{
    // Frozen is tested here because SetProceduralFloat would otherwise raise an exception on every
    // update.
    if (m_AnimationUpdateRate <= 0 || IsFrozen())
        return;
    // Skips while the interval is running. At a rate of 100 and a last update at 2.0 seconds, 2.05
    // is skipped and 2.2 runs. A time before the last one, as after a clock restart, runs at once
    // instead of waiting for the old time to come round.
    if (time >= m_LastAnimationTime && time <= m_LastAnimationTime + float(m_AnimationUpdateRate) / 1000.0f)
        return;
    m_LastAnimationTime = time;
    // An input missing under this name is ignored by the setter; the rebuild is requested all the
    // same.
    SetProceduralFloat("$time", time);
    RequestRebuild();
}

// Unloads and regenerates the textures of all materials, as asked. It waits for running work
// first, so none is under way on the textures being unloaded, and again at the end, so the queued
// rebuilds are done on return.
void ProceduralMaterial::ReloadAll(bool unload, bool rebuild)
{
    SubstanceSystem* system = GetSubstanceSystem();
    if (system == nullptr)
        return;
    system->WaitForAll();
    DynamicArray<Object*> materials(kMemTempAlloc);
    Object::FindObjectsOfType(TypeOf<ProceduralMaterial>(), materials);
    for (Object* object : materials)
    {
        ProceduralMaterial& material = *static_cast<ProceduralMaterial*>(object);
        bool prevented = false;
        if (unload)
            for (const PPtr<ProceduralTexture>& entry : material.m_Textures)
                if (ProceduralTexture* texture = entry.Resolve())
                {
                    const int state = texture->GetUploadState();
                    // Only textures that are baked or generated can be unloaded. One in another
                    // state keeps its material from being rebuilt below, while its other textures
                    // are still unloaded.
                    if (state == kProceduralUploadBaked || state == kProceduralUploadGenerated)
                    {
                        texture->SetGenerated(false);
                        texture->UnloadFromDevice();
                    }
                    else
                        prevented = true;
                }
        if (!rebuild || prevented)
            continue;
        // A BakeAndDiscard material is not generated again; its textures upload the data they
        // still have.
        if (material.m_Data.loadingBehavior != kSubstanceBakeAndDiscard)
        {
            material.m_Data.ForceEverything();
            material.RequestRebuild();
        }
        else
            for (const PPtr<ProceduralTexture>& entry : material.m_Textures)
                if (ProceduralTexture* texture = entry.Resolve())
                    texture->UploadIfAvailable();
    }
    system->WaitForAll();
}

ProceduralMaterialData* ProceduralMaterial::CreateSnapshot() const
{
    // A copy of the data that the caller owns and has to delete, so work on it does not touch the
    // live material.
    ProceduralMaterialData* snapshot = new ProceduralMaterialData(m_Data);
    snapshot->textureAlive.resize(m_Data.records.size());
    // Notes now which textures exist, as the snapshot does not carry the references themselves.
    // Records beyond the last texture count as not alive.
    for (size_t i = 0; i < m_Textures.size() && i < snapshot->textureAlive.size(); ++i)
        snapshot->textureAlive[i] = m_Textures[i].Resolve() != nullptr;
    return snapshot;
}

// Merges a processed snapshot into the live data. Inputs, records and textures are matched by
// index, and the shorter list sets the limit where the sizes differ.
void ProceduralMaterial::ApplySnapshot(const ProceduralMaterialData& snapshot)
{
    // Inputs keep values set since the copy; the worker's flags and link indices come back.
    for (size_t i = 0; i < m_Data.inputs.size() && i < snapshot.inputs.size(); ++i)
    {
        SubstanceInput& input = m_Data.inputs[i];
        const SubstanceInput& done = snapshot.inputs[i];
        // True when the worker has dealt with an older value. If 0.2 was processed and 0.5 set
        // meanwhile, the flag stays so that the next pass takes up 0.5; if the values agree, the
        // worker's cleared flag is taken over.
        const bool modifiedSince = input.IsFlagSet(kSubstanceInputModified) &&
                                   !done.IsFlagSet(kSubstanceInputModified) &&
                                   std::memcmp(input.value.scalar, done.value.scalar, sizeof(input.value.scalar)) != 0;
        input.internalIndex = done.internalIndex;
        input.internalIdentifier = done.internalIdentifier;
        input.linkedUID = done.linkedUID;
        input.alteredTexturesUID = done.alteredTexturesUID;
        if (!modifiedSince)
            input.flags = done.flags;
    }
    m_Data.records = snapshot.records;
    // These flags belong to the live material and may have changed since the copy, so its own
    // state wins; all others come from the snapshot.
    const uint32_t keep = kProceduralFlagAnimated | kProceduralFlagCloneSharesTextures | kProceduralFlagReadable |
                          kProceduralFlagFrozen | kProceduralFlagInputChanged;
    m_Data.flags = (snapshot.flags & ~keep) | (m_Data.flags & keep);
    // A snapshot without linked data does not remove the link the material has.
    if (snapshot.linked != m_Data.linked && snapshot.linked != nullptr)
        m_Data.SetLinkedData(snapshot.linked);
    for (size_t i = 0; i < m_Data.records.size() && i < m_Textures.size(); ++i)
    {
        SubstanceOutputRecord& record = m_Data.records[i];
        ProceduralTexture* texture = m_Textures[i].Resolve();
        if (texture == nullptr)
            continue;
        // The texture takes the record first, and its own view of whether it is generated is then
        // written back, so that record and texture agree.
        texture->ApplyOutputRecord(record);
        record.generated = texture->GetOutputDescription().generated;
    }
}

// Presets ----------------------------------------------------------------------

String ProceduralMaterial::GetPreset() const
{
    // Needs no frozen test, since it only reads the inputs, which stay after freezing.
    return String(WritePresetText(GetName(), m_Data.inputs).c_str());
}

bool ProceduralMaterial::SetPreset(const char* text)
{
    if (!CheckNotFrozen("SetPreset"))
        return false;
    std::vector<PresetInputValue> values;
    // The whole text is read before any input is set, so unreadable text changes nothing.
    if (!ReadPresetText(text, m_Data.inputs, values))
        return false;
    for (const PresetInputValue& value : values)
        SetProceduralVector(value.input->name.CStr(), value.value);
    // One rebuild after the last value covers them all.
    RequestRebuild();
    return true;
}
