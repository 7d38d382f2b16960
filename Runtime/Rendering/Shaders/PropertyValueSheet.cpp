/*
 * Stores shader property values as parallel arrays of name ids and descriptor words, grouped by
 * kind, plus one byte array that the words point into by offset. Setters find or add an entry,
 * convert gamma-flagged values to linear when that colour space is active, and write the bytes;
 * getters convert back. Textures also carry companion vectors, found by a suffix on the texture's
 * name. The Resolve functions search a local sheet, then a global one, and send built-in ids to
 * the device's tables. The functions at the end write process-wide values, either into the
 * device's built-in tables or into the global sheet.
 */
#include "Runtime/Rendering/Shaders/PropertyValueSheet.h"

#include <xxhash.h>

#include <cmath>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Core/GfxShaderBinding.h"
#include "Runtime/Rendering/Image/ColorSpaceConversion.h"
#include "Runtime/Rendering/Image/Image.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"
#include "Runtime/Rendering/Textures/Texture.h"

namespace
{
constexpr uint32_t kShaderDataHashSeed = 0x8f37154b;
// Bytes of one element, indexed by kind in the order float, vector, matrix, texture, buffer. The
// order must follow the kind constants, since SetArray and ReserveArray take their stride from
// here.
constexpr size_t kKindValueBytes[kShaderPropKindCount] = {4, 16, 64, 32, 4};
// Indexed by the dimension value itself, so a new dimension needs its name at the same position.
const char* const kDimensionNames[] = {"NONE", "any", "2D", "3D", "cubemap", "texarray", "cubearray"};
const Vector4f kDefaultScaleOffset(1, 1, 0, 0);
const Vector4f kDefaultTexelSize(1, 1, 1, 1);
// The HDR decode values of usage mode 0.
const Vector4f kDefaultHDRDecode(1, 1, 0, 0);

// Decides whether gamma-flagged values are converted. The descriptor word records the flag but not
// the colour space that was active at the write, so a set and a later get round-trip only under
// the same colour space.
bool IsLinear()
{
    return GetActiveColorSpace() == 1;
}

const char* DimensionName(int32_t dimension)
{
    return dimension >= 0 && dimension <= kTexDimCubeArray ? kDimensionNames[dimension] : "NONE";
}

// The device's built-in values, or a zeroed set without a device.
const BuiltinShaderParamValues& DeviceBuiltins()
{
    // Static, because callers keep pointers into the returned set after this function ends.
    static const BuiltinShaderParamValues s_None;
    const GfxDevice* device = GetGfxDeviceOrMain();
    return device != nullptr ? device->GetBuiltinParamValues() : s_None;
}

// The unset id -1 has all bits set and would pass the flag test, so it is excluded first.
bool IsBuiltinId(FastPropertyName id)
{
    return id.index != -1 && (static_cast<uint32_t>(id.index) & FastPropertyName::kBuiltinFlagMask) != 0;
}

uint32_t BuiltinIndex(FastPropertyName id)
{
    return static_cast<uint32_t>(id.index) & FastPropertyName::kIndexMask;
}

// Joins the texture's name and the suffix and turns the text into an id: "_MainTex" with "_ST"
// gives the id of "_MainTex_ST". The text is built again on each call.
FastPropertyName DerivedName(FastPropertyName texture, const char* suffix)
{
    String name(texture.GetName());
    name.Append(suffix);
    FastPropertyName id;
    id.Init(name.CStr());
    return id;
}

// Opens a gap by shifting the tail up one place; inserting at 2 in an array of 5 moves 3 elements.
// The ranges overlap, hence memmove, and T must be a type that can be copied as bytes.
template <class T> void InsertAt(DynamicArray<T>& array, size_t index, T value)
{
    const size_t size = array.Size();
    array.ResizeUninitialized(size + 1);
    memmove(array.Data() + index + 1, array.Data() + index, (size - index) * sizeof(T));
    array[index] = value;
}

// Snaps a scale within 1e-6 of (1, 1) and an offset within 1e-6 of (0, 0).
Vector4f SnapScaleOffset(Vector4f st)
{
    // Both components have to be close for the pair to snap: (1.0000001, 2) stays as it is.
    if (std::fabs(st.x - 1.0f) <= 1e-6f && std::fabs(st.y - 1.0f) <= 1e-6f)
        st.x = st.y = 1.0f;
    if (std::fabs(st.z) <= 1e-6f && std::fabs(st.w) <= 1e-6f)
        st.z = st.w = 0.0f;
    return st;
}
} // namespace

// Stores the id and dimension first and then compares dimensions, so a mismatch is reported but
// the assignment stands. ResolveTexture later passes over such a value when it is asked for a
// different dimension. Clearing with id 0 and kTexDimNone reports nothing.
void AssignTextureValue(TexturePropertyValue& value, int32_t texture, int32_t dimension, int32_t extraWord,
                        FastPropertyName property)
{
    value.textureID = texture;
    value.assignedDimension = dimension;
    if ((texture != 0 || dimension != kTexDimNone) && value.requiredDimension != kTexDimAny &&
        value.requiredDimension != dimension)
    {
        ErrorString(FormatString("Error assigning %s texture to %s texture property '%s': Dimensions must match",
                                 DimensionName(dimension), DimensionName(value.requiredDimension), property.GetName()));
    }
    value.extra = extraWord;
}

PropertyValueSheet::PropertyValueSheet(MemoryLabel label) : m_Label(label)
{
    m_Names.SetLabel(label);
    m_Descriptors.SetLabel(label);
    m_Values.SetLabel(label);
}

// Delegates first, so that the arrays carry the given label before CopyFrom fills them.
PropertyValueSheet::PropertyValueSheet(MemoryLabel label, const PropertyValueSheet& other) : PropertyValueSheet(label)
{
    CopyFrom(other);
}

void PropertyValueSheet::Release()
{
    // The caller that sees the count at 1 held the last reference and deletes the sheet.
    // Acquire-release order makes the other holders' writes visible before the destructor runs. A
    // sheet that was not created with new must therefore not reach zero.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

namespace
{
// The threaded client holds a sheet it records for the worker (or a display
// list) by the sheet's own reference count.
class SheetReferences final : public SharedPropertyValuesInterface
{
public:
    void AddRef(SharedPropertyValues* values) override { values->AddRef(); }
    void Release(SharedPropertyValues* values) override { values->Release(); }
};

SheetReferences s_SheetReferences;
} // namespace

// The installed object has static storage and no state of its own, so one instance serves all
// sheets.
void InstallSharedPropertyValueReferences()
{
    SharedPropertyValuesSeam().Install(&s_SheetReferences);
}

// Copies the merged entries and the hashes as they stand, without computing them again. Entries
// still waiting in the other sheet's m_Pending are not carried over, so call MergePending there
// first if they are wanted.
void PropertyValueSheet::CopyFrom(const PropertyValueSheet& other)
{
    if (&other == this)
        return;
    memcpy(m_KindEnds, other.m_KindEnds, sizeof(m_KindEnds));
    m_Names.Assign(other.m_Names.Data(), other.m_Names.Size());
    m_Descriptors.Assign(other.m_Descriptors.Data(), other.m_Descriptors.Size());
    m_Values.Assign(other.m_Values.Data(), other.m_Values.Size());
    m_Hash = other.m_Hash;
    m_LayoutHash = other.m_LayoutHash;
    m_LastWord = other.m_LastWord;
}

void PropertyValueSheet::Clear(bool keepMemory)
{
    memset(m_KindEnds, 0, sizeof(m_KindEnds));
    m_Pending.clear();
    m_Hash = m_LayoutHash = 0;
    // Keeping the memory suits a sheet that is about to be refilled. AttachFlattened passes false,
    // to let go of the sheet's own storage before the arrays are pointed elsewhere.
    if (keepMemory)
    {
        m_Names.Clear();
        m_Descriptors.Clear();
        m_Values.Clear();
        return;
    }
    m_Names.ClearDealloc();
    m_Descriptors.ClearDealloc();
    m_Values.ClearDealloc();
}

// Covers names and words only; value sizes differ by kind, so their bytes are reserved apart
// through ReserveValueBytes.
void PropertyValueSheet::Reserve(size_t entries)
{
    m_Names.Reserve(entries);
    m_Descriptors.Reserve(entries);
}

void PropertyValueSheet::ReserveValueBytes(size_t bytes)
{
    m_Values.Reserve(bytes);
}

// Chains three hashes: the names seed the words, and the words seed the values. The layout hash
// thus covers names, offsets, array lengths and flags, and m_Hash adds the values. Since offsets
// count, the same properties added in another order hash differently. Run it after the last
// change, before the hashes are compared or flattened.
uint32_t PropertyValueSheet::ComputeHash()
{
    if (m_Names.Empty())
    {
        m_Hash = m_LayoutHash = 0;
        return 0;
    }
    uint32_t hash = XXH32(m_Names.Data(), m_Names.Size() * sizeof(int32_t), kShaderDataHashSeed);
    m_LayoutHash = XXH32(m_Descriptors.Data(), m_Descriptors.Size() * sizeof(uint32_t), hash);
    m_Hash = XXH32(m_Values.Data(), m_Values.Size(), m_LayoutHash);
    return m_Hash;
}

// Inserts a zeroed entry at the end of its kind's range and returns its index, or -1 when the
// bytes do not fit. Entries of later kinds move up by one, so entry indices held by a caller can
// go stale, while byte offsets stay valid. It does not look for an existing entry; callers do
// that.
int32_t PropertyValueSheet::AddProperty(FastPropertyName id, int kind, size_t valueBytes, uint32_t arrayLength,
                                        uint32_t wordFlags)
{
    // New bytes go at the end of the value array. The first half of the test below ensures that
    // the subtraction in the second half cannot wrap.
    const size_t offset = m_Values.Size();
    // The offset field holds 20 bits: a value that would start past it is refused.
    if (offset >= kMaxValueBytes || valueBytes > kMaxValueBytes - offset)
    {
        ErrorString(FormatString("Property (%s) cannot be added: the property values would exceed %zu bytes.",
                                 id.GetName(), kMaxValueBytes));
        return -1;
    }
    const size_t index = size_t(m_KindEnds[kind]);
    const size_t needed = m_Names.Size() + 1;
    // InsertAt grows by a single element, so capacity is at least doubled here to keep a run of
    // additions from reallocating each time. A full capacity of 8 becomes 16; a capacity of 0
    // becomes 1.
    if (needed > m_Names.Capacity())
    {
        const size_t grown = m_Names.Capacity() * 2 > needed ? m_Names.Capacity() * 2 : needed;
        m_Names.Reserve(grown);
        m_Descriptors.Reserve(grown);
    }
    // Packs the offset in the low bits, the array length above it and the flags. The length is not
    // masked, so callers must cap it, as SetArray and ReserveArray do; length 0 marks a plain
    // value.
    const uint32_t word = static_cast<uint32_t>(offset) | (arrayLength << kArrayShift) | wordFlags;
    InsertAt(m_Names, index, id.index);
    InsertAt(m_Descriptors, index, word);
    // This kind and the ones after it now end one later. With ends {2, 3, 3, 3, 3}, a new float
    // lands at index 2 and the ends become {3, 4, 4, 4, 4}.
    for (int k = kind; k < kShaderPropKindCount; ++k)
        ++m_KindEnds[k];
    // The new bytes read as zero until a setter writes them. Growing may move the storage, so
    // value pointers and references taken before an addition must not be used after it.
    m_Values.Resize(offset + valueBytes, 0);
    return static_cast<int32_t>(index);
}

// kSetKnownAbsent skips the search; passing it for an id that is present would add a second entry.
// kSetGamma is added to an existing word and is not removed by a later set without it.
int32_t PropertyValueSheet::FindOrAdd(FastPropertyName id, int kind, size_t valueBytes, uint32_t flags)
{
    const int32_t found = (flags & kSetKnownAbsent) != 0 ? -1 : Find(kind, id);
    if (found >= 0)
    {
        if ((flags & kSetGamma) != 0)
            m_Descriptors[static_cast<size_t>(found)] |= kGammaFlag;
        return found;
    }
    return AddProperty(id, kind, valueBytes, 0, (flags & kSetGamma) != 0 ? kGammaFlag : 0);
}

void PropertyValueSheet::SetFloat(FastPropertyName id, float value, uint32_t flags)
{
    const int32_t entry = FindOrAdd(id, kShaderPropFloat, 4, flags);
    if (entry < 0)
        return;
    // Tests the stored word rather than the flags argument, so a property once marked gamma is
    // still converted when a later call leaves kSetGamma out.
    if ((GetWord(entry) & kGammaFlag) != 0 && IsLinear())
        value = GammaToLinearSpace(value);
    memcpy(MutableValue(entry), &value, 4);
}

void PropertyValueSheet::SetVector(FastPropertyName id, const Vector4f& value, uint32_t flags)
{
    const int32_t entry = FindOrAdd(id, kShaderPropVector, 16, flags);
    if (entry < 0)
        return;
    Vector4f stored = value;
    if ((GetWord(entry) & kGammaFlag) != 0 && IsLinear())
    {
        // Only the first three components are colour; the fourth is stored as given, and GetVector
        // mirrors this.
        stored.x = GammaToLinearSpace(stored.x);
        stored.y = GammaToLinearSpace(stored.y);
        stored.z = GammaToLinearSpace(stored.z);
    }
    memcpy(MutableValue(entry), &stored, 16);
}

// Changes one component and keeps the others. If the vector is missing it is created from initial
// first: initial (1, 1, 0, 0) with component 2 set to 5 gives (1, 1, 5, 0). A component outside 0
// to 3 is ignored.
void PropertyValueSheet::SetVectorComponent(FastPropertyName id, int component, float value, const Vector4f& initial,
                                            uint32_t flags)
{
    if (component < 0 || component > 3)
        return;
    int32_t entry = Find(kShaderPropVector, id);
    if (entry < 0)
    {
        // SetVector returns nothing and may be refused for lack of space, so the entry is looked
        // up again and checked.
        SetVector(id, initial, flags | kSetKnownAbsent);
        entry = Find(kShaderPropVector, id);
        if (entry < 0)
            return;
    }
    if ((GetWord(entry) & kGammaFlag) != 0 && IsLinear())
        value = GammaToLinearSpace(value);
    static_cast<float*>(MutableValue(entry))[component] = value;
}

void PropertyValueSheet::SetMatrix(FastPropertyName id, const Matrix4x4f& value, uint32_t flags)
{
    // Masks the flags so that kSetGamma cannot reach a matrix, for which no conversion exists.
    const int32_t entry = FindOrAdd(id, kShaderPropMatrix, 64, flags & kSetKnownAbsent);
    if (entry >= 0)
        memcpy(MutableValue(entry), &value, 64);
}

void PropertyValueSheet::SetBuffer(FastPropertyName id, int32_t handle, uint32_t flags)
{
    // Drops kSetGamma as SetMatrix does. A stored handle of 0 counts as no buffer in
    // ResolveBuffer.
    const int32_t entry = FindOrAdd(id, kShaderPropBuffer, 4, flags & kSetKnownAbsent);
    if (entry >= 0)
        memcpy(MutableValue(entry), &handle, 4);
}

// Writes up to count elements and returns the entry, or -1 for an empty array, a texture or buffer
// kind, or no space. The first set fixes the array's length. A later, shorter set leaves the
// remaining elements as they were: 3 values into a length of 8 leave elements 3 to 7 alone. No
// gamma conversion takes place.
int32_t PropertyValueSheet::SetArray(FastPropertyName id, int kind, const void* data, size_t elementBytes, size_t count)
{
    if (count == 0 || kind < kShaderPropFloat || kind > kShaderPropMatrix)
        return -1;
    const size_t kindBytes = kKindValueBytes[kind];
    int32_t entry = Find(kind, id);
    size_t written = count;
    if (entry < 0)
    {
        if (count > kMaxArraySize)
        {
            WarningString(FormatString("Property (%s) exceeds maximum allowed array size (%zu). Cap to (%d).",
                                       id.GetName(), count, kMaxArraySize));
            written = kMaxArraySize;
        }
        // Stores the length even when it is 1, which lets GetArray tell a one-element array from a
        // plain value.
        entry = AddProperty(id, kind, written * kindBytes, static_cast<uint32_t>(written), 0);
        if (entry < 0)
            return -1;
    }
    else
    {
        // A plain value holds one element.
        size_t length = (GetWord(entry) >> kArrayShift) & kArrayMask;
        length = length != 0 ? length : 1;
        // An existing entry cannot grow in place, because the bytes behind it may belong to the
        // next value.
        if (count > length)
        {
            WarningString(FormatString("Property (%s) exceeds previous array size (%zu vs %zu). Cap to previous size.",
                                       id.GetName(), count, length));
            written = length;
        }
    }
    uint8_t* destination = static_cast<uint8_t*>(MutableValue(entry));
    // Source and stored elements may differ in size. Elements of 12 bytes set as vectors give
    // three floats and a zero fourth; wider source elements are cut to the kind's size.
    const size_t copy = elementBytes < kindBytes ? elementBytes : kindBytes;
    for (size_t i = 0; i < written; ++i)
    {
        // Clearing first zeroes the part that a narrower source does not cover, and the whole
        // element when data is null.
        memset(destination + i * kindBytes, 0, kindBytes);
        if (data != nullptr)
            memcpy(destination + i * kindBytes, static_cast<const uint8_t*>(data) + i * elementBytes, copy);
    }
    return entry;
}

// Fixes the length of an array before its first set, leaving zeros. An id that already exists in
// this kind, even as a plain value, is left untouched.
void PropertyValueSheet::ReserveArray(FastPropertyName id, int kind, size_t count)
{
    if (count == 0 || kind < kShaderPropFloat || kind > kShaderPropMatrix || Find(kind, id) >= 0)
        return;
    if (count > kMaxArraySize)
    {
        WarningString(FormatString("Property (%s) exceeds maximum allowed array size (%d). Cap to (%d).", id.GetName(),
                                   static_cast<int>(count), kMaxArraySize));
        count = kMaxArraySize;
    }
    AddProperty(id, kind, count * kKindValueBytes[kind], static_cast<uint32_t>(count), 0);
}

// Undoes the conversion made by SetFloat, so the caller gets back the value it set. Code that
// reads through GetValuePtr or a Resolve function gets the stored, possibly linear, value instead.
float PropertyValueSheet::GetFloat(int32_t entry) const
{
    float value;
    memcpy(&value, GetValuePtr(entry), 4);
    if ((GetWord(entry) & kGammaFlag) != 0 && IsLinear())
        value = LinearToGammaSpace(value);
    return value;
}

Vector4f PropertyValueSheet::GetVector(int32_t entry) const
{
    Vector4f value;
    memcpy(&value, GetValuePtr(entry), 16);
    if ((GetWord(entry) & kGammaFlag) != 0 && IsLinear())
    {
        value.x = LinearToGammaSpace(value.x);
        value.y = LinearToGammaSpace(value.y);
        value.z = LinearToGammaSpace(value.z);
    }
    return value;
}

// The reference points into the value bytes, so it holds only until the next addition. The entry
// must belong to the matrix range; the kind is not checked here.
const Matrix4x4f& PropertyValueSheet::GetMatrix(int32_t entry) const
{
    return *static_cast<const Matrix4x4f*>(GetValuePtr(entry));
}

int32_t PropertyValueSheet::GetBuffer(int32_t entry) const
{
    int32_t handle;
    memcpy(&handle, GetValuePtr(entry), 4);
    return handle;
}

// A plain value gives null and length 0, although the Resolve functions report it as an array of
// 1.
const void* PropertyValueSheet::GetArray(int32_t entry, int32_t* length) const
{
    const int32_t count = static_cast<int32_t>((GetWord(entry) >> kArrayShift) & kArrayMask);
    if (length != nullptr)
        *length = count;
    return count != 0 ? GetValuePtr(entry) : nullptr;
}

const TexturePropertyValue& PropertyValueSheet::GetTexture(int32_t entry) const
{
    return *static_cast<const TexturePropertyValue*>(GetValuePtr(entry));
}

int32_t PropertyValueSheet::FindDerivedVector(FastPropertyName texture, const char* suffix) const
{
    return Find(kShaderPropVector, DerivedName(texture, suffix));
}

// Writes initial only to a new entry; an existing vector keeps its value and just gains
// kDerivedFlag. A new vector shifts the matrix, texture and buffer entries by one, so a texture
// entry index found earlier must be looked up again afterwards.
int32_t PropertyValueSheet::FindOrAddDerived(FastPropertyName texture, const char* suffix, const Vector4f& initial)
{
    const FastPropertyName id = DerivedName(texture, suffix);
    int32_t entry = Find(kShaderPropVector, id);
    if (entry < 0)
    {
        entry = AddProperty(id, kShaderPropVector, 16, 0, kDerivedFlag);
        if (entry < 0)
            return -1;
        memcpy(MutableValue(entry), &initial, 16);
    }
    else
        m_Descriptors[static_cast<size_t>(entry)] |= kDerivedFlag;
    return entry;
}

int32_t PropertyValueSheet::FindOrAddTexture(FastPropertyName id)
{
    int32_t entry = Find(kShaderPropTexture, id);
    if (entry >= 0)
        return entry;
    entry = AddProperty(id, kShaderPropTexture, sizeof(TexturePropertyValue), 0, 0);
    // A new entry gets the type's own default fields in place of the zero bytes left by
    // AddProperty.
    if (entry >= 0)
        *MutableTexture(entry) = TexturePropertyValue();
    return entry;
}

// Leaves the companion vectors alone; callers that know the texture's size use SetTextureWithSize
// or SetTexture.
void PropertyValueSheet::SetTextureId(FastPropertyName id, int32_t texture, int32_t dimension, int32_t extra)
{
    const int32_t entry = FindOrAddTexture(id);
    if (entry >= 0)
        AssignTextureValue(*MutableTexture(entry), texture, dimension, extra, id);
}

// Sets up a texture as a shader declares it: the required dimension, the default texture's id and
// the companion vectors. The whole value is replaced, so a texture assigned earlier under this id
// is dropped.
void PropertyValueSheet::AddTextureFromDeclaration(FastPropertyName id, int32_t dimension, const char* defaultName)
{
    int32_t entry = Find(kShaderPropTexture, id);
    if (entry < 0)
    {
        entry = AddProperty(id, kShaderPropTexture, sizeof(TexturePropertyValue), 0, 0);
        if (entry < 0)
            return;
    }
    TexturePropertyValue value;
    value.assignedDimension = -1;
    value.requiredDimension = dimension;
    value.extra = -1;
    // ResolveTexture uses this id when no fitting texture is assigned, provided it is a built-in
    // one.
    if (defaultName != nullptr)
    {
        FastPropertyName defaultId;
        defaultId.Init(defaultName);
        value.defaultTextureID = defaultId.index;
    }
    *MutableTexture(entry) = value;
    // Derived vectors sit in the vector range, which does not move when textures are added.
    const int32_t vectorBegin = GetKindBegin(kShaderPropVector);
    // New vectors go to the end of the vector range, so adding the second and third does not
    // disturb the indices already returned.
    const int32_t st = FindOrAddDerived(id, "_ST", kDefaultScaleOffset);
    const int32_t texel = FindOrAddDerived(id, "_TexelSize", kDefaultTexelSize);
    const int32_t hdr = FindOrAddDerived(id, "_HDR", kDefaultHDRDecode);
    // Each vector added above pushed the texture entry up by one, so the earlier index may now
    // name another entry.
    entry = Find(kShaderPropTexture, id);
    if (entry < 0)
        return;
    TexturePropertyValue* stored = MutableTexture(entry);
    // Indices are kept relative to the vector range, so adding floats, which moves the whole
    // range, does not spoil them. With vectors at entries 2 to 4, three new ones land at 5, 6 and
    // 7 and are stored as 3, 4 and 5.
    stored->scaleOffsetIndex = st >= 0 ? st - vectorBegin : -1;
    stored->texelSizeIndex = texel >= 0 ? texel - vectorBegin : -1;
    stored->hdrIndex = hdr >= 0 ? hdr - vectorBegin : -1;
}

// Serves textures known by id and size alone, and assigns them as 2D. The scale and offset vector
// is not touched.
void PropertyValueSheet::SetTextureWithSize(FastPropertyName id, int32_t texture, float width, float height,
                                            float texelWidth, float texelHeight)
{
    const int32_t entry = FindOrAddTexture(id);
    if (entry < 0)
        return;
    Vector4f texelSize = kDefaultTexelSize;
    if (texture != 0)
    {
        AssignTextureValue(*MutableTexture(entry), texture, kTexDim2D, 0, id);
        // Texel size comes first, then pixel size: 256 by 128 with texels of 1/256 and 1/128 gives
        // (0.00390625, 0.0078125, 256, 128).
        texelSize = Vector4f(texelWidth, texelHeight, width, height);
    }
    else
        AssignTextureValue(*MutableTexture(entry), 0, kTexDimAny, 0, id);
    // Has to follow the texture write: a vector added here shifts the texture entries, after which
    // entry is no longer valid.
    WriteDerived(id, "_TexelSize", texelSize);
    WriteDerived(id, "_HDR", kDefaultHDRDecode);
}

// Assigns a texture and refreshes its texel size and HDR vectors from it. The "_ST" vector is left
// out, so scale and offset survive a change of texture.
void PropertyValueSheet::SetTexture(FastPropertyName id, const Texture* texture, bool dataSize)
{
    const int32_t entry = FindOrAddTexture(id);
    if (entry < 0)
        return;
    // A null texture clears the assignment but still resets both vectors, so the old texture's
    // size does not linger.
    if (texture == nullptr)
    {
        AssignTextureValue(*MutableTexture(entry), 0, kTexDimNone, 0, id);
        WriteDerived(id, "_TexelSize", kDefaultTexelSize);
        WriteDerived(id, "_HDR", GetTextureHDRDecodeValues(0, false));
        return;
    }
    AssignTextureValue(*MutableTexture(entry), texture->GetTextureID().m_ID, texture->GetDimension(),
                       texture->GetVRUsage(), id);
    const Vector2f texel = texture->GetTexelSize();
    // dataSize changes the width and height only; the texel size comes from GetTexelSize in both
    // cases.
    const float width = static_cast<float>(dataSize ? texture->GetDataWidth() : texture->GetGLWidth());
    const float height = static_cast<float>(dataSize ? texture->GetDataHeight() : texture->GetGLHeight());
    WriteDerived(id, "_TexelSize", Vector4f(texel.x, texel.y, width, height));
    WriteDerived(id, "_HDR",
                 GetTextureHDRDecodeValues(texture->GetUsageMode(), texture->GetActiveTextureColorSpace() != 0));
}

// Copies all fields without comparing dimensions. The vector indices inside value are taken as
// they are, so they must fit this sheet's vector range.
void PropertyValueSheet::SetTextureRaw(FastPropertyName id, const TexturePropertyValue& value)
{
    const int32_t entry = FindOrAddTexture(id);
    if (entry >= 0)
        *MutableTexture(entry) = value;
}

void PropertyValueSheet::WriteDerived(FastPropertyName texture, const char* suffix, const Vector4f& value)
{
    const int32_t entry = FindOrAddDerived(texture, suffix, value);
    // Repeats the write because FindOrAddDerived leaves an existing vector's value alone. The
    // bytes go in without gamma conversion.
    if (entry >= 0)
        memcpy(MutableValue(entry), &value, 16);
}

void PropertyValueSheet::WriteScaleOffset(FastPropertyName id, Vector4f st)
{
    WriteDerived(id, "_ST", SnapScaleOffset(st));
}

void PropertyValueSheet::SetTextureScaleAndOffset(FastPropertyName id, float scaleX, float scaleY, float offsetX,
                                                  float offsetY)
{
    WriteScaleOffset(id, Vector4f(scaleX, scaleY, offsetX, offsetY));
}

// Components 0 and 1 are the scale, 2 and 3 the offset. Without an existing vector it starts from
// (1, 1, 0, 0), so component 2 set to 0.5 gives (1, 1, 0.5, 0).
void PropertyValueSheet::SetTextureScaleOffsetComponent(FastPropertyName id, int component, float value)
{
    if (component < 0 || component > 3)
        return;
    const int32_t existing = FindDerivedVector(id, "_ST");
    Vector4f st = kDefaultScaleOffset;
    if (existing >= 0)
        memcpy(&st, GetValuePtr(existing), 16);
    st[component] = value;
    // The whole vector goes back through the snapping, so the components not named here may be
    // snapped too.
    WriteScaleOffset(id, st);
}

void PropertyValueSheet::CopyVectorFrom(const PropertyValueSheet& other, FastPropertyName id)
{
    const int32_t source = other.Find(kShaderPropVector, id);
    if (source < 0)
        return;
    Vector4f value;
    memcpy(&value, other.GetValuePtr(source), 16);
    // Passes the other sheet's stored bytes without kSetGamma, so a new entry takes them
    // unconverted. The flags are added only after the write; set earlier, they would make
    // SetVector convert a value that is already linear.
    SetVector(id, value);
    const int32_t entry = Find(kShaderPropVector, id);
    if (entry >= 0)
        m_Descriptors[size_t(entry)] |= other.GetWord(source) & (kGammaFlag | kDerivedFlag);
}

// Copies a texture with its companion vectors. Nothing happens when the other sheet lacks the id.
void PropertyValueSheet::CopyTextureFrom(const PropertyValueSheet& other, FastPropertyName id)
{
    const int32_t source = other.Find(kShaderPropTexture, id);
    if (source < 0)
        return;
    const TexturePropertyValue& from = other.GetTexture(source);
    const int32_t entry = FindOrAddTexture(id);
    if (entry < 0)
        return;
    TexturePropertyValue* to = MutableTexture(entry);
    to->textureID = from.textureID;
    to->assignedDimension = from.assignedDimension;
    to->requiredDimension = from.requiredDimension;
    to->extra = from.extra;
    to->defaultTextureID = from.defaultTextureID;
    // The source's indices count within its own vector range and mean nothing here, so they are
    // reset; the vectors remain reachable by name.
    to->scaleOffsetIndex = to->texelSizeIndex = to->hdrIndex = -1;
    // Comes last because adding vectors may move the value bytes and leave the pointer above
    // dangling.
    for (const char* suffix : {"_ST", "_TexelSize", "_HDR"})
        CopyVectorFrom(other, DerivedName(id, suffix));
}

// Writes six range starts, the names, the words, the value bytes and the two hashes, in that
// order. The buffer must hold 32 bytes plus 8 per entry plus the value bytes: a float and a vector
// take 32 + 16 + 20 = 68. The hashes are written as stored, so call ComputeHash beforehand.
void PropertyValueSheet::Flatten(uint8_t* out) const
{
    const uint32_t begin[kShaderPropKindCount + 1] = {0,
                                                      uint32_t(m_KindEnds[0]),
                                                      uint32_t(m_KindEnds[1]),
                                                      uint32_t(m_KindEnds[2]),
                                                      uint32_t(m_KindEnds[3]),
                                                      uint32_t(m_KindEnds[4])};
    memcpy(out, begin, 24);
    size_t position = 24;
    memcpy(out + position, m_Names.Data(), m_Names.Size() * 4);
    position += m_Names.Size() * 4;
    memcpy(out + position, m_Descriptors.Data(), m_Descriptors.Size() * 4);
    position += m_Descriptors.Size() * 4;
    memcpy(out + position, m_Values.Data(), m_Values.Size());
    position += m_Values.Size();
    memcpy(out + position, &m_Hash, 4);
    memcpy(out + position + 4, &m_LayoutHash, 4);
}

// Reads the layout that Flatten writes. The arrays are given addresses inside data, so the buffer
// must outlive their use and be aligned for 4-byte reads.
bool PropertyValueSheet::AttachFlattened(uint8_t* data, size_t size)
{
    uint32_t begin[kShaderPropKindCount + 1];
    // The smallest form is 24 bytes of range starts and 8 bytes of hashes.
    if (data == nullptr || size < 32)
        return false;
    memcpy(begin, data, 24);
    const size_t entries = begin[kShaderPropKindCount];
    // The starts may not decrease, or a kind would end before it begins.
    for (int k = 0; k < kShaderPropKindCount; ++k)
        if (begin[k] > begin[k + 1])
            return false;
    // Divides the space instead of multiplying the count, which avoids overflow; an entry takes 4
    // bytes of name and 4 of word. For the 68-byte case, 2 entries pass the limit of 4 and leave
    // 20 value bytes.
    if (begin[0] != 0 || entries > (size - 32) / 8)
        return false;
    const size_t valueBytes = size - 32 - entries * 8;
    // Runs after the checks, so refused data leaves the sheet's contents as they were.
    Clear(false);
    for (int k = 0; k < kShaderPropKindCount; ++k)
        m_KindEnds[k] = static_cast<int32_t>(begin[k + 1]);
    m_Names.AssignExternal(reinterpret_cast<int32_t*>(data + 24), entries);
    m_Descriptors.AssignExternal(reinterpret_cast<uint32_t*>(data + 24 + entries * 4), entries);
    m_Values.AssignExternal(data + 24 + entries * 8, valueBytes);
    memcpy(&m_Hash, data + size - 8, 4);
    memcpy(&m_LayoutHash, data + size - 4, 4);
    return true;
}

// Appends the bytes now but keeps the name and word aside, which spares the shifting that
// AddProperty does for each entry. The entry is not among the names until MergePending runs.
// Duplicates are not looked for, so add an id once per kind.
void PropertyValueSheet::AddPending(int kind, FastPropertyName id, const void* value, size_t bytes)
{
    if (kind < kShaderPropFloat || kind > kShaderPropMatrix)
        return;
    const size_t offset = m_Values.Size();
    if (offset >= kMaxValueBytes || bytes > kMaxValueBytes - offset || !m_Values.Resize(offset + bytes, 0))
    {
        ErrorString(FormatString("Property (%s) cannot be added: the property values would exceed %zu bytes.",
                                 id.GetName(), kMaxValueBytes));
        return;
    }
    if (value != nullptr)
        memcpy(m_Values.Data() + offset, value, bytes);
    // The word is the bare offset: length 0 marks a plain value, and no flags are set.
    m_Pending.push_back(PendingEntry{kind, id.index, static_cast<uint32_t>(offset)});
}

// Rebuilds names and words in one pass per kind, old entries first and then the pending ones in
// the order they were added. Value bytes stay in place, so the offsets in the words remain right.
void PropertyValueSheet::MergePending()
{
    if (m_Pending.empty())
        return;
    DynamicArray<int32_t> names(m_Names.GetLabel());
    DynamicArray<uint32_t> words(m_Descriptors.GetLabel());
    names.Reserve(m_Names.Size() + m_Pending.size());
    words.Reserve(m_Names.Size() + m_Pending.size());
    // Gathered apart because KindBegin and KindEnd still need the old ends while the loop runs.
    // One old float and one old vector, with one pending float, give ends {2, 3, 3, 3, 3}.
    int32_t ends[kShaderPropKindCount];
    for (int k = 0; k < kShaderPropKindCount; ++k)
    {
        for (int32_t i = KindBegin(k); i < KindEnd(k); ++i)
        {
            names.PushBack(m_Names[size_t(i)]);
            words.PushBack(m_Descriptors[size_t(i)]);
        }
        for (const PendingEntry& pending : m_Pending)
        {
            if (pending.kind != k)
                continue;
            names.PushBack(pending.id);
            words.PushBack(pending.word);
        }
        ends[k] = static_cast<int32_t>(names.Size());
    }
    m_Names.Assign(names.Data(), names.Size());
    m_Descriptors.Assign(words.Data(), words.Size());
    memcpy(m_KindEnds, ends, sizeof(ends));
    m_Pending.clear();
}

// Blends the floats and vectors of a towards b and sets the results on this sheet. Properties
// found only in b, and the other kinds, are skipped.
void PropertyValueSheet::Lerp(const PropertyValueSheet& a, const PropertyValueSheet& b, float t)
{
    const bool linear = IsLinear();
    for (int32_t i = a.GetKindBegin(kShaderPropFloat); i < a.GetKindEnd(kShaderPropFloat); ++i)
    {
        const FastPropertyName id{a.GetId(i)};
        float va, vb = 0.0f;
        memcpy(&va, a.GetValuePtr(i), 4);
        const int32_t other = b.Find(kShaderPropFloat, id);
        if (other >= 0)
            memcpy(&vb, b.GetValuePtr(other), 4);
        // A float missing from b counts as 0: 2 at t 0.25 gives 1.5. The blend works on stored
        // values, so gamma-flagged ones mix in linear space, and t is not clamped.
        float value = va * (1.0f - t) + vb * t;
        const bool gamma = (a.GetWord(i) & kGammaFlag) != 0;
        // Back to gamma, because SetFloat will convert the flagged value to linear again.
        if (gamma && linear)
            value = LinearToGammaSpace(value);
        SetFloat(id, value, gamma ? kSetGamma : 0);
    }
    for (int32_t i = a.GetKindBegin(kShaderPropVector); i < a.GetKindEnd(kShaderPropVector); ++i)
    {
        const FastPropertyName id{a.GetId(i)};
        Vector4f va, vb;
        memcpy(&va, a.GetValuePtr(i), 16);
        const int32_t other = b.Find(kShaderPropVector, id);
        if (other >= 0)
            memcpy(&vb, b.GetValuePtr(other), 16);
        Vector4f value;
        for (int c = 0; c < 4; ++c)
            value[c] = va[c] * (1.0f - t) + vb[c] * t;
        const bool gamma = (a.GetWord(i) & kGammaFlag) != 0;
        if (gamma && linear)
            for (int c = 0; c < 3; ++c)
                value[c] = LinearToGammaSpace(value[c]);
        SetVector(id, value, gamma ? kSetGamma : 0);
    }
}

namespace
{
// Local, then global: the entry of a kind that the test accepts.
template <class Accept>
ResolvedProperty FindInSheets(const PropertyValueSheet* local, const PropertyValueSheet* global, int kind,
                              FastPropertyName id, Accept accept)
{
    const PropertyValueSheet* sheets[2] = {local, global};
    for (int s = 0; s < 2; ++s)
    {
        if (sheets[s] == nullptr)
            continue;
        const int32_t entry = sheets[s]->Find(kind, id);
        // A rejected entry does not end the search: a local one that fails the test still lets the
        // global sheet answer.
        if (entry < 0 || !accept(*sheets[s], entry))
            continue;
        ResolvedProperty result;
        result.value = sheets[s]->GetValuePtr(entry);
        const int32_t length = static_cast<int32_t>((sheets[s]->GetWord(entry) >> PropertyValueSheet::kArrayShift) &
                                                    PropertyValueSheet::kArrayMask);
        result.arraySize = length != 0 ? length : 1;
        result.source = s == 0 ? kPropertySourceLocal : kPropertySourceGlobal;
        // For textures and buffers the index is the byte offset of the value; for the other kinds
        // it is the position within the kind's range.
        result.index = kind >= kShaderPropTexture
                           ? static_cast<int32_t>(sheets[s]->GetWord(entry) & PropertyValueSheet::kOffsetMask)
                           : entry - sheets[s]->GetKindBegin(kind);
        return result;
    }
    return ResolvedProperty();
}

ResolvedProperty Builtin(const void* value, int32_t arraySize, FastPropertyName id)
{
    ResolvedProperty result;
    result.value = value;
    result.arraySize = arraySize > 0 ? arraySize : 1;
    result.source = kPropertySourceBuiltin;
    result.index = static_cast<int32_t>(BuiltinIndex(id));
    return result;
}

ResolvedProperty Default(const void* value, int32_t source)
{
    ResolvedProperty result;
    result.value = value;
    result.source = source;
    return result;
}

bool AcceptAny(const PropertyValueSheet&, int32_t)
{
    return true;
}

// Null when the index lies past the table, which ResolveFloat and ResolveVector report as not
// found.
const Vector4f* BuiltinVector(FastPropertyName id)
{
    const uint32_t index = BuiltinIndex(id);
    return index < uint32_t(kBuiltinShaderVectorParamCount) ? &DeviceBuiltins().vectors[index] : nullptr;
}

const Matrix4x4f* BuiltinMatrix(FastPropertyName id)
{
    const uint32_t index = BuiltinIndex(id);
    return index < uint32_t(kBuiltinShaderMatrixParamCount) ? &DeviceBuiltins().matrices[index] : nullptr;
}

const BuiltinTextureEntry* BuiltinTexture(FastPropertyName id)
{
    const uint32_t index = BuiltinIndex(id);
    return index < uint32_t(kBuiltinShaderTextureParamCount) ? &DeviceBuiltins().textures[index] : nullptr;
}

const Matrix4x4f& IdentityMatrix()
{
    // Static, since results hand out its address.
    static const Matrix4x4f s_Identity = []
    {
        Matrix4x4f m;
        m.SetIdentity();
        return m;
    }();
    return s_Identity;
}
} // namespace

// The value is non-null in every case; the source tells an unset id, a missing property and a real
// zero apart. The pointer may lead into a sheet and then lasts only until that sheet gains an
// entry.
ResolvedProperty PropertyValueSheet::ResolveFloat(const PropertyValueSheet* local, const PropertyValueSheet* global,
                                                  FastPropertyName id)
{
    static const float s_Zero = 0.0f;
    if (id.index == -1)
        return Default(&s_Zero, kPropertySourceUnset);
    if (IsBuiltinId(id))
    {
        // A built-in float is the x of a built-in vector.
        if (const Vector4f* vector = BuiltinVector(id))
            return Builtin(&vector->x, 1, id);
        return Default(&s_Zero, kPropertySourceNotFound);
    }
    ResolvedProperty found = FindInSheets(local, global, kShaderPropFloat, id, AcceptAny);
    return found.value != nullptr ? found : Default(&s_Zero, kPropertySourceNotFound);
}

ResolvedProperty PropertyValueSheet::ResolveVector(const PropertyValueSheet* local, const PropertyValueSheet* global,
                                                   FastPropertyName id)
{
    static const Vector4f s_Zero;
    if (id.index == -1)
        return Default(&s_Zero, kPropertySourceUnset);
    if (IsBuiltinId(id))
    {
        if (const Vector4f* vector = BuiltinVector(id))
            return Builtin(vector, GetBuiltinVectorCount(static_cast<int>(BuiltinIndex(id))), id);
        return Default(&s_Zero, kPropertySourceNotFound);
    }
    ResolvedProperty found = FindInSheets(local, global, kShaderPropVector, id, AcceptAny);
    return found.value != nullptr ? found : Default(&s_Zero, kPropertySourceNotFound);
}

// Unset and missing matrices read as identity rather than zero, so the result can be used without
// a null check.
ResolvedProperty PropertyValueSheet::ResolveMatrix(const PropertyValueSheet* local, const PropertyValueSheet* global,
                                                   FastPropertyName id)
{
    if (id.index == -1)
        return Default(&IdentityMatrix(), kPropertySourceUnset);
    if (IsBuiltinId(id))
    {
        if (const Matrix4x4f* matrix = BuiltinMatrix(id))
            return Builtin(matrix, GetBuiltinMatrixCount(static_cast<int>(BuiltinIndex(id))), id);
        return Default(&IdentityMatrix(), kPropertySourceNotFound);
    }
    ResolvedProperty found = FindInSheets(local, global, kShaderPropMatrix, id, AcceptAny);
    return found.value != nullptr ? found : Default(&IdentityMatrix(), kPropertySourceNotFound);
}

// Unlike the other kinds, the value may be null, and its type depends on the source: a built-in
// result points to a BuiltinTextureEntry, a sheet result to a TexturePropertyValue. Check the
// source before casting.
ResolvedProperty PropertyValueSheet::ResolveTexture(const PropertyValueSheet* local, const PropertyValueSheet* global,
                                                    FastPropertyName id, int32_t dimension)
{
    if (id.index == -1)
        return Default(nullptr, kPropertySourceUnset);
    if (IsBuiltinId(id))
    {
        if (const BuiltinTextureEntry* builtin = BuiltinTexture(id))
            return Builtin(builtin, 1, id);
    }
    const PropertyValueSheet* sheets[2] = {local, global};
    for (int s = 0; s < 2; ++s)
    {
        if (sheets[s] == nullptr)
            continue;
        const int32_t entry = sheets[s]->Find(kShaderPropTexture, id);
        if (entry < 0)
            continue;
        const TexturePropertyValue& value = sheets[s]->GetTexture(entry);
        // An assigned texture counts only when its dimension fits the request, or the request
        // takes any.
        if (value.textureID != 0 && (value.assignedDimension == dimension || dimension == kTexDimAny))
        {
            ResolvedProperty result;
            result.value = &value;
            result.source = s == 0 ? kPropertySourceLocal : kPropertySourceGlobal;
            result.index = static_cast<int32_t>(sheets[s]->GetWord(entry) & kOffsetMask);
            return result;
        }
        // A built-in default ends the search at this sheet. If the local sheet holds a cubemap
        // where 2D is asked, its default wins even over a fitting global texture.
        const FastPropertyName fallback{value.defaultTextureID};
        if (IsBuiltinId(fallback))
        {
            if (const BuiltinTextureEntry* builtin = BuiltinTexture(fallback))
                return Builtin(builtin, 1, fallback);
        }
    }
    return Default(nullptr, kPropertySourceNotFound);
}

ResolvedProperty PropertyValueSheet::ResolveBuffer(const PropertyValueSheet* local, const PropertyValueSheet* global,
                                                   FastPropertyName id)
{
    static const int32_t s_None = 0;
    if (id.index == -1)
        return Default(&s_None, kPropertySourceUnset);
    // Handle 0 means no buffer, so a local entry holding it lets the global one through.
    ResolvedProperty found =
        FindInSheets(local, global, kShaderPropBuffer, id,
                     [](const PropertyValueSheet& sheet, int32_t entry) { return sheet.GetBuffer(entry) != 0; });
    return found.value != nullptr ? found : Default(&s_None, kPropertySourceNotFound);
}

namespace
{
PropertyValueSheet s_GlobalProperties(kMemShader);

// The built-in index of an id with exactly the flag, -1 otherwise.
int32_t BuiltinIndexWithFlag(int32_t nameId, uint32_t flag, int32_t count)
{
    const uint32_t id = static_cast<uint32_t>(nameId);
    if ((id & FastPropertyName::kBuiltinFlagMask) != flag)
        return -1;
    const int32_t index = static_cast<int32_t>(id & FastPropertyName::kIndexMask);
    // An index past the count also gives -1, so callers then treat the id as an ordinary property
    // of the sheet.
    return index < count ? index : -1;
}
} // namespace

// The returned sheet changes once the global state exists, so fetch it for each use instead of
// holding the reference across graphics start-up.
PropertyValueSheet& GetGlobalProperties()
{
    // Values set before graphics start-up live in the process-wide sheet,
    // which the global state takes over when it is created.
    if (ShaderGlobalState* state = GetShaderGlobalState())
        return state->properties;
    return s_GlobalProperties;
}

void SetGlobalShaderFloat(int32_t nameId, float value)
{
    GetGlobalProperties().SetFloat(FastPropertyName{nameId}, value);
}

void SetGlobalShaderVector(int32_t nameId, const Vector4f& value)
{
    GfxDevice* device = GetGfxDevice();
    const int32_t index =
        BuiltinIndexWithFlag(nameId, FastPropertyName::kBuiltinVectorFlag, kBuiltinShaderVectorParamCount);
    // A built-in vector belongs to the device. Without a device the value is dropped, not put in
    // the sheet, where ResolveVector would not look for a built-in id.
    if (index >= 0 && device != nullptr)
        device->GetBuiltinParamValues().vectors[index] = value;
    else if (index < 0)
        GetGlobalProperties().SetVector(FastPropertyName{nameId}, value);
}

void SetGlobalShaderMatrix(int32_t nameId, const Matrix4x4f& value)
{
    GfxDevice* device = GetGfxDevice();
    const int32_t index =
        BuiltinIndexWithFlag(nameId, FastPropertyName::kBuiltinMatrixFlag, kBuiltinShaderMatrixParamCount);
    // Same routing as for vectors: built-in ids to the device, the rest to the sheet.
    if (index >= 0 && device != nullptr)
        device->GetBuiltinParamValues().matrices[index] = value;
    else if (index < 0)
        GetGlobalProperties().SetMatrix(FastPropertyName{nameId}, value);
}

// Missing vectors, and built-in ones without a device, read as zero. Values from the sheet pass
// through GetVector and so come back in the space they were set in.
Vector4f GetGlobalShaderVector(int32_t nameId)
{
    GfxDevice* device = GetGfxDevice();
    const int32_t index =
        BuiltinIndexWithFlag(nameId, FastPropertyName::kBuiltinVectorFlag, kBuiltinShaderVectorParamCount);
    if (index >= 0)
        return device != nullptr ? device->GetBuiltinParamValues().vectors[index] : Vector4f(0, 0, 0, 0);
    const PropertyValueSheet& sheet = GetGlobalProperties();
    const int32_t entry = sheet.Find(kShaderPropVector, FastPropertyName{nameId});
    return entry >= 0 ? sheet.GetVector(entry) : Vector4f(0, 0, 0, 0);
}

Matrix4x4f GetGlobalShaderMatrix(int32_t nameId)
{
    GfxDevice* device = GetGfxDevice();
    const int32_t index =
        BuiltinIndexWithFlag(nameId, FastPropertyName::kBuiltinMatrixFlag, kBuiltinShaderMatrixParamCount);
    // Identity is the answer for a missing matrix and for a built-in one without a device.
    Matrix4x4f value;
    value.SetIdentity();
    if (index >= 0)
        return device != nullptr ? device->GetBuiltinParamValues().matrices[index] : value;
    const PropertyValueSheet& sheet = GetGlobalProperties();
    const int32_t entry = sheet.Find(kShaderPropMatrix, FastPropertyName{nameId});
    return entry >= 0 ? sheet.GetMatrix(entry) : value;
}

// Also refreshes the texture's "_TexelSize" and "_HDR" vectors in the global sheet; null clears
// the assignment.
void SetGlobalShaderTexture(int32_t nameId, const Texture* texture)
{
    GetGlobalProperties().SetTexture(FastPropertyName{nameId}, texture);
}
