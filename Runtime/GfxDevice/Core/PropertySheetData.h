#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/Types/GfxDeviceTypes.h"

// The kinds of a property sheet, in the order of their ranges.
enum ShaderPropertyKind : int32_t
{
    kShaderPropFloat = 0,
    kShaderPropVector = 1,
    kShaderPropMatrix = 2,
    kShaderPropTexture = 3,
    kShaderPropBuffer = 4,
    kShaderPropKindCount = 5
};

// The value of a texture property (32 bytes): the texture, the dimension it
// was assigned with, the dimension the property takes, a word the assigner
// supplies, the built-in texture name id it stands for when it holds none
// (-1 none) and the indices of its "_ST", "_TexelSize" and "_HDR" vectors,
// relative to the start of the sheet's vector range (-1 until created).
struct TexturePropertyValue
{
    int32_t textureID = 0;
    int32_t assignedDimension = kTexDimNone;
    int32_t requiredDimension = kTexDimAny;
    int32_t extra = 0;
    int32_t defaultTextureID = -1;
    int32_t scaleOffsetIndex = -1;
    int32_t texelSizeIndex = -1;
    int32_t hdrIndex = -1;
};
static_assert(sizeof(TexturePropertyValue) == 32);

// The flat layout of a shader property sheet that the device layer reads:
// name ids ordered by kind (float | vector | matrix | texture | buffer), a
// descriptor word per property (value byte offset in bits 0-19, array size in
// bits 20-29 with 0 meaning 1) and the value bytes. The shader code's sheets
// are built on it.
class PropertySheetData
{
public:
    static constexpr uint32_t kOffsetMask = 0xFFFFFu;
    static constexpr int kArraySizeShift = 20;
    static constexpr uint32_t kArraySizeMask = 0x3FFu;
    static constexpr int32_t kMaxArraySize = 1023;

    PropertySheetData() = default;
    virtual ~PropertySheetData() = default;

    int32_t GetPropertyCount() const { return static_cast<int32_t>(m_Names.Size()); }
    int32_t KindBegin(int32_t kind) const { return kind == 0 ? 0 : m_KindEnds[kind - 1]; }
    int32_t KindEnd(int32_t kind) const { return m_KindEnds[kind]; }
    int32_t GetNameId(int32_t position) const { return m_Names[position]; }
    uint32_t GetDescriptor(int32_t position) const { return m_Descriptors[position]; }
    static uint32_t DescriptorOffset(uint32_t descriptor) { return descriptor & kOffsetMask; }
    // 0 stored means 1.
    static int32_t DescriptorArraySize(uint32_t descriptor)
    {
        const int32_t n = static_cast<int32_t>((descriptor >> kArraySizeShift) & kArraySizeMask);
        return n == 0 ? 1 : n;
    }
    static bool DescriptorIsArray(uint32_t descriptor)
    {
        return ((descriptor >> kArraySizeShift) & kArraySizeMask) != 0;
    }
    const uint8_t* GetValueBytes() const { return m_Values.Data(); }
    const uint8_t* GetValue(int32_t position) const
    {
        return m_Values.Data() + DescriptorOffset(m_Descriptors[position]);
    }
    uint8_t* GetMutableValue(int32_t position) { return m_Values.Data() + DescriptorOffset(m_Descriptors[position]); }

    // The position of the first property of the kind with the name, -1 none.
    int32_t Find(int32_t kind, int32_t nameId) const;
    // Index of the first float (matrix) property with the name, -1 none.
    int32_t FindFloatIndex(int32_t nameId) const { return Find(kShaderPropFloat, nameId); }
    int32_t FindMatrixIndex(int32_t nameId) const { return Find(kShaderPropMatrix, nameId); }
    // Position of the first vector property with the name (searched among the vectors only), -1 none.
    int32_t FindVectorIndex(int32_t nameId) const { return Find(kShaderPropVector, nameId); }
    // Byte offset of the first buffer property's value with the name, -1 none.
    int32_t FindBufferOffset(int32_t nameId) const;

    // Adds a property at the end of its kind's range: arrayCount elements
    // (0 for a single value) copied from data, or zeroed when data is null.
    // Answers its position, -1 when the value storage is full.
    int32_t AddProperty(int32_t kind, int32_t nameId, const void* data, int32_t arrayCount);
    // Sets an array property of count elements (replacing one of the kind and
    // name); the count is capped at the sheet's array limit. Answers its position.
    int32_t SetArray(int32_t kind, int32_t nameId, const void* data, int32_t count);
    // Removes the property at a position (its value bytes stay unused).
    void RemoveProperty(int32_t position);
    void Clear();

    // Bytes of one element of a kind.
    static int32_t ElementSize(int32_t kind);

protected:
    DynamicArray<int32_t> m_Names{kMemShader};
    DynamicArray<uint32_t> m_Descriptors{kMemShader};
    DynamicArray<uint8_t> m_Values{kMemShader};
    int32_t m_KindEnds[kShaderPropKindCount] = {};
};
