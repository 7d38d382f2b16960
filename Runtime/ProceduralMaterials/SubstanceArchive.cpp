/*
 * Turns the graph packages of procedural materials into kit handles that can generate textures. An
 * archive owns a reference-counted package; PackSubstances pushes the packages of several
 * materials into one linker, lets ShuffleOutputs create the outputs with their final channel
 * layout, links the selection and opens a handle on the result. That handle lives in a
 * reference-counted SubstanceLinkedData shared by the batch. Kit UIDs can change during a push, so
 * graph UIDs and linked UIDs are kept side by side. The collision callback finds its material
 * through the global s_PushedMaterial, so two packing runs must not overlap.
 */
#include "Runtime/ProceduralMaterials/SubstanceArchive.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/ProceduralMaterials/Kit/SubstanceKitPackage.h"
#include "Runtime/ProceduralMaterials/SubstanceSystem.h"

// Starts with an empty package, so m_Package can be used without a null check.
SubstanceArchive::SubstanceArchive(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Package(new SubstancePackageData({}))
{
}

SubstanceArchive::~SubstanceArchive()
{
    // Gives up the archive's reference only; the package lives on while others still hold one.
    m_Package->Release();
}

void SubstanceArchive::OnCreatedOrLoaded(AwakeMode mode)
{
    Super::OnCreatedOrLoaded(mode);
    m_Package->archiveID = GetInstanceID();
}

// Replaces the package object instead of editing it, so holders of the old one keep their bytes
// unchanged. Linked data saved in the old package is not carried over, and the new one needs the
// archive ID again.
void SubstanceArchive::SetPackageBytes(std::vector<uint8_t> bytes)
{
    m_Package->Release();
    m_Package = new SubstancePackageData(std::move(bytes));
    m_Package->archiveID = GetInstanceID();
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(SubstanceArchive)

void SubstanceArchive::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<SubstanceArchive>(registry, {184, "SubstanceArchive"});
}

SubstancePackageData::~SubstancePackageData() = default;

void SubstancePackageData::Release()
{
    // fetch_sub returns the count before the decrement: 1 means this was the last reference, while
    // 2 leaves one holder and the object stays.
    if (m_References.fetch_sub(1) == 1)
        delete this;
}

bool SubstancePackageData::HasLinkedData(const String& prototype) const
{
    return m_Linked.count(prototype) != 0;
}

// Points into the package's own storage, without a copy; nullptr when nothing was saved for the
// prototype.
const std::vector<uint8_t>* SubstancePackageData::GetLinkedData(const String& prototype) const
{
    auto found = m_Linked.find(prototype);
    return found != m_Linked.end() ? &found->second : nullptr;
}

bool SubstancePackageData::SaveLinkedData(const String& prototype, const void* bytes, size_t size)
{
    // Existing data is kept, because a SubstanceLinkedData with notOwned set may point straight
    // into it, and a new assignment could move those bytes.
    if (HasLinkedData(prototype))
    {
        WarningString("Trying to save linked substance data to a package that already has it");
        return false;
    }
    const uint8_t* begin = static_cast<const uint8_t*>(bytes);
    m_Linked[prototype].assign(begin, begin + size);
    return true;
}

// Only the last reference does the work. The system forgets the pointer first, then the kit handle
// goes, through the system if there is one and directly otherwise, and the object itself is
// deleted last.
void SubstanceLinkedData::Release()
{
    if (references.fetch_sub(1) != 1)
        return;
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->ForgetLinkedData(this);
    if (handle != nullptr)
    {
        if (SubstanceSystem* system = GetSubstanceSystem())
            system->ReleaseHandle(handle);
        else
            substanceHandleRelease(handle);
    }
    delete this;
}

// Sizes 0, 1, 2 and 3 give budget levels 1, 2, 3 and 3; a value outside that range gives level 0.
// cacheSize keeps the value as passed.
void SubstanceLinkedData::SetCacheSize(int value)
{
    cacheSize = value;
    static const int kLevels[4] = {1, 2, 3, 3};
    budgetLevel = value >= 0 && value <= 3 ? kLevels[value] : 0;
}

// Copies the data, so the caller's buffer may go away afterwards. The pointer is taken after the
// assignment because assigning can reallocate m_Owned.
bool SubstanceLinkedData::SetData(const void* data, size_t byteCount, std::vector<ProceduralMaterialData*>& batch)
{
    const uint8_t* begin = static_cast<const uint8_t*>(data);
    m_Owned.assign(begin, begin + byteCount);
    bytes = m_Owned.data();
    size = m_Owned.size();
    notOwned = false;
    (void)batch; // a vector allocation that fails ends the process before here
    return true;
}

namespace
{
// The material whose package is being pushed (the collision callback's target).
ProceduralMaterialData* s_PushedMaterial = nullptr;

// Called by the linker when a pushed UID is already taken. Kind 1 concerns inputs, other kinds
// outputs; only the linked UIDs change, so the graph UIDs can still be matched.
void OnSubstanceLinkerUIDCollision(uint32_t kind, uint32_t oldUid, uint32_t newUid)
{
    ProceduralMaterialData* material = s_PushedMaterial;
    if (material == nullptr)
        return;
    if (kind == 1)
    {
        for (SubstanceInput& input : material->inputs)
            if (input.internalIdentifier == oldUid)
            {
                input.linkedUID = newUid;
                break;
            }
        return;
    }
    for (SubstanceOutputRecord& record : material->records)
    {
        // The loop goes on after a match, since the same output can also be the alpha source of
        // other records.
        if (record.GraphUID() == oldUid)
            record.SetLinkedUID(newUid);
        // The high half holds the graph UID and the low half the linked one: with a change from 5
        // to 9, 0x0000000500000005 becomes 0x0000000500000009.
        if (uint32_t(record.alphaSourceUID >> 32) == oldUid)
            record.alphaSourceUID = (record.alphaSourceUID & 0xFFFFFFFF00000000ull) | newUid;
    }
}

void Broken(ProceduralMaterialData& material)
{
    material.SetFlag(kProceduralFlagBroken, true);
}

void LinkerError(const char* text, ProceduralMaterialData& material)
{
    ErrorString(FormatString("%s (material %s)", text, material.materialName.CStr()));
}

uint8_t KitFormatOf(int textureFormat)
{
    switch (textureFormat)
    {
    case 10:
        return kSubstanceKitDXT1;
    case 12:
        return kSubstanceKitDXT5;
    case 32:
    case 33:
        return kSubstanceKitRGBA16;
    case 34:
        return kSubstanceKitL8;
    default:
        return kSubstanceKitRGBA8;
    }
}

// Has no destructor, so each way out must call Close. That includes a failed Open, which can leave
// the context open without a handle.
struct LinkerPair
{
    SubstanceKitLinkerContext* context = nullptr;
    SubstanceKitLinkerHandle* handle = nullptr;
    bool Open()
    {
        if (substanceLinkerContextInit(&context, kSubstanceKitLinkerVersion, kSubstanceKitLinkerPlatform) != 0)
            return false;
        substanceLinkerContextSetCallback(context, kSubstanceKitCallbackUidCollision,
                                          SubstanceKitCallback(&OnSubstanceLinkerUIDCollision));
        return substanceLinkerHandleInit(&handle, context) == 0;
    }
    void Close()
    {
        // The handle was created from the context and therefore goes first. Clearing both pointers
        // makes a second Close harmless.
        if (handle != nullptr)
            substanceLinkerHandleRelease(handle);
        if (context != nullptr)
            substanceLinkerContextRelease(context);
        handle = nullptr;
        context = nullptr;
    }
};

// Gives inputs without a graph UID the UID of the kit's input at their index.
bool ResolveGraphUIDs(ProceduralMaterialData& material)
{
    // Uses a linker of its own, so this trial link adds nothing to the one that the batch is being
    // pushed into.
    LinkerPair linker;
    bool ok = linker.Open();
    const std::vector<uint8_t>& bytes = material.package->GetBytes();
    // Each step runs only if the ones before it succeeded, yet control still reaches the clean-up
    // at the end.
    ok = ok && substanceLinkerHandlePushAssemblyMemory(linker.handle, bytes.data(), bytes.size()) == 0;
    SubstanceKitPackage package;
    if (ok && ReadSubstanceKitPackage(bytes.data(), bytes.size(), package))
        for (const SubstanceKitGraph& graph : package.graphs)
            for (const SubstanceKitGraphOutput& output : graph.outputs)
                substanceLinkerHandleSelectOutputs(linker.handle, kSubstanceKitSelectOne, output.uid);
    const void* linked = nullptr;
    size_t size = 0;
    ok = ok && substanceLinkerHandleLink(linker.handle, &linked, &size) == 0;
    SubstanceKitHandle* handle = nullptr;
    ok = ok && substanceHandleInit(&handle, GetSubstanceSystem()->GetKitContext(), linked, size, nullptr) == 0;
    if (ok)
        for (SubstanceInput& input : material.inputs)
        {
            SubstanceKitInputDesc desc{};
            if (substanceHandleGetInputDesc(handle, input.internalIndex, &desc) == 0)
                input.internalIdentifier = desc.uid;
        }
    // The handle was opened on memory supplied by the linker, so it is released before the linker
    // closes.
    if (handle != nullptr)
        substanceHandleRelease(handle);
    linker.Close();
    return ok;
}

bool IsConstantInput(const ProceduralMaterialData& material, const SubstanceInput& input)
{
    return material.IsFlagSet(kProceduralFlagConstantSizeAndSeed) &&
           (input.name == "$outputsize" || input.name == "$randomseed");
}

// Pushes one material into the linker; false when it broke.
bool PushMaterial(SubstanceKitLinkerHandle* linker, ProceduralMaterialData& material)
{
    // Must be set before the push, because collisions are reported while the push is running.
    s_PushedMaterial = &material;
    // Linked UIDs start out equal to the graph UIDs, here and for inputs and alpha sources below;
    // the push then changes only those that collide. Doing this after the push would wipe out the
    // changes.
    for (SubstanceOutputRecord& record : material.records)
        record.SetLinkedUID(record.GraphUID());
    // A zero identifier on the first input is taken to mean that the whole set still needs its
    // UIDs.
    if (!material.inputs.empty() && material.inputs[0].internalIdentifier == 0 && !ResolveGraphUIDs(material))
    {
        LinkerError("Failed to initialize substance linker", material);
        Broken(material);
        return false;
    }
    for (SubstanceInput& input : material.inputs)
        input.linkedUID = input.internalIdentifier;
    for (SubstanceOutputRecord& record : material.records)
        record.alphaSourceUID = (record.alphaSourceUID & 0xFFFFFFFF00000000ull) | (record.alphaSourceUID >> 32);
    SubstancePackageData& package = *material.package;
    // Different prototypes of one package share a single push, but a repeated prototype needs its
    // own copy. For materials A, B and A from one package, the first A pushes, B does not, and the
    // second A pushes again.
    if (!package.pushed || package.pushedNames.count(material.prototypeName) == 1)
    {
        const std::vector<uint8_t>& bytes = package.GetBytes();
        if (substanceLinkerHandlePushAssemblyMemory(linker, bytes.data(), bytes.size()) != 0)
        {
            LinkerError("Failed to pack substance (substanceLinkerHandlePushAssemblyMemory)", material);
            Broken(material);
            return false;
        }
        package.pushed = true;
    }
    package.pushedNames.insert(material.prototypeName);
    // Has to follow the push, since the new outputs refer to UIDs that the linker must already
    // know.
    if (const uint32_t code = ShuffleOutputs(linker, material.records, material.inputs))
    {
        ErrorString(FormatString("Failed to pack substance (ShuffleOutputs, %d)", int(code)));
        Broken(material);
        return false;
    }
    if (material.IsFlagSet(kProceduralFlagConstantSizeAndSeed))
        for (const SubstanceInput& input : material.inputs)
            if (IsConstantInput(material, input) &&
                substanceLinkerHandleSetConstantInput(linker, input.linkedUID, input.value.scalar) != 0)
                break;
    return true;
}

// Gives each input its index in the kit handle; false when one has none.
bool AttachInputs(SubstanceKitHandle* handle, ProceduralMaterialData& material)
{
    for (SubstanceInput& input : material.inputs)
    {
        bool found = false;
        SubstanceKitInputDesc desc{};
        for (uint32_t i = 0; substanceHandleGetInputDesc(handle, i, &desc) == 0; ++i)
            if (desc.uid == input.linkedUID)
            {
                input.internalIndex = i;
                found = true;
                break;
            }
        // Inputs fixed at link time may be absent from the handle; an absent input of another kind
        // makes the material unusable.
        if (!found && !IsConstantInput(material, input))
            return false;
    }
    return true;
}

void BreakAll(std::vector<ProceduralMaterialData*>& batch)
{
    for (ProceduralMaterialData* material : batch)
        Broken(*material);
}
} // namespace

// Creates one new kit output for each record, with its channels rearranged, and stores the new UID
// as the linked one. Returns the first non-zero kit code, or 0; records handled before a failure
// keep their new UIDs.
uint32_t ShuffleOutputs(SubstanceKitLinkerHandle* linker, std::vector<SubstanceOutputRecord>& records,
                        SubstanceInputs& inputs)
{
    for (SubstanceOutputRecord& record : records)
    {
        const uint32_t uid = record.LinkedUID();
        record.linkedUID = uid; // the pre-shuffle UID, selected later
        SubstanceKitShuffle shuffle{};
        // Each entry names a source output, a channel and its low and high levels. Levels 0 and 1
        // pass a value through, while 1 and 0 invert it, so 0.25 becomes 0.75.
        SubstanceKitShuffleChannel rgba[4] = {{uid, 0, 0, 1}, {uid, 1, 0, 1}, {uid, 2, 0, 1}, {uid, 3, 0, 1}};
        if (record.usageMode == 4)
        {
            shuffle.flags = 1;
            rgba[1] = {uid, 1, 1, 0};
        }
        else if (record.usageMode == 3)
        {
            // Red, green and blue all take the inverted green, and alpha takes red: a source with
            // red 0.2 and green 0.7 gives 0.3, 0.3, 0.3 and alpha 0.2.
            shuffle.flags = 1;
            rgba[0] = rgba[1] = rgba[2] = {uid, 1, 1, 0};
            rgba[3] = {uid, 0, 0, 1};
        }
        else
        {
            const uint32_t alphaLow = uint32_t(record.alphaSourceUID);
            // Falls back to the record's own output when no alpha source is set or its linked UID
            // is zero.
            const uint32_t alpha = record.alphaSource != 0 && alphaLow != 0 ? alphaLow : uid;
            rgba[3] = {alpha, record.alphaSourceIsGrayscale ? 0u : 3u, 0, 1};
            if (record.alphaSourceIsInverted)
            {
                shuffle.flags = 1;
                rgba[3].levelLow = 1;
                rgba[3].levelHigh = 0;
            }
        }
        // Memory order of the channels: ARGB32 keeps alpha first.
        const int order[4] = {0, 1, 2, 3};
        const int argb[4] = {3, 0, 1, 2};
        for (int c = 0; c < 4; ++c)
            shuffle.channels[c] = rgba[record.textureFormat == 5 ? argb[c] : order[c]];
        uint32_t created = 0;
        if (const uint32_t code = substanceLinkerHandleCreateOutputEx(
                linker, &created, KitFormatOf(record.textureFormat), uint32_t(record.mipmaps), 2, &shuffle))
            return code;
        record.SetLinkedUID(created);
        // An input that alters the alpha source now alters this texture too. If this record takes
        // alpha from output 7 and an input lists 7, the record's own graph UID is added to that
        // input's list.
        if (record.alphaSource != 0)
            for (SubstanceInput& input : inputs)
                if (input.alteredTexturesUID.Contains(uint32_t(record.alphaSourceUID >> 32)))
                    input.alteredTexturesUID.Insert(record.GraphUID());
    }
    return 0;
}

void PackSubstances(std::vector<ProceduralMaterialData*>& snapshots)
{
    if (snapshots.empty())
        return;
    LinkerPair linker;
    if (!linker.Open())
    {
        ErrorString("Failed to initialize substance linker");
        BreakAll(snapshots);
        linker.Close();
        return;
    }
    std::vector<ProceduralMaterialData*> batch;
    // PushMaterial stands last in the condition, so materials that are broken, baked and
    // discarded, or without a package do not reach the linker.
    for (ProceduralMaterialData* material : snapshots)
        if (!material->IsBroken() && material->loadingBehavior != kSubstanceBakeAndDiscard &&
            material->package != nullptr && PushMaterial(linker.handle, *material))
            batch.push_back(material);
    s_PushedMaterial = nullptr;
    // The pushed marks live in the packages, which outlast this linker. Left set, they would make
    // the next run skip a push that its new linker needs.
    auto clearPushed = [&snapshots]
    {
        for (ProceduralMaterialData* material : snapshots)
            if (material->package != nullptr)
            {
                material->package->pushed = false;
                material->package->pushedNames.clear();
            }
    };
    if (!batch.empty() && substanceLinkerHandleSelectOutputs(linker.handle, kSubstanceKitUnselectAll, 0) != 0)
    {
        ErrorString("Failed to pack substances (substanceLinkerHandleSelectOutputs)");
        BreakAll(batch);
        batch.clear();
    }
    // Runs backwards so that erasing an entry does not shift those still to be visited; the break
    // is needed because the erased material's records must not be read further through batch[i].
    for (size_t i = batch.size(); i-- > 0;)
        for (const SubstanceOutputRecord& record : batch[i]->records)
            if (const uint32_t code =
                    substanceLinkerHandleSelectOutputs(linker.handle, kSubstanceKitSelectOne, record.linkedUID))
            {
                ErrorString(FormatString("Failed to pack substance (Substance_Linker_Select_Select, %d)", int(code)));
                Broken(*batch[i]);
                batch.erase(batch.begin() + std::ptrdiff_t(i));
                break;
            }
    if (batch.empty())
    {
        clearPushed();
        linker.Close();
        return;
    }
    SubstanceLinkedData* linked = new SubstanceLinkedData();
    ProceduralMaterialData& first = *batch[0];
    // Linked data is shared only for a batch of one, because a link of several materials cannot be
    // filed under a single prototype name.
    const bool shared = batch.size() == 1 && first.IsFlagSet(kProceduralFlagSharedLinkedData);
    const void* bytes = nullptr;
    size_t size = 0;
    // Saved bytes replace the link step only. The push above is still needed, as it sets the
    // linked UIDs that AttachInputs looks for.
    const std::vector<uint8_t>* saved = shared ? first.package->GetLinkedData(first.prototypeName) : nullptr;
    if (saved != nullptr)
    {
        bytes = saved->data();
        size = saved->size();
    }
    else if (substanceLinkerHandleLink(linker.handle, &bytes, &size) != 0)
    {
        LinkerError("Failed to pack substances (substanceLinkerHandleLink)", first);
        BreakAll(batch);
        linked->Release();
        clearPushed();
        linker.Close();
        return;
    }
    if (shared && (saved != nullptr || first.package->SaveLinkedData(first.prototypeName, bytes, size)))
    {
        // Points at the package's copy rather than the linker's buffer, which is not kept past the
        // Close below.
        const std::vector<uint8_t>* kept = first.package->GetLinkedData(first.prototypeName);
        linked->bytes = kept->data();
        linked->size = kept->size();
        linked->notOwned = true;
    }
    else
    {
        if (shared)
            WarningString(FormatString("Failed to save SBSBIN data for material %s", first.prototypeName.CStr()));
        linked->SetData(bytes, size, batch);
    }
    clearPushed();
    linker.Close();
    if (substanceHandleInit(&linked->handle, GetSubstanceSystem()->GetKitContext(), linked->bytes, linked->size,
                            nullptr) != 0)
    {
        LinkerError("Failed to pack substances (substanceHandleInit)", first);
        BreakAll(batch);
        // Cleared so that Release does not hand back a handle that failed to open.
        linked->handle = nullptr;
        linked->Release();
        return;
    }
    for (ProceduralMaterialData* material : batch)
    {
        // A failure here breaks this material alone; the rest of the batch can still use the
        // handle.
        if (!AttachInputs(linked->handle, *material))
        {
            LinkerError("Failed to pack substances (SubstanceInputDesc)", *material);
            Broken(*material);
            continue;
        }
        material->SetLinkedData(linked);
        linked->users.fetch_add(1);
        material->SetFlag(kProceduralFlagFreshlyLinked, true);
    }
    // Gives up the reference held since creation. If no material was attached, it is the last one,
    // and the handle and data are freed here.
    linked->Release();
}
