// One generation of one material on the worker: what is pushed to the kit
// handle, the outputs it computes and collects, image inputs and the kit's
// allocation callbacks; and the main thread's side of image inputs.

#include "Runtime/ProceduralMaterials/SubstanceGeneration.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/ProceduralMaterials/Kit/SubstanceKit.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"
#include "Runtime/ProceduralMaterials/SubstanceCache.h"
#include "Runtime/ProceduralMaterials/SubstanceSystem.h"
#include "Runtime/Rendering/Textures/Texture2D.h"

// OnSubstanceInputImage casts the kit's struct to ours and PushValue hands ours to the kit, so the
// two layouts have to agree.
static_assert(sizeof(SubstanceTextureDescription) == sizeof(SubstanceKitTextureInput));
static_assert(offsetof(SubstanceTextureDescription, format) == offsetof(SubstanceKitTextureInput, format));

// ProceduralMaterialData -----------------------------------------------------------

ProceduralMaterialData::ProceduralMaterialData(const ProceduralMaterialData& other)
    : materialID(other.materialID), prototypeName(other.prototypeName), flags(other.flags), inputs(other.inputs),
      textureInputs(other.textureInputs), records(other.records), textureAlive(other.textureAlive), hash(other.hash),
      loadingBehavior(other.loadingBehavior), materialName(other.materialName)
{
    // The two counted pointers are left out of the initializer list because the copy needs its own
    // references, which the setters take. The destructor gives them back.
    SetLinkedData(other.linked);
    SetPackageData(other.package);
}

ProceduralMaterialData::~ProceduralMaterialData()
{
    SetLinkedData(nullptr);
    SetPackageData(nullptr);
}

void ProceduralMaterialData::SetLinkedData(SubstanceLinkedData* data)
{
    // Retaining before releasing matters when data is already the held object: a count of 1 goes
    // to 2 and back to 1 instead of reaching 0 and destroying it.
    if (data != nullptr)
        data->Retain();
    if (linked != nullptr)
        linked->Release();
    linked = data;
}

// Keeps the same retain-then-release order as SetLinkedData, for the same reason. Null drops the
// reference.
void ProceduralMaterialData::SetPackageData(SubstancePackageData* data)
{
    if (data != nullptr)
        data->Retain();
    if (package != nullptr)
        package->Release();
    package = data;
}

// Only sets flags; the work happens in the next Generate, which clears them again.
void ProceduralMaterialData::ForceEverything()
{
    for (SubstanceInput& input : inputs)
        input.SetFlag(kSubstanceInputForcePush, true);
    SetFlag(kProceduralFlagRegenerateAll, true);
}

String GetSubstanceCacheFolderName(const Hash128& hash)
{
    // Each hash byte becomes hex digits, so the name is a valid folder name and equal hashes share
    // a folder.
    return BytesToHexString(hash.bytes);
}

// Kit callbacks ----------------------------------------------------------------------

namespace
{
void* OnSubstanceMalloc(size_t size, size_t alignment)
{
    // The kit may ask for a smaller alignment, but blocks are aligned to at least 16. They carry
    // the same label as AllocateSubstanceOutputPixels, so finished outputs can be freed by
    // FreeSubstanceOutputPixels.
    void* memory = LabelAlloc(size, std::max<size_t>(alignment, 16), kMemSubstance,
                              kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (memory == nullptr)
        ErrorString(FormatString("Could not allocate %d bytes in OnMalloc (SubstanceSystem)", int(size)));
    return memory;
}

void OnSubstanceFree(void* memory)
{
    LabelFree(memory, kMemSubstance);
}

// Takes a finished output from the kit into the system's output map. Outputs are recognized by
// linked UID, the key under which SelectOutputs stored the requested records, and filed by texture
// ID.
void OnSubstanceOutputCompleted(SubstanceKitHandle* handle, uint32_t index)
{
    SubstanceSystem& system = *GetSubstanceSystem();
    SubstanceKitOutputDesc desc{};
    if (substanceHandleGetOutputDesc(handle, index, &desc) != 0)
        return;
    // An output that this generation did not request is ignored and its pixels are not fetched.
    auto found = system.GetRequestedOutputs().find(desc.uid);
    if (found == system.GetRequestedOutputs().end())
        return;
    if (found->second.LinkedUID() != desc.uid)
    {
        WarningString(FormatString("Received Substance output %08x with no associated texture", desc.uid));
        return;
    }
    SubstanceKitOutputImage image{};
    if (substanceHandleGetOutputs(handle, kSubstanceKitFetchByUid, desc.uid, 1, &image) != 0)
    {
        ErrorString("Failed to retrieve substance texture data");
        return;
    }
    SubstanceOutputImage& out = system.GetOutputMap()[found->second.textureID];
    // The map entry owns its pixels, so those of an earlier result are freed before the kit's new
    // buffer takes their place.
    FreeSubstanceOutputPixels(out.pixels);
    out = {image.pixels, image.width, image.height, image.format, image.extra, image.mipmaps};
    // The requested map holds copies of the records, so the mark is set on the snapshot's own
    // ones, found by texture ID. It keeps SelectOutputs from adding the output again as never
    // generated.
    if (ProceduralMaterialData* snapshot = system.GetCurrentSnapshot())
        for (SubstanceOutputRecord& record : snapshot->records)
            if (record.textureID == found->second.textureID)
                record.generated = true;
}

void OnSubstanceInputImage(SubstanceKitHandle*, uint32_t index, SubstanceKitTextureInput* description)
{
    // The kit passes only a handle and an index; the material being generated comes from the
    // system's current snapshot. Without one the description is left as it is.
    if (ProceduralMaterialData* snapshot = GetSubstanceSystem()->GetCurrentSnapshot())
        snapshot->ApplyTextureInput(index, *reinterpret_cast<SubstanceTextureDescription*>(description));
}

void OnSubstanceMemoryBudget(SubstanceKitHandle*)
{
    SubstanceSystem& system = *GetSubstanceSystem();
    ProceduralMaterialData* snapshot = system.GetCurrentSnapshot();
    // At budget level 3 a shortage changes nothing; at other levels new resource limits are
    // applied to the linked data.
    if (snapshot != nullptr && snapshot->linked != nullptr && snapshot->linked->budgetLevel != 3)
        system.ApplyHardwareResources(snapshot->linked, true, true);
}

void NoAction() {}
} // namespace

// The casts hide each callback's real signature from the compiler, so a changed parameter list
// still compiles and fails only when the kit calls it. Keep the signatures in step with the kit.
void RegisterSubstanceKitCallbacks(SubstanceKitContext* context)
{
    substanceContextSetCallback(context, kSubstanceKitCallbackMalloc, SubstanceKitCallback(&OnSubstanceMalloc));
    substanceContextSetCallback(context, kSubstanceKitCallbackFree, SubstanceKitCallback(&OnSubstanceFree));
    substanceContextSetCallback(context, kSubstanceKitCallbackInputImage, SubstanceKitCallback(&OnSubstanceInputImage));
    substanceContextSetCallback(context, kSubstanceKitCallbackNoAction, &NoAction);
    substanceContextSetCallback(context, kSubstanceKitCallbackMemoryShortage,
                                SubstanceKitCallback(&OnSubstanceMemoryBudget));
    substanceContextSetCallback(context, kSubstanceKitCallbackOutputCompleted,
                                SubstanceKitCallback(&OnSubstanceOutputCompleted));
}

// The generation ---------------------------------------------------------------------

namespace
{
// What one generation pushes: the state the steps share.
struct GenerationPass
{
    ProceduralMaterialData& data;
    SubstanceSystem& system;
    SubstanceKitHandle* handle;
    // Graph UIDs of the outputs to compute. The kit itself is given linked UIDs, which
    // SelectOutputs looks up in the records.
    std::set<uint32_t> compute;       // S
    // Graph UIDs already read from the cache; SelectOutputs leaves them out of what it requests.
    const std::set<uint32_t>& cached; // R
    // Tells Generate that there is a reason to start the kit. SelectOutputs resets it when no
    // output is left to compute.
    bool changed = false;

    void Post(const char* text, uint32_t code) { system.PostError(text, data.materialID, code); }
    // With the flag set, output size and random seed count as fixed: PushInputs does not push
    // their values, even when they are forced.
    bool IsConstant(const SubstanceInput& input) const
    {
        return data.IsFlagSet(kProceduralFlagConstantSizeAndSeed) &&
               (input.name == "$outputsize" || input.name == "$randomseed");
    }
    void PushValue(SubstanceInput& input, size_t nth);
    void PushInputs(bool hints);
    void SelectOutputs(bool compute);
};

// nth is the input's position among the image inputs and is used only for those, as the index into
// textureInputs. Errors are posted and the generation goes on with the remaining inputs.
void GenerationPass::PushValue(SubstanceInput& input, size_t nth)
{
    uint32_t result = 0;
    const int type = input.internalType;
    if (IsSubstanceInputInteger(type))
    {
        // Values are held as scalars, so integer types are converted first. All four are converted
        // whatever the type's width, which leaves no element uninitialized.
        int32_t ints[4];
        for (int i = 0; i < 4; ++i)
            ints[i] = SubstanceValueToInt(input.value.scalar[i]);
        result = substanceHandlePushSetInput(handle, kSubstanceKitPushSetValue, input.internalIndex, uint32_t(type),
                                             ints, nullptr);
    }
    else if (type >= kSubstanceInputFloat && type <= kSubstanceInputFloat4)
        result = substanceHandlePushSetInput(handle, kSubstanceKitPushSetValue, input.internalIndex, uint32_t(type),
                                             input.value.scalar, nullptr);
    else if (type == kSubstanceInputImage)
    {
        if (nth >= data.textureInputs.size())
        {
            Post("Failed to apply substance input image", 0);
            return;
        }
        result = substanceHandlePushSetInput(handle, kSubstanceKitPushSetValue, input.internalIndex, uint32_t(type),
                                             &data.textureInputs[nth].description, nullptr);
    }
    else
    {
        Post("Unsupported substance input type", 0);
        return;
    }
    if (result != 0)
        Post("Failed to apply substance input", 0);
}

// Runs twice per generation. The first pass, without hints, pushes values and collects the
// affected outputs; the second pushes hints and clears the modified and force flags. The first
// pass depends on those flags, so the order cannot be swapped.
void GenerationPass::PushInputs(bool hints)
{
    size_t nth = 0;
    for (SubstanceInput& input : data.inputs)
    {
        const bool image = input.internalType == kSubstanceInputImage;
        const size_t imageIndex = nth;
        // Images are counted before any continue, so a skipped one still takes up its place. For
        // the inputs float, image, image the two images get indices 0 and 1.
        if (image)
            ++nth;
        if (input.IsFlagSet(kSubstanceInputForcePush))
            changed = true;
        const bool constant = IsConstant(input);
        if (constant && !input.IsFlagSet(kSubstanceInputForcePush))
            continue;
        if (hints)
        {
            // The cached flag is not cleared here, so such an input is hinted in every generation
            // that gets this far, while a modified one is hinted once per change.
            if (input.IsFlagSet(kSubstanceInputModified) || input.IsFlagSet(kSubstanceInputCached))
            {
                if (!input.IsFlagSet(kSubstanceInputNeverHint))
                {
                    const uint32_t code =
                        substanceHandlePushSetInput(handle, kSubstanceKitPushInputHint, input.internalIndex,
                                                    uint32_t(input.internalType), nullptr, nullptr);
                    if (code != 0)
                        Post("Failed to apply substance input as hint", code);
                }
                changed = true;
                input.SetFlag(kSubstanceInputModified, false);
            }
            if (input.IsFlagSet(kSubstanceInputForcePush))
            {
                changed = true;
                input.SetFlag(kSubstanceInputForcePush, false);
            }
            continue;
        }
        // Image inputs pass this test even when unmodified, so they are pushed and their outputs
        // selected in each generation.
        if (!input.IsFlagSet(kSubstanceInputModified) && !input.IsFlagSet(kSubstanceInputForcePush) && !image)
            continue;
        // A forced constant input gets here too: its value is not pushed, but the outputs that
        // depend on it are still selected.
        if (!constant)
            PushValue(input, imageIndex);
        for (uint32_t uid : input.alteredTexturesUID)
            compute.insert(uid);
    }
}

// Turns the wanted graph UIDs into a list of linked UIDs and pushes it, as work to compute or as a
// hint. Both calls in a generation rebuild the requested map, which OnSubstanceOutputCompleted
// uses to accept results.
void GenerationPass::SelectOutputs(bool computeMode)
{
    // Outputs with a texture that have never been generated are added even when no input touched
    // them, for example in a material's first generation.
    if (computeMode)
        for (const SubstanceOutputRecord& record : data.records)
            if (record.textureID != 0 && !record.generated)
            {
                compute.insert(record.GraphUID());
                changed = true;
            }
    std::map<uint32_t, SubstanceOutputRecord>& requested = system.GetRequestedOutputs();
    requested.clear();
    std::vector<uint32_t> list;
    for (const SubstanceOutputRecord& record : data.records)
        if (record.textureID != 0 && compute.count(record.GraphUID()) != 0 && cached.count(record.GraphUID()) == 0)
        {
            requested[record.LinkedUID()] = record;
            list.push_back(record.LinkedUID());
        }
    // With nothing to request, clearing both fields also empties the later hint call's list, so an
    // altered input that affects no textured output does not start the kit.
    if (list.empty())
    {
        compute.clear();
        changed = false;
        return;
    }
    const uint32_t code =
        substanceHandlePushOutputs(handle, computeMode ? kSubstanceKitPushCompute : kSubstanceKitPushOutputHint,
                                   list.data(), uint32_t(list.size()), nullptr);
    if (code != 0)
        Post("Failed to apply substance texture outputs", code);
}
} // namespace

// Returns true when the cache supplied everything, when the kit was started, or when the material
// is broken and nothing is done. False means that there was no linked handle or nothing to
// compute.
bool ProceduralMaterialData::Generate(std::map<int32_t, SubstanceOutputImage>& outputs)
{
    if (IsBroken())
        return true;
    std::set<uint32_t> cached;
    // When the cache supplied everything the kit is not needed. The force flags are cleared so
    // that the next call does not repeat the work for them.
    if (ReadCachedOutputs(*this, cached, outputs))
    {
        for (SubstanceInput& input : inputs)
            input.SetFlag(kSubstanceInputForcePush, false);
        SetFlag(kProceduralFlagRegenerateAll, false);
        return true;
    }
    SubstanceSystem& system = *GetSubstanceSystem();
    if (linked == nullptr || linked->handle == nullptr)
        return false;
    system.SetActiveLinkedData(linked);
    // Aggregate initialization follows the order of the members in GenerationPass, so reordering
    // them there changes what is set here. The empty braces are the compute set.
    GenerationPass pass{*this, system, linked->handle, {}, cached};
    // The flag is copied before it is cleared, because it is needed twice more below.
    const bool regenerateAll = IsFlagSet(kProceduralFlagRegenerateAll);
    SetFlag(kProceduralFlagRegenerateAll, false);
    // The order is values, outputs to compute, input hints, output hints. The last two reuse the
    // selection made by the first two.
    pass.PushInputs(false);
    const bool readable = IsFlagSet(kProceduralFlagReadable);
    // Wanting every output here does not recompute cached ones, since SelectOutputs filters them
    // out, as it does records without a texture.
    if (regenerateAll || readable)
        for (const SubstanceOutputRecord& record : records)
            pass.compute.insert(record.GraphUID());
    pass.SelectOutputs(true);
    pass.PushInputs(true);
    pass.SelectOutputs(false);
    if (readable || regenerateAll || pass.changed)
    {
        // A failed start is posted but not returned: the flush and the cache write still run and
        // the result is true.
        if (const uint32_t code = substanceHandleStart(linked->handle, 0))
            pass.Post("Failed to start substance computation", code);
        substanceHandleFlush(linked->handle);
        // Comes after the flush, so that the outputs the kit has completed can be stored. Passing
        // cached avoids rewriting files that were just read.
        WriteCachedOutputs(*this, outputs, cached);
        return true;
    }
    // The handle is flushed on this path too, so that pushes made above do not stay queued for the
    // next generation.
    substanceHandleFlush(linked->handle);
    return false;
}

// Called while the kit computes and wants the pixels of an image input. Finds the record, fetches
// and converts the pixels, and writes their address into the kit's description.
void ProceduralMaterialData::ApplyTextureInput(uint32_t index, SubstanceTextureDescription& description)
{
    SubstanceSystem& system = *GetSubstanceSystem();
    const SubstanceInput* found = nullptr;
    size_t nth = 0;
    for (const SubstanceInput& input : inputs)
    {
        // The kit identifies an input by internal index, while textureInputs is ordered by image
        // inputs alone, so nth counts the images passed on the way. The break comes before the
        // increment, leaving nth at the match.
        if (input.internalIndex == index && input.internalType == kSubstanceInputImage)
        {
            found = &input;
            break;
        }
        if (input.internalType == kSubstanceInputImage)
            ++nth;
    }
    if (found == nullptr || nth >= textureInputs.size())
    {
        system.PostError("Failed to push Substance texture input : unexpected error", materialID, 0);
        return;
    }
    SubstanceTextureInput& record = textureInputs[nth];
    const int format = description.format;
    TextureFormat fetch;
    int channels;
    // Bit 16 marks 16-bit channels and is masked off to find the layout: 28 is layout 12 with wide
    // channels, 8 is plain three-channel colour. Grey, layout 12, is fetched as RGB and averaged
    // later.
    switch (format & ~16)
    {
    case 0:
        fetch = kTexFormatRGBA32;
        channels = 4;
        break;
    case 8:
        fetch = kTexFormatRGB24;
        channels = 3;
        break;
    case 12:
        fetch = kTexFormatRGB24;
        channels = 1;
        break;
    // On an unknown format the kit's description is returned unchanged, without pixels.
    default:
        ErrorString(FormatString("Failed to push Substance texture input : unsupported format %d for input %s", format,
                                 found->name.CStr()));
        return;
    }
    const bool wide = (format & 16) != 0;
    const int width = description.width, height = description.height;
    // The record keeps the size and format the kit asked for; only its data pointer is filled in
    // later.
    record.description = description;
    record.image.Reformat(width, height, fetch);
    if (record.sourceTextureID != 0)
    {
        system.FetchTextureInput(materialID, record.sourceTextureID, record.image);
        ConvertSubstanceTextureInput(record, channels, wide);
    }
    else
    {
        std::memset(record.image.GetData(), 0, size_t(record.image.GetRowBytes()) * height);
        record.description.data = record.image.GetData();
    }
    // The kit receives a pointer into the record's image or buffer, not a copy, so neither may be
    // resized or freed while the kit can still read it.
    description.data = record.description.data;
    if (linked != nullptr)
        system.QueueTextureInputUse(linked->handle, materialID);
}

// Brings fetched RGB or RGBA pixels into the layout the kit wants and sets the description's data
// pointer. Pixels are indexed in one run, so the image rows must be packed without padding.
void ConvertSubstanceTextureInput(SubstanceTextureInput& record, int channels, bool wide)
{
    Image& image = record.image;
    const int width = image.GetWidth(), height = image.GetHeight();
    const size_t pixels = size_t(width) * height;
    const int stride = image.GetFormat() == kTexFormatRGBA32 ? 4 : 3;
    const uint8_t* source = image.GetData();
    if (channels == 1 && !wide)
    {
        std::vector<uint8_t> grey(pixels);
        // Grey is the plain average of the three colours, so 30, 60, 90 gives 60. Alpha is
        // ignored.
        for (size_t i = 0; i < pixels; ++i)
            grey[i] = uint8_t((source[i * stride] + source[i * stride + 1] + source[i * stride + 2]) / 3);
        Image replaced(width, height, width, kTexFormatAlpha8, grey.data());
        image.CopyFrom(replaced, true);
        // CopyFrom replaces the image's contents, so the address is read again rather than taken
        // from source.
        record.description.data = image.GetData();
        return;
    }
    // Eight-bit colour was already fetched in the layout the kit expects, so no conversion is
    // needed.
    if (!wide)
    {
        record.description.data = image.GetData();
        return;
    }
    record.buffer.resize(pixels * size_t(channels));
    for (size_t i = 0; i < pixels; ++i)
    {
        if (channels == 1)
            record.buffer[i] =
                uint16_t((int(source[i * stride]) + source[i * stride + 1] + source[i * stride + 2]) * 256 / 3);
        else
            for (int c = 0; c < channels; ++c)
                record.buffer[i * channels + c] = uint16_t(source[i * stride + c] * 257);
    }
    record.description.data = record.buffer.data();
}

// Main thread: the pixels of a texture input.
void ServeSubstanceTextureInput(int32_t materialID, int32_t textureID, Image& image)
{
    static const ColorRGBA kRed(1.0f, 0.0f, 0.0f, 1.0f);
    Texture2D* texture = PPtr<Texture2D>::FromInstanceID(textureID).Resolve();
    if (texture == nullptr)
    {
        // A texture that no longer resolves gives a solid red image, so the generation can go on
        // and the problem shows in the result.
        image.Clear(kRed, 3);
        return;
    }
    if (texture->ExtractImage(image, 0, false, 0))
    {
        // Textures with this usage mode hold packed normals, which are spread back over RGB before
        // the kit sees them.
        if (texture->GetUsageMode() == 3)
            UnpackNormalMapPixels(image);
        image.FlipVertical();
        return;
    }
    // The material is looked up only for its name in the message, and may be gone by now.
    ProceduralMaterial* material = PPtr<ProceduralMaterial>::FromInstanceID(materialID).Resolve();
    const char* name = material != nullptr ? material->GetName() : "";
    // Both cases end in the red image; the test only decides which message is logged. Data that is
    // present but could not be extracted points to its format, missing data to a texture not held
    // in memory.
    if (texture->GetImageData() != nullptr)
        ErrorStringObject(
            FormatString("ProceduralMaterial(%s): Texture input is compressed in undecompressable format, "
                         "you should switch it to RAW, then reimport the material",
                         name),
            texture);
    else
        ErrorStringObject(
            FormatString("ProceduralMaterial(%s): Unexpected error (Texture input is not in RAM), try a reimport",
                         name),
            texture);
    image.Clear(kRed, 3);
}

void UnpackNormalMapPixels(ImageView& image)
{
    const int stride = image.GetFormat() == kTexFormatRGBA32 ? 4 : 3;
    // The packed form keeps x in alpha, so an image without an alpha channel is left as it is.
    if (stride != 4)
        return;
    for (int y = 0; y < image.GetHeight(); ++y)
    {
        uint8_t* row = image.GetRowPtr(y);
        for (int x = 0; x < image.GetWidth(); ++x)
        {
            uint8_t* p = row + x * 4;
            // x comes from alpha and y from green, each mapped from 0..255 to -1..1: 255 gives 1
            // and 0 gives -1.
            const float nx = p[3] / 255.0f * 2.0f - 1.0f, ny = p[1] / 255.0f * 2.0f - 1.0f;
            // z follows from the unit length of a normal. Rounding can make x and y slightly too
            // long: alpha 255 and green 128 put the sum just above 1, and the max keeps the root's
            // argument from going negative.
            const float z = std::sqrt(std::max(0.0f, 1.0f - nx * nx - ny * ny)) * 255.0f;
            // Alpha has to be copied to red before it is overwritten with 255 below.
            p[0] = p[3];
            p[2] = uint8_t(std::min(255.0f, z));
            p[3] = 255;
        }
    }
}
