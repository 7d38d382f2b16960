/*
 * Packs shader parameter values into the word stream described in the header, and later refills
 * the values that depend on the caller's property sheet. PrepareValues writes just what one sheet
 * holds. PrepareValuesFromSources writes an entry for each parameter, resolving it from built-ins,
 * a primary sheet, a fallback sheet or a default, and records where replaceable values landed. At
 * replay GatherLateBoundValues resolves those records against a new sheet, and
 * ApplyLateBoundValues copies the results over the recorded destinations. Gathering and applying
 * must walk the same records in the same order, because the gathered bytes carry no keys.
 */
#include "Runtime/GfxDevice/Core/ShaderValuePacking.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/Types/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/Core/BuiltinTextures.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Core/GpuProgram.h"
#include "Runtime/GfxDevice/Core/PropertySheetData.h"

namespace
{
// Either of the top two bits marks a built-in name and the low 30 bits are its index, so
// 0xC0000005 is built-in 5.
constexpr uint32_t kBuiltinFlags = 0xC0000000u;
constexpr uint32_t kBuiltinIndexMask = 0x3FFFFFFFu;

// Where a value was found decides whether it is recorded: primary and unset values are final,
// while the others may be replaced at replay, except default textures, which are reported to the
// caller instead.
enum ValueSource
{
    kSourceUnset,
    kSourcePrimary,
    kSourceFallback,
    kSourceBuiltin,
    kSourceDefault
};

bool IsBuiltinId(int32_t nameId)
{
    // -1 means no name, but has both flag bits set, so it must be excluded before the flag test.
    return nameId != -1 && (static_cast<uint32_t>(nameId) & kBuiltinFlags) != 0;
}

// Appends to a byte buffer that grows to at least twice its capacity.
class PackedWriter
{
public:
    explicit PackedWriter(DynamicArray<uint8_t>& buffer) : m_Buffer(buffer) {}

    // Returns the start of the newly added bytes, or null when the resize fails, in which case the
    // callers write nothing. The pointer holds only until the next growth. With capacity 64 and
    // size 60, adding 16 bytes needs 76 and reserves 128.
    uint8_t* Grow(size_t bytes)
    {
        const size_t at = m_Buffer.Size();
        if (at + bytes > m_Buffer.Capacity())
            m_Buffer.Reserve(std::max(at + bytes, 2 * m_Buffer.Capacity()));
        if (!m_Buffer.Resize(at + bytes))
            return nullptr;
        return m_Buffer.Data() + at;
    }
    void Word(uint32_t value)
    {
        if (uint8_t* p = Grow(4))
            memcpy(p, &value, 4);
    }
    void Bytes(const void* data, size_t bytes)
    {
        // Nothing to copy may come without a source (a late-bound value the sheet lacks).
        if (bytes == 0)
            return;
        if (uint8_t* p = Grow(bytes))
            memcpy(p, data, bytes);
    }
    void Zeros(size_t bytes)
    {
        if (uint8_t* p = Grow(bytes))
            memset(p, 0, bytes);
    }
    size_t Size() const { return m_Buffer.Size(); }
    // Overwrites a word already written and does no bounds check, so the offset must come from
    // Size() taken just before a Word call.
    void WordAt(size_t offset, uint32_t value) { memcpy(m_Buffer.Data() + offset, &value, 4); }

private:
    DynamicArray<uint8_t>& m_Buffer;
};

// A list stores its floats first, then vectors, then matrices, so the position alone gives the
// kind. With 2 floats and 3 vectors, positions 0-1 are floats, 2-4 vectors and 5 onwards matrices.
int32_t KindOf(const ValueParameterList& list, int32_t position)
{
    if (position < list.floatCount)
        return kShaderPropFloat;
    return position < list.floatCount + list.vectorCount ? kShaderPropVector : kShaderPropMatrix;
}

int32_t ElementCount(const ValueParameter& p)
{
    // An arraySize of 0 marks a plain value, which still takes one element.
    return p.arraySize != 0 ? p.arraySize : 1;
}

// Position 2 with 3 elements gives 0x00030002. An entry with a nonzero count cannot be mistaken
// for the section end marker, whose upper half is zero.
uint32_t Header(int32_t position, int32_t count)
{
    return (static_cast<uint32_t>(position) & 0xFFFFu) | (static_cast<uint32_t>(count) << 16);
}

const TexturePropertyValue& TextureAt(const PropertySheetData& sheet, int32_t position)
{
    return *reinterpret_cast<const TexturePropertyValue*>(sheet.GetValue(position));
}

uint32_t BufferHandleAt(const PropertySheetData& sheet, int32_t position)
{
    uint32_t handle;
    // The handle is copied out bytewise, so the value's storage need not be aligned for a 32-bit
    // read.
    memcpy(&handle, sheet.GetValue(position), 4);
    return handle;
}

// Parameters the sheet lacks are skipped, so a reader must use the position in each header rather
// than count entries. A null sheet gives just the end marker.
void PackSectionFromSheet(const ValueParameterList& list, const PropertySheetData* sheet, PackedWriter& out)
{
    const int32_t count = static_cast<int32_t>(list.values.Size());
    for (int32_t i = 0; sheet != nullptr && i < count; ++i)
    {
        const ValueParameter& p = list.values[i];
        const int32_t kind = KindOf(list, i);
        const int32_t found = sheet->Find(kind, p.nameId);
        if (found < 0)
            continue;
        // The smaller of the stored and declared counts is written: a parameter declared with 4
        // elements and stored with 2 gets a header count of 2 and two elements, without padding.
        const uint16_t stored =
            static_cast<uint16_t>(PropertySheetData::DescriptorArraySize(sheet->GetDescriptor(found)));
        const int32_t n = std::min(stored, static_cast<uint16_t>(ElementCount(p)));
        out.Word(Header(i, n));
        out.Bytes(sheet->GetValue(found), size_t(n) * size_t(PropertySheetData::ElementSize(kind)));
    }
    out.Word(kPackedValueSectionEnd);
}

// Where one value of PrepareValuesFromSources comes from.
struct FoundValue
{
    ValueSource source = kSourceDefault;
    const void* data = nullptr;
    int32_t count = 1;
    int32_t sourceIndex = -1;
};

const Matrix4x4f& IdentityMatrix()
{
    static const Matrix4x4f identity = []
    {
        Matrix4x4f m;
        m.SetIdentity();
        return m;
    }();
    return identity;
}

// The returned storage is static, so the pointer outlives the call. It holds a single element: one
// identity matrix, or four zero floats, which serve both a vector and a float. Callers must
// therefore pair it with a count of 1.
const void* DefaultValue(int32_t kind)
{
    static const float zeros[4] = {};
    return kind == kShaderPropMatrix ? static_cast<const void*>(&IdentityMatrix()) : zeros;
}

FoundValue FindBuiltinValue(int32_t kind, uint32_t index)
{
    FoundValue found;
    found.source = kSourceBuiltin;
    found.sourceIndex = static_cast<int32_t>(index);
    // With no device or an index out of range, the result keeps the built-in source but has null
    // data and count 0. The packer then writes zeros and still records the value, so replay can
    // look it up again.
    found.count = 0;
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return found;
    const BuiltinShaderParamValues& values = device->GetBuiltinParamValues();
    if (kind == kShaderPropMatrix)
    {
        if (index >= uint32_t(kBuiltinShaderMatrixParamCount))
            return found;
        found.data = &values.matrices[index];
        // The count is cut to the matrices left in the array, so a read cannot run past its end: a
        // 4-matrix built-in starting 2 before the end yields 2.
        found.count = std::min<int32_t>(GetBuiltinMatrixCount(int(index)), kBuiltinShaderMatrixParamCount - int(index));
        return found;
    }
    if (index >= uint32_t(kBuiltinShaderVectorParamCount))
        return found;
    found.data = &values.vectors[index];
    // A float parameter takes just the first component of the built-in vector.
    found.count = kind == kShaderPropFloat ? 1
                                           : std::min<int32_t>(GetBuiltinVectorCount(int(index)),
                                                               kBuiltinShaderVectorParamCount - int(index));
    return found;
}

// Resolves in a fixed order: no name, built-in, primary sheet, fallback sheet, default. A built-in
// name never reaches the sheets, even when its lookup gives no data.
FoundValue FindValue(int32_t kind, int32_t nameId, const PropertySheetData* primary, const PropertySheetData* fallback)
{
    FoundValue found;
    if (nameId == -1)
    {
        found.source = kSourceUnset;
        found.data = DefaultValue(kind);
        return found;
    }
    if (IsBuiltinId(nameId))
        return FindBuiltinValue(kind, static_cast<uint32_t>(nameId) & kBuiltinIndexMask);
    const PropertySheetData* sheets[2] = {primary, fallback};
    for (int s = 0; s < 2; ++s)
    {
        const int32_t position = sheets[s] != nullptr ? sheets[s]->Find(kind, nameId) : -1;
        if (position < 0)
            continue;
        found.source = s == 0 ? kSourcePrimary : kSourceFallback;
        found.data = sheets[s]->GetValue(position);
        found.count = PropertySheetData::DescriptorArraySize(sheets[s]->GetDescriptor(position));
        // The index is stored relative to the start of its kind, and FindLateBoundValue adds the
        // replay sheet's own start back. Position 5 in a kind beginning at 3 is kept as 2.
        found.sourceIndex = position - sheets[s]->KindBegin(kind);
        return found;
    }
    found.data = DefaultValue(kind);
    return found;
}

// The list number is the property kind itself for numeric values, so the float, vector and matrix
// constants must have equal numbers in the property and late-bound enums.
void Record(LateBoundValues* recorder, int32_t list, const LateBoundValue& value, uint32_t total)
{
    recorder->lists[list].PushBack(value);
    recorder->totals[list] += total;
}

struct SourcesContext
{
    const PropertySheetData* primary;
    const PropertySheetData* fallback;
    uintptr_t recordBase;
    LateBoundValues* recorder;
};

// Every parameter is written at its full declared size whatever was found, which keeps the layout
// fixed so that replay can overwrite values in place.
void PackSectionFromSources(const ValueParameterList& list, const SourcesContext& context, PackedWriter& out)
{
    const int32_t count = static_cast<int32_t>(list.values.Size());
    for (int32_t i = 0; i < count; ++i)
    {
        const ValueParameter& p = list.values[i];
        const int32_t kind = KindOf(list, i);
        const size_t elementSize = size_t(PropertySheetData::ElementSize(kind));
        const FoundValue found = FindValue(kind, p.nameId, context.primary, context.fallback);
        const int32_t n = ElementCount(p);
        const int32_t copied = found.data != nullptr ? std::min(n, found.count) : 0;
        out.Word(Header(i, n));
        // Taken after the header word, so the destination addresses the first element and replay
        // leaves the header alone.
        const uint32_t destination = static_cast<uint32_t>(context.recordBase + out.Size());
        out.Bytes(found.data, size_t(copied) * elementSize);
        // Elements the source lacks become zeros: a vector array of 4 with 2 found copies 32 bytes
        // and clears 32.
        out.Zeros(size_t(n - copied) * elementSize);
        if (context.recorder == nullptr || found.source == kSourcePrimary || found.source == kSourceUnset)
            continue;
        const int32_t sourceIndex = found.source == kSourceDefault ? -1 : found.sourceIndex;
        Record(context.recorder, kind, LateBoundValue{sourceIndex, p.nameId, destination, 0, uint16_t(n), 0},
               uint32_t(n));
    }
    out.Word(kPackedValueSectionEnd);
}

// A built-in texture of the device, when it holds one of the dimension.
bool BuiltinTexture(uint32_t index, int32_t dimension, DeviceTextureId* out)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || index >= uint32_t(kBuiltinShaderTextureParamCount))
        return false;
    const BuiltinTextureEntry& entry = device->GetBuiltinParamValues().textures[index];
    // Dimension 1 accepts a texture of any dimension; other values must match the entry's first
    // word. On failure the output is left untouched.
    if (entry.textureID == 0 || (dimension != 1 && entry.words[0] != dimension))
        return false;
    out->m_ID = entry.textureID;
    return true;
}

struct FoundTexture
{
    ValueSource source = kSourceDefault;
    DeviceTextureId texture;
    int32_t dimension = 0;
    int32_t sourceIndex = -1;
};

// Walks all entries of the texture kind instead of stopping at the first name match, because an
// entry with no texture or the wrong dimension may be followed by a usable one of the same name.
bool FindTextureInSheet(const PropertySheetData& sheet, const TextureParameterInfo& p, ValueSource kind,
                        FoundTexture& found)
{
    const int32_t begin = sheet.KindBegin(kShaderPropTexture);
    for (int32_t i = begin; i < sheet.KindEnd(kShaderPropTexture); ++i)
    {
        if (sheet.GetNameId(i) != p.nameId)
            continue;
        const TexturePropertyValue& value = TextureAt(sheet, i);
        if (value.textureID != 0 && (p.dimension == 1 || value.assignedDimension == p.dimension))
        {
            // For textures the source index is the value's byte offset in the sheet, not a
            // position within the kind as for numeric values.
            found = FoundTexture{kind, DeviceTextureId{value.textureID}, value.assignedDimension,
                                 int32_t(PropertySheetData::DescriptorOffset(sheet.GetDescriptor(i)))};
            return true;
        }
        // An entry without a usable texture may name a built-in one as its default; that link is
        // tried before moving on to the next entry.
        const uint32_t link = static_cast<uint32_t>(value.defaultTextureID) & kBuiltinIndexMask;
        if (IsBuiltinId(value.defaultTextureID) && BuiltinTexture(link, p.dimension, &found.texture))
        {
            found.source = kSourceBuiltin;
            found.dimension = p.dimension;
            found.sourceIndex = int32_t(link);
            return true;
        }
    }
    return false;
}

FoundTexture FindTexture(const TextureParameterInfo& p, const SourcesContext& context)
{
    FoundTexture found;
    // Unlike numeric values, a built-in texture name that cannot be resolved falls through to the
    // sheets and then to the default for the dimension.
    if (IsBuiltinId(p.nameId) &&
        BuiltinTexture(static_cast<uint32_t>(p.nameId) & kBuiltinIndexMask, p.dimension, &found.texture))
    {
        found.source = kSourceBuiltin;
        found.dimension = p.dimension;
        found.sourceIndex = int32_t(static_cast<uint32_t>(p.nameId) & kBuiltinIndexMask);
        return found;
    }
    if (context.primary != nullptr && FindTextureInSheet(*context.primary, p, kSourcePrimary, found))
        return found;
    if (context.fallback != nullptr && FindTextureInSheet(*context.fallback, p, kSourceFallback, found))
        return found;
    const TexturePropertyValue& value = GetDefaultTextureValue(p.dimension);
    found = FoundTexture{kSourceDefault, DeviceTextureId{value.textureID}, value.assignedDimension, -1};
    return found;
}

bool PackTexturesFromSources(const DynamicArray<TextureParameterInfo>& textures, const SourcesContext& context,
                             PackedWriter& out)
{
    bool usedDefault = false;
    const size_t countAt = out.Size();
    out.Word(0);
    for (const TextureParameterInfo& p : textures)
    {
        FoundTexture found = FindTexture(p, context);
        // Only the default path can arrive here with id 0, since the other paths accept nonzero
        // ids alone.
        if (found.texture.m_ID == 0)
            GetDefaultTextureId(&found.texture, found.dimension);
        // The destination is the start of the three-word entry, because replay rewrites all 12
        // bytes, registers included.
        const uint32_t destination = static_cast<uint32_t>(context.recordBase + out.Size());
        out.Word(uint32_t(p.index));
        out.Word(uint32_t(p.samplerIndex));
        out.Word(uint32_t(found.texture.m_ID));
        if (context.recorder == nullptr)
            continue;
        // Default textures are not recorded but reported through the return value, and only while
        // recording: without a recorder the result stays false.
        if (found.source == kSourceDefault)
            usedDefault = true;
        else if (found.source == kSourceFallback || found.source == kSourceBuiltin)
        {
            // A built-in reached through a sheet's default link is recorded under its own built-in
            // id instead of the parameter's name, so replay goes straight to it. Index 5 becomes
            // 0xC0000005.
            const int32_t nameId =
                found.source == kSourceBuiltin ? int32_t(uint32_t(found.sourceIndex) + kBuiltinFlags) : p.nameId;
            Record(context.recorder, kLateBoundTexture,
                   LateBoundValue{found.sourceIndex, nameId, destination, p.index, 1, uint16_t(p.samplerIndex)}, 1);
        }
    }
    if (!textures.Empty())
        out.WordAt(countAt, uint32_t(textures.Size()));
    return usedDefault;
}

// Writes a pair for each buffer parameter, with handle 0 when neither sheet has one. A zero handle
// in the primary sheet counts as missing, so the search goes on to the fallback.
void PackBuffersFromSources(const DynamicArray<BufferParameter>& buffers, const SourcesContext& context,
                            PackedWriter& out)
{
    for (size_t j = 0; j < buffers.Size(); ++j)
    {
        ValueSource source = kSourceDefault;
        uint32_t handle = 0;
        int32_t sourceIndex = -1;
        const PropertySheetData* sheets[2] = {context.primary, context.fallback};
        for (int s = 0; s < 2 && source == kSourceDefault; ++s)
        {
            const PropertySheetData* sheet = sheets[s];
            for (int32_t i = sheet ? sheet->KindBegin(kShaderPropBuffer) : 0;
                 sheet && i < sheet->KindEnd(kShaderPropBuffer); ++i)
                if (sheet->GetNameId(i) == buffers[j].nameId && BufferHandleAt(*sheet, i) != 0)
                {
                    source = s == 0 ? kSourcePrimary : kSourceFallback;
                    handle = BufferHandleAt(*sheet, i);
                    sourceIndex = int32_t(PropertySheetData::DescriptorOffset(sheet->GetDescriptor(i)));
                    break;
                }
        }
        out.Word(uint32_t(j));
        // Taken between the two words, so replay replaces the handle and keeps the position.
        const uint32_t destination = static_cast<uint32_t>(context.recordBase + out.Size());
        out.Word(handle);
        if (context.recorder != nullptr && source != kSourcePrimary)
            Record(context.recorder, kLateBoundBuffer,
                   LateBoundValue{sourceIndex, buffers[j].nameId, destination, 0, 1, 0}, 1);
    }
    out.Word(kPackedBufferSectionEnd);
}
} // namespace

// Appends to whatever the buffer already holds. A constant buffer with nothing to write still gets
// an end marker, because sections are identified only by their order.
void GpuProgramParameters::PrepareValues(const PropertySheetData* sheet, DynamicArray<uint8_t>& buffer) const
{
    PackedWriter out(buffer);
    PackSectionFromSheet(globals, sheet, out);
    for (const ConstantBufferParameters& cb : constantBuffers)
    {
        if (cb.kind == kConstantBufferDeviceFilled)
            out.Word(kPackedValueSectionEnd);
        else
            PackSectionFromSheet(cb, sheet, out);
    }
    // The number of textures that pass the checks is unknown until the loop ends, so a zero is
    // reserved here and patched afterwards.
    const size_t countAt = out.Size();
    out.Word(0);
    uint32_t written = 0;
    for (const TextureParameterInfo& p : textures)
    {
        const int32_t found = sheet != nullptr ? sheet->Find(kShaderPropTexture, p.nameId) : -1;
        if (found < 0)
            continue;
        const TexturePropertyValue& value = TextureAt(*sheet, found);
        if (value.textureID == 0 || (p.dimension != 1 && p.dimension != value.assignedDimension))
            continue;
        out.Word(uint32_t(p.index));
        out.Word(uint32_t(p.samplerIndex));
        out.Word(uint32_t(value.textureID));
        ++written;
    }
    if (written != 0)
        out.WordAt(countAt, written);
    for (size_t j = 0; j < buffers.Size(); ++j)
    {
        const int32_t found = sheet != nullptr ? sheet->Find(kShaderPropBuffer, buffers[j].nameId) : -1;
        if (found < 0)
            continue;
        out.Word(uint32_t(j));
        out.Word(BufferHandleAt(*sheet, found));
    }
    out.Word(kPackedBufferSectionEnd);
}

// Appends to the buffer, and recorded destinations count the bytes already there: with 100 bytes
// present and recordBase 0, the first value lies at 104, after its header.
void GpuProgramParameters::PrepareValuesFromSources(const PropertySheetData* primary, const PropertySheetData* fallback,
                                                    DynamicArray<uint8_t>& buffer, uintptr_t recordBase,
                                                    LateBoundValues* recorder, bool* usedDefaultTexture) const
{
    // Reserving the expected size up front avoids repeated growth while packing. A negative
    // valueBufferSize counts as 0, and the writer still grows if the estimate is too small.
    const size_t needed = buffer.Size() + size_t(std::max(valueBufferSize, 0));
    if (needed > buffer.Capacity())
        buffer.Reserve(std::max(needed, 2 * buffer.Capacity()));
    PackedWriter out(buffer);
    const SourcesContext context{primary, fallback, recordBase, recorder};
    PackSectionFromSources(globals, context, out);
    for (const ConstantBufferParameters& cb : constantBuffers)
    {
        if (cb.kind == kConstantBufferOrdinary)
            PackSectionFromSources(cb, context, out);
        else
            out.Word(kPackedValueSectionEnd);
    }
    const bool usedDefault = PackTexturesFromSources(textures, context, out);
    if (usedDefaultTexture != nullptr)
        *usedDefaultTexture = usedDefault;
    PackBuffersFromSources(buffers, context, out);
}

namespace
{
// Numeric sizes must agree with the element sizes used when packing, as these bytes are copied
// over packed ones. A texture is three words and a buffer one handle.
size_t LateBoundElementSize(int32_t kind)
{
    switch (kind)
    {
    case kLateBoundFloat:
        return 4;
    case kLateBoundVector:
        return 16;
    case kLateBoundMatrix:
        return 64;
    case kLateBoundTexture:
        return 12;
    default:
        return 4;
    }
}

size_t LateBoundRecordSize(int32_t kind, const LateBoundValue& record)
{
    // Only numeric kinds scale with the count: a vector record of 3 takes 48 bytes, a texture
    // record 12.
    return kind <= kLateBoundMatrix ? size_t(record.count) * LateBoundElementSize(kind) : LateBoundElementSize(kind);
}

// The sheet's value of a numeric record: the cached position when it still
// names the property, else the first one of the name.
FoundValue FindLateBoundValue(int32_t kind, const LateBoundValue& record, const PropertySheetData* sheet)
{
    if (sheet != nullptr && record.sourceIndex >= 0 && !IsBuiltinId(record.nameId))
    {
        const int32_t position = sheet->KindBegin(kind) + record.sourceIndex;
        // The cached index came from the sheet used while recording, and this sheet may be laid
        // out differently, so both the range and the name are checked before it is used.
        if (position < sheet->KindEnd(kind) && sheet->GetNameId(position) == record.nameId)
        {
            FoundValue found;
            found.source = kSourceFallback;
            found.data = sheet->GetValue(position);
            found.count = PropertySheetData::DescriptorArraySize(sheet->GetDescriptor(position));
            return found;
        }
    }
    FoundValue found = FindValue(kind, record.nameId, sheet, nullptr);
    // Dropping the single-element default lets GatherNumeric fill all missing elements itself, so
    // a matrix record of 3 without a value becomes three identities.
    if (found.source == kSourceDefault || found.source == kSourceUnset)
        found.data = nullptr;
    return found;
}

// Always emits exactly the recorded number of elements, found or not; a shorter output would shift
// every later record when the values are applied.
void GatherNumeric(int32_t kind, const LateBoundValue& record, const PropertySheetData* sheet, PackedWriter& out)
{
    const FoundValue found = FindLateBoundValue(kind, record, sheet);
    const int32_t n = record.count;
    const int32_t copied = found.data != nullptr ? std::min<int32_t>(n, found.count) : 0;
    const size_t elementSize = LateBoundElementSize(kind);
    out.Bytes(found.data, size_t(copied) * elementSize);
    for (int32_t i = copied; i < n; ++i)
    {
        if (kind == kLateBoundMatrix)
            out.Bytes(&IdentityMatrix(), elementSize);
        else
            out.Zeros(elementSize);
    }
}

void GatherTexture(const LateBoundValue& record, const PropertySheetData* sheet, PackedWriter& out)
{
    // The final 1 is the dimension that matches any texture, as the record keeps no dimension. The
    // context has no recorder, so nothing is recorded again.
    const TextureParameterInfo parameter{record.nameId, record.fourth, record.last, 1};
    const SourcesContext context{sheet, nullptr, 0, nullptr};
    FoundTexture found = FindTexture(parameter, context);
    if (found.texture.m_ID == 0)
        GetDefaultTextureId(&found.texture, found.dimension);
    out.Word(uint32_t(record.fourth));
    out.Word(uint32_t(record.last));
    out.Word(uint32_t(found.texture.m_ID));
}

// Takes the first entry of the name even if its handle is 0, and writes 0 when there is no such
// entry, so each record yields one word.
void GatherBuffer(const LateBoundValue& record, const PropertySheetData* sheet, PackedWriter& out)
{
    uint32_t handle = 0;
    for (int32_t i = sheet ? sheet->KindBegin(kShaderPropBuffer) : 0; sheet && i < sheet->KindEnd(kShaderPropBuffer);
         ++i)
        if (sheet->GetNameId(i) == record.nameId)
        {
            handle = BufferHandleAt(*sheet, i);
            break;
        }
    out.Word(handle);
}
} // namespace

// Appends without clearing, so an output array that already holds bytes keeps them in front of the
// new values.
void GatherLateBoundValues(const LateBoundValues& records, const PropertySheetData* sheet,
                           DynamicArray<uint8_t> (&out)[kLateBoundKindCount])
{
    for (int32_t kind = 0; kind < kLateBoundKindCount; ++kind)
    {
        PackedWriter writer(out[kind]);
        for (const LateBoundValue& record : records.lists[kind])
        {
            if (kind <= kLateBoundMatrix)
                GatherNumeric(kind, record, sheet, writer);
            else if (kind == kLateBoundTexture)
                GatherTexture(record, sheet, writer);
            else
                GatherBuffer(record, sheet, writer);
        }
    }
}

size_t GetLateBoundValuesSize(const LateBoundValues& records, int32_t kind)
{
    size_t size = 0;
    for (const LateBoundValue& record : records.lists[kind])
        size += LateBoundRecordSize(kind, record);
    return size;
}

// The caller must supply at least GetLateBoundValuesSize bytes of values, since only the target is
// bounds-checked. Destinations include the recordBase given at packing, so bytes must be the
// address those offsets count from.
void ApplyLateBoundValues(const LateBoundValues& records, int32_t kind, const uint8_t* values, uint8_t* bytes,
                          size_t size)
{
    if (values == nullptr || bytes == nullptr)
        return;
    for (const LateBoundValue& record : records.lists[kind])
    {
        const size_t n = LateBoundRecordSize(kind, record);
        if (size_t(record.destination) + n <= size)
            memcpy(bytes + record.destination, values, n);
        // Advances even when the copy was skipped, keeping later records aligned. With size 100, a
        // 16-byte value for offset 96 is not written, but its 16 source bytes are still passed
        // over.
        values += n;
    }
}
