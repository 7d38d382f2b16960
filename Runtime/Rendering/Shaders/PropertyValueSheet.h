#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/GfxDevice/Core/PropertySheetData.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"

class Texture;

// Stores id and dimension into a texture value; a dimension the property does
// not take is reported and kept. The extra word is stored too.
void AssignTextureValue(TexturePropertyValue& value, int32_t texture, int32_t dimension, int32_t extraWord,
                        FastPropertyName property);

// Where a resolved value came from.
enum PropertySource
{
    kPropertySourceLocal = 0,
    kPropertySourceGlobal = 1,
    kPropertySourceBuiltin = 2,
    kPropertySourceUnset = 3,
    kPropertySourceNotFound = 4
};

struct ResolvedProperty
{
    const void* value = nullptr;
    int32_t arraySize = 1;
    int32_t source = kPropertySourceNotFound;
    int32_t index = -1;
};

// The flat store of shader property values keyed by property id, grouped by
// kind; one buffer holds every value, which never moves once added. Shared by
// reference count (materials, property blocks, the global values). Its ids,
// words and values are the device layer's flat sheet layout.
class PropertyValueSheet : public PropertySheetData
{
public:
    // Word layout of an entry (offset and array length as the device layer reads them).
    static constexpr uint32_t kArrayShift = kArraySizeShift;
    static constexpr uint32_t kArrayMask = kArraySizeMask;
    static constexpr uint32_t kGammaFlag = 1u << 30;
    static constexpr uint32_t kDerivedFlag = 1u << 31;
    // Values must start within 20 bits of offset.
    static constexpr size_t kMaxValueBytes = size_t(1) << 20;

    // Flags of the setters.
    static constexpr uint32_t kSetGamma = 1;
    static constexpr uint32_t kSetKnownAbsent = 2;

    explicit PropertyValueSheet(MemoryLabel label = kMemShader);
    PropertyValueSheet(MemoryLabel label, const PropertyValueSheet& other);
    virtual ~PropertyValueSheet() = default;
    PropertyValueSheet(const PropertyValueSheet&) = delete;
    PropertyValueSheet& operator=(const PropertyValueSheet&) = delete;

    // References are taken and dropped from several threads (the graphics
    // worker drops the ones recorded commands hold; property blocks are
    // finalised on the scripting runtime's finaliser thread).
    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Frees the sheet when the last reference goes.
    void Release();
    int GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

    void CopyFrom(const PropertyValueSheet& other);
    void Clear(bool keepMemory);
    void Clear() { Clear(true); }
    void Reserve(size_t entries);
    void ReserveValueBytes(size_t bytes);
    uint32_t ComputeHash();
    uint32_t GetHash() const { return m_Hash; }
    uint32_t GetLayoutHash() const { return m_LayoutHash; }

    size_t GetEntryCount() const { return m_Names.Size(); }
    int32_t GetKindBegin(int kind) const { return KindBegin(kind); }
    int32_t GetKindEnd(int kind) const { return KindEnd(kind); }
    int32_t GetId(int32_t entry) const { return m_Names[static_cast<size_t>(entry)]; }
    uint32_t GetWord(int32_t entry) const { return m_Descriptors[static_cast<size_t>(entry)]; }
    // The entry index of the id within its kind; -1 when absent.
    using PropertySheetData::Find;
    int32_t Find(int kind, FastPropertyName id) const { return PropertySheetData::Find(kind, id.index); }

    void SetFloat(FastPropertyName id, float value, uint32_t flags = 0);
    void SetVector(FastPropertyName id, const Vector4f& value, uint32_t flags = 0);
    void SetVectorComponent(FastPropertyName id, int component, float value, const Vector4f& initial,
                            uint32_t flags = 0);
    void SetMatrix(FastPropertyName id, const Matrix4x4f& value, uint32_t flags = 0);
    void SetBuffer(FastPropertyName id, int32_t handle, uint32_t flags = 0);
    // Kinds 0 to 2; returns the entry or -1 (count 0 or refused).
    int32_t SetArray(FastPropertyName id, int kind, const void* data, size_t elementBytes, size_t count);
    void ReserveArray(FastPropertyName id, int kind, size_t count);

    // Values as scripts see them (gamma entries converted back in a linear project).
    float GetFloat(int32_t entry) const;
    Vector4f GetVector(int32_t entry) const;
    const Matrix4x4f& GetMatrix(int32_t entry) const;
    int32_t GetBuffer(int32_t entry) const;
    // The elements of an array entry (null for a plain value) and its length.
    const void* GetArray(int32_t entry, int32_t* length) const;
    const TexturePropertyValue& GetTexture(int32_t entry) const;

    // A texture object: its id, dimension and VR usage, "_TexelSize" from its
    // texel size and size (the device's size, or with dataSize its data's),
    // "_HDR" from its usage mode and colour space. Null clears the assignment.
    void SetTexture(FastPropertyName id, const Texture* texture, bool dataSize = false);

    // Textures by device texture id.
    void SetTextureId(FastPropertyName id, int32_t texture, int32_t dimension, int32_t extra);
    // A texture property declared by a shader: its default texture and the
    // three derived vectors.
    void AddTextureFromDeclaration(FastPropertyName id, int32_t dimension, const char* defaultName);
    // Assigns a 2D texture with its sizes (0 for none).
    void SetTextureWithSize(FastPropertyName id, int32_t texture, float width, float height, float texelWidth,
                            float texelHeight);
    void SetTextureRaw(FastPropertyName id, const TexturePropertyValue& value);
    void SetTextureScaleAndOffset(FastPropertyName id, float scaleX, float scaleY, float offsetX, float offsetY);
    void SetTextureScaleOffsetComponent(FastPropertyName id, int component, float value);
    // The derived vector of a texture ("_ST", "_TexelSize", "_HDR"); -1 when absent.
    int32_t FindDerivedVector(FastPropertyName texture, const char* suffix) const;

    // Copies one vector entry of another sheet (value, gamma and derived bits).
    void CopyVectorFrom(const PropertyValueSheet& other, FastPropertyName id);
    // Copies one texture entry of another sheet with its derived vectors.
    void CopyTextureFrom(const PropertyValueSheet& other, FastPropertyName id);

    // The flattened form the threaded device sends: the six boundaries, the
    // ids, the words, the values, the full hash and the layout hash.
    size_t GetFlattenedSize() const { return 32 + 8 * m_Names.Size() + m_Values.Size(); }
    void Flatten(uint8_t* out) const;
    // Points the sheet into a flattened buffer (not owned, never freed here);
    // false when the buffer is too small for what it says it holds.
    bool AttachFlattened(uint8_t* data, size_t size);

    // Render loops add floats, vectors and matrices whose values go into the
    // value buffer at once while their entries wait; MergePending places the
    // waiting entries at the ends of their kinds' ranges, in the order added.
    void AddPending(int kind, FastPropertyName id, const void* value, size_t bytes);
    void MergePending();
    size_t GetPendingCount() const { return m_Pending.size(); }

    // Interpolates the floats and vectors of a with those of b.
    void Lerp(const PropertyValueSheet& a, const PropertyValueSheet& b, float t);

    // Resolution for rendering: local sheet, then global, then the device's
    // built-in values, then defaults.
    static ResolvedProperty ResolveFloat(const PropertyValueSheet* local, const PropertyValueSheet* global,
                                         FastPropertyName id);
    static ResolvedProperty ResolveVector(const PropertyValueSheet* local, const PropertyValueSheet* global,
                                          FastPropertyName id);
    static ResolvedProperty ResolveMatrix(const PropertyValueSheet* local, const PropertyValueSheet* global,
                                          FastPropertyName id);
    static ResolvedProperty ResolveTexture(const PropertyValueSheet* local, const PropertyValueSheet* global,
                                           FastPropertyName id, int32_t dimension);
    static ResolvedProperty ResolveBuffer(const PropertyValueSheet* local, const PropertyValueSheet* global,
                                          FastPropertyName id);

    // Raw stored value of an entry.
    const void* GetValuePtr(int32_t entry) const { return m_Values.Data() + (GetWord(entry) & kOffsetMask); }

private:
    void* MutableValue(int32_t entry) { return m_Values.Data() + (GetWord(entry) & kOffsetMask); }
    // Inserts at the end of the kind's range; -1 when the values would pass 20 bits of offset.
    int32_t AddProperty(FastPropertyName id, int kind, size_t valueBytes, uint32_t arrayLength, uint32_t wordFlags);
    int32_t FindOrAdd(FastPropertyName id, int kind, size_t valueBytes, uint32_t flags);
    int32_t FindOrAddTexture(FastPropertyName id);
    int32_t FindOrAddDerived(FastPropertyName texture, const char* suffix, const Vector4f& initial);
    void WriteDerived(FastPropertyName texture, const char* suffix, const Vector4f& value);
    void WriteScaleOffset(FastPropertyName id, Vector4f st);
    TexturePropertyValue* MutableTexture(int32_t entry)
    {
        return static_cast<TexturePropertyValue*>(MutableValue(entry));
    }

    struct PendingEntry
    {
        int kind;
        int32_t id;
        uint32_t word;
    };
    std::vector<PendingEntry> m_Pending;
    std::atomic<int> m_RefCount{1};
    uint32_t m_Hash = 0;
    uint32_t m_LayoutHash = 0;
    MemoryLabel m_Label;
    uint32_t m_LastWord = 1;
};
using SharedPropertyValues = PropertyValueSheet;

// The process-wide sheet of global shader properties.
PropertyValueSheet& GetGlobalProperties();

// The global shader property setters of the script bindings. A vector (matrix)
// id that carries the built-in vector (matrix) flag writes the calling
// thread's device's built-in value instead; floats and textures always go to
// the global sheet.
void SetGlobalShaderFloat(int32_t nameId, float value);
void SetGlobalShaderVector(int32_t nameId, const Vector4f& value);
void SetGlobalShaderMatrix(int32_t nameId, const Matrix4x4f& value);
void SetGlobalShaderTexture(int32_t nameId, const Texture* texture);
// The matching getters: a built-in id reads the device's value, any other the
// global sheet's; an absent vector reads (0, 0, 0, 0), an absent matrix the identity.
Vector4f GetGlobalShaderVector(int32_t nameId);
Matrix4x4f GetGlobalShaderMatrix(int32_t nameId);

// Shared sheets recorded for the graphics worker are held by their reference
// count (installed by the rendering registration).
void InstallSharedPropertyValueReferences();
