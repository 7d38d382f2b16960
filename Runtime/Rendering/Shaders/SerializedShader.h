/*
 * Defines the records of a shader's stored description, from its properties and subshaders down
 * through passes, stage programs and compiled variants to single parameters. A record's Transfer
 * serves reading and writing alike, so the order of its calls is the stored layout, and members it
 * does not pass live in memory only. Parameters and keywords are stored as numbers into a name
 * table owned by their pass, which builds the table before writing and resolves the numbers after
 * reading. Changing a call, its name or its order therefore changes the format.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Serialize/TransferProtocol.h"
#include "Runtime/Foundation/Serialize/TransferVector.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Rendering/Shaders/ShaderTags.h"
#include "Runtime/GfxDevice/Core/GpuProgram.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"
#include "Runtime/Rendering/Shaders/ShaderKeywords.h"

class PropertyValueSheet;

// A property id is stored as its text.
template <> struct SerializeTraits<FastPropertyName>
{
    // Presented to the serializer as a string, in line with the forwarding to the String traits
    // below.
    static constexpr bool kIsBasicType = false;
    static constexpr bool kIsCompound = false;
    static const char* GetTypeString() { return "string"; }
    template <class TransferFunction> static void Transfer(FastPropertyName& data, TransferFunction& transfer)
    {
        // A property name holds no object reference, so a pass that remaps references has nothing
        // to do here and skips making the string.
        if constexpr (TransferFunction::IsRemapPPtrTransfer())
            return;
        String text(kMemShader);
        if constexpr (!TransferFunction::IsReading())
            text = String(data.GetName());
        SerializeTraits<String>::Transfer(text, transfer);
        // The number itself is never in the stream; the id is obtained anew from the text just
        // read.
        if constexpr (TransferFunction::IsReading())
            data.Init(text.CStr());
    }
};

// The serialized description of a shader: every record of the asset's
// m_ParsedForm, in the field order and with the padding of the stored form.

#define SORVI_SHADER_RECORD(Name)                                                                                      \
    static const char* GetTypeString()                                                                                 \
    {                                                                                                                  \
        return Name;                                                                                                   \
    }                                                                                                                  \
    template <class TransferFunction> void Transfer(TransferFunction& transfer)

// One number of the render state, either fixed or taken from a property. Both members are stored
// in both cases.
struct SerializedShaderFloatValue
{
    float val = 0.0f;
    // Empty (id 0): the fixed value; else the property the value is bound to.
    FastPropertyName name{0};

    SerializedShaderFloatValue() = default;
    // Explicit, so a bare float does not turn into a state value unnoticed. Brace initialisers
    // such as srcBlend{1.0f} below still reach it.
    explicit SerializedShaderFloatValue(float value) : val(value) {}
    SORVI_SHADER_RECORD("SerializedShaderFloatValue")
    {
        transfer.Transfer(val, "val");
        transfer.Transfer(name, "name");
    }
};

// Carries five property names: one inside each component and one for the vector as a whole, which
// is stored last.
struct SerializedShaderVectorValue
{
    SerializedShaderFloatValue x, y, z, w;
    FastPropertyName name{0};
    SORVI_SHADER_RECORD("SerializedShaderVectorValue")
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(w, "w");
        transfer.Transfer(name, "name");
    }
};

// The blend settings of one render target. A fresh record has 1 for both source factors, 0 for
// both destination factors, 0 for both operations and 15 for the mask, none of them bound to a
// property.
struct SerializedShaderRTBlendState
{
    SerializedShaderFloatValue srcBlend{1.0f}, destBlend{0.0f}, srcBlendAlpha{1.0f}, destBlendAlpha{0.0f};
    SerializedShaderFloatValue blendOp, blendOpAlpha, colMask{15.0f};
    // The record form and the bare form share one field list, so a field added to TransferFields
    // would also alter how version 1 states are read.
    SORVI_SHADER_RECORD("SerializedShaderRTBlendState") { TransferFields(transfer); }
    // The fields without an enclosing record (the one blend set of version 1 states).
    template <class TransferFunction> void TransferFields(TransferFunction& transfer)
    {
        transfer.Transfer(srcBlend, "srcBlend");
        transfer.Transfer(destBlend, "destBlend");
        transfer.Transfer(srcBlendAlpha, "srcBlendAlpha");
        transfer.Transfer(destBlendAlpha, "destBlendAlpha");
        transfer.Transfer(blendOp, "blendOp");
        transfer.Transfer(blendOpAlpha, "blendOpAlpha");
        transfer.Transfer(colMask, "colMask");
    }
};

// One set of stencil settings; SerializedShaderState holds three of them. The comparison is stored
// last, after the three operations.
struct SerializedStencilOp
{
    SerializedShaderFloatValue pass, fail, zFail, comp;
    SORVI_SHADER_RECORD("SerializedStencilOp")
    {
        transfer.Transfer(pass, "pass");
        transfer.Transfer(fail, "fail");
        transfer.Transfer(zFail, "zFail");
        transfer.Transfer(comp, "comp");
    }
};

// One (first, second) pair of a stored map.
template <class First, class Second> struct SerializedPair
{
    // There are no constructors, so a pair can be built with braces, as in TagPair{key, value}, in
    // the order first, second.
    First first;
    Second second;
    SORVI_SHADER_RECORD("pair")
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};
// A stored map: pairs kept sorted by key (byte-wise text order).
template <class Pair> class SerializedMap : public TransferVector<Pair>
{
public:
    // Appending does not sort. Code that adds pairs has to call this afterwards, as
    // SerializedTagMap::Add and SerializedPass::BuildNameTable do. The key type must offer CStr().
    void SortByKey();
};
// The traits of TransferVector do not match a class derived from it, so the map needs its own.
// Only the type string changes; the pairs are stored the way the vector stores them.
template <class Pair> struct SerializeTraits<SerializedMap<Pair>> : SerializeTraits<TransferVector<Pair>>
{
    static const char* GetTypeString() { return "map"; }
};

using TagPair = SerializedPair<String, String>;
struct SerializedTagMap
{
    SerializedMap<TagPair> tags;
    SORVI_SHADER_RECORD("SerializedTagMap") { transfer.Transfer(tags, "tags"); }
    void Add(const char* key, const char* value);
    // The pairs as shader tag ids.
    std::vector<std::pair<ShaderTagID, ShaderTagID>> ToTagIds() const;
};

// The render state of a pass. Values of type SerializedShaderFloatValue can each be bound to a
// property, while the plain bools and integers are always fixed.
struct SerializedShaderState
{
    // Sizes both rtBlend and the name list in Transfer. The count is part of the stored layout, so
    // changing it changes the format.
    static constexpr int kRenderTargetCount = 8;

    String m_Name;
    SerializedShaderRTBlendState rtBlend[kRenderTargetCount];
    // Does not decide what is stored: in the version 2 layout all eight blend sets are transferred
    // whatever it says.
    bool rtSeparateBlend = false;
    SerializedShaderFloatValue zTest, zWrite, culling, offsetFactor, offsetUnits, alphaToMask;
    SerializedStencilOp stencilOp, stencilOpFront, stencilOpBack;
    SerializedShaderFloatValue stencilReadMask, stencilWriteMask, stencilRef;
    SerializedShaderFloatValue fogStart, fogEnd, fogDensity;
    SerializedShaderVectorValue fogColor;
    int32_t fogMode = 0;
    int32_t gpuProgramID = -1;
    SerializedTagMap m_Tags;
    int32_t m_LOD = 0;
    bool lighting = false;

    // The semicolon makes the macro only declare Transfer; its body stands near the end of this
    // header.
    SORVI_SHADER_RECORD("SerializedShaderState");
};

// A vertex channel and the program input it feeds, one signed byte each. ParserBindChannels::Bind
// keeps one pair per target, while one source may feed several targets.
struct ShaderBindChannel
{
    int8_t source = -1;
    int8_t target = -1;
    SORVI_SHADER_RECORD("ShaderBindChannel")
    {
        transfer.Transfer(source, "source");
        transfer.Transfer(target, "target");
    }
};

// One error or warning of a shader; an error list holds each distinct one once.
struct ShaderErrorRecord
{
    String message;
    String file;
    String platform;
    int32_t line = 0;
    int32_t extra = 0;
    int32_t value = -1;
    bool warning = false;

    friend bool operator<(const ShaderErrorRecord& a, const ShaderErrorRecord& b)
    {
        if (a.warning != b.warning)
            return a.warning < b.warning;
        if (const int c = strcmp(a.message.CStr(), b.message.CStr()); c != 0)
            return c < 0;
        if (a.extra != b.extra)
            return a.extra < b.extra;
        return a.line < b.line;
    }
};
using ShaderErrors = std::set<ShaderErrorRecord>;

// Whether a vertex channel may feed a program input; a refused pair adds
// "Invalid channel binding (<source> to <target>)" to the errors.
bool CheckChannelBinding(int source, int target, ShaderErrors* errors);

// The channel bindings of a variant. Bit n of m_SourceMap stands for source n: binding sources 0,
// 1 and 3 gives 1 + 2 + 8 = 11.
struct ParserBindChannels
{
    TransferVector<ShaderBindChannel> m_Channels;
    int32_t m_SourceMap = 0;
    SORVI_SHADER_RECORD("ParserBindChannels")
    {
        transfer.Transfer(m_Channels, "m_Channels");
        // A pair takes two bytes, so an odd number of pairs would leave the 32-bit mask off its
        // boundary without this padding.
        transfer.Align();
        transfer.Transfer(m_SourceMap, "m_SourceMap");
    }
    // Binds source to target (replacing the source of a pair with that
    // target; target -1 adds no pair) and sets the source's bit of the mask.
    // With validate, a pair CheckChannelBinding refuses changes nothing.
    void Bind(int source, int target, bool validate = false, ShaderErrors* errors = nullptr);
};

// Parameter records store a name index into their pass's name table; the
// name itself is held in memory only.
struct VectorParameter
{
    String m_Name;
    // The index stays -1 until BuildNameTable numbers the name or a read supplies the number.
    // Writing overwrites it, so code that changes a parameter must set m_Name, not the index.
    int32_t m_NameIndex = -1, m_Index = 0, m_ArraySize = 0;
    int8_t m_Type = 0, m_Dim = 0;
    SORVI_SHADER_RECORD("VectorParameter")
    {
        transfer.Transfer(m_NameIndex, "m_NameIndex");
        transfer.Transfer(m_Index, "m_Index");
        transfer.Transfer(m_ArraySize, "m_ArraySize");
        transfer.Transfer(m_Type, "m_Type");
        transfer.Transfer(m_Dim, "m_Dim");
        // Two single bytes precede this; the padding lets the next element of an array start
        // aligned.
        transfer.Align();
    }
};

// Laid out like VectorParameter, with the row count in the place of the dimension.
struct MatrixParameter
{
    String m_Name;
    int32_t m_NameIndex = -1, m_Index = 0, m_ArraySize = 0;
    int8_t m_Type = 0, m_RowCount = 0;
    SORVI_SHADER_RECORD("MatrixParameter")
    {
        transfer.Transfer(m_NameIndex, "m_NameIndex");
        transfer.Transfer(m_Index, "m_Index");
        transfer.Transfer(m_ArraySize, "m_ArraySize");
        transfer.Transfer(m_Type, "m_Type");
        transfer.Transfer(m_RowCount, "m_RowCount");
        transfer.Align();
    }
};

struct TextureParameter
{
    String m_Name;
    int32_t m_NameIndex = -1, m_Index = 0, m_SamplerIndex = -1;
    int8_t m_Dim = 0;
    SORVI_SHADER_RECORD("TextureParameter")
    {
        transfer.Transfer(m_NameIndex, "m_NameIndex");
        transfer.Transfer(m_Index, "m_Index");
        transfer.Transfer(m_SamplerIndex, "m_SamplerIndex");
        transfer.Transfer(m_Dim, "m_Dim");
        // Here a single byte, m_Dim, needs padding.
        transfer.Align();
    }
};

// Used for two lists of a variant, m_BufferParams and m_ConstantBufferBindings. Its stored fields
// are all 32 bits wide, so it needs no padding.
struct BufferBinding
{
    String m_Name;
    int32_t m_NameIndex = -1, m_Index = 0;
    SORVI_SHADER_RECORD("BufferBinding")
    {
        transfer.Transfer(m_NameIndex, "m_NameIndex");
        transfer.Transfer(m_Index, "m_Index");
    }
};

struct UAVParameter
{
    String m_Name;
    int32_t m_NameIndex = -1, m_Index = 0, m_OriginalIndex = 0;
    SORVI_SHADER_RECORD("UAVParameter")
    {
        transfer.Transfer(m_NameIndex, "m_NameIndex");
        transfer.Transfer(m_Index, "m_Index");
        transfer.Transfer(m_OriginalIndex, "m_OriginalIndex");
    }
};

// Matrices are stored before vectors here (the sub-program stores vectors first).
struct ConstantBuffer
{
    String m_Name;
    // Numbers the buffer's own name. The parameters inside it carry further numbers into the same
    // table of the pass.
    int32_t m_NameIndex = -1;
    TransferVector<MatrixParameter> m_MatrixParams;
    TransferVector<VectorParameter> m_VectorParams;
    int32_t m_Size = 0;
    SORVI_SHADER_RECORD("ConstantBuffer")
    {
        transfer.Transfer(m_NameIndex, "m_NameIndex");
        transfer.Transfer(m_MatrixParams, "m_MatrixParams");
        transfer.Transfer(m_VectorParams, "m_VectorParams");
        transfer.Transfer(m_Size, "m_Size");
    }
};

// One compiled variant of one stage.
struct SerializedSubProgram
{
    // The largest 32-bit value, so that 0 remains usable as a real index.
    static constexpr uint32_t kNoBlobIndex = 0xFFFFFFFFu;

    uint32_t m_BlobIndex = kNoBlobIndex;
    ParserBindChannels m_Channels;
    // Numbers from the pass's name table, not from the keyword registry. A keyword with registry
    // number 37 may be stored as 5, and after a read its bit in m_Keywords is whatever number the
    // registry then gives that name. This keeps the stored form independent of the order in which
    // keywords were registered.
    DynamicArray<uint16_t> m_KeywordIndices{kMemShader};
    int8_t m_ShaderHardwareTier = 3;
    int8_t m_GpuProgramType = 0;
    TransferVector<VectorParameter> m_VectorParams;
    TransferVector<MatrixParameter> m_MatrixParams;
    TransferVector<TextureParameter> m_TextureParams;
    TransferVector<BufferBinding> m_BufferParams;
    TransferVector<ConstantBuffer> m_ConstantBuffers;
    TransferVector<BufferBinding> m_ConstantBufferBindings;
    TransferVector<UAVParameter> m_UAVParams;

    // In memory: the keywords as bits and the device code from the blob record.
    KeywordBitSet m_Keywords;
    // Reading this record does not fill the code; the stream holds only m_BlobIndex for it.
    DynamicArray<uint8_t> m_Code{kMemShader};

    SORVI_SHADER_RECORD("SerializedSubProgram")
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_BlobIndex, "m_BlobIndex");
        transfer.Transfer(m_Channels, "m_Channels");
        transfer.Transfer(m_KeywordIndices, "m_KeywordIndices");
        transfer.Transfer(m_ShaderHardwareTier, "m_ShaderHardwareTier");
        transfer.Transfer(m_GpuProgramType, "m_GpuProgramType");
        // The tier and the program type are one byte each and share this padding; an Align between
        // them would shift everything after it.
        transfer.Align();
        transfer.Transfer(m_VectorParams, "m_VectorParams");
        transfer.Transfer(m_MatrixParams, "m_MatrixParams");
        transfer.Transfer(m_TextureParams, "m_TextureParams");
        transfer.Transfer(m_BufferParams, "m_BufferParams");
        transfer.Transfer(m_ConstantBuffers, "m_ConstantBuffers");
        transfer.Transfer(m_ConstantBufferBindings, "m_ConstantBufferBindings");
        transfer.Transfer(m_UAVParams, "m_UAVParams");
    }
};

// The variants of one stage. BuildNameTable numbers names in the order it meets them, so
// reordering the variants can change the stored numbers as well.
struct SerializedProgram
{
    TransferVector<SerializedSubProgram> m_SubPrograms;
    SORVI_SHADER_RECORD("SerializedProgram") { transfer.Transfer(m_SubPrograms, "m_SubPrograms"); }
};

// Kept in SerializedPass::m_Type as a 32-bit integer, so these values are part of the stored form
// and must not be renumbered.
enum SerializedPassType
{
    kSerializedPassNormal = 0,
    kSerializedPassUse = 1,
    kSerializedPassGrab = 2
};

// The stage slots of a serialized pass: index 0 unused, then vertex to domain.
constexpr int kShaderStageSlotCount = kShaderStageCount;

// One pass with the name table that the numbers in its variants refer to. The same number means
// different names in different passes. A variant copied to another pass in memory still gets
// correct numbers, because the table is rebuilt from names and keyword bits at the next write.
struct SerializedPass
{
    SerializedMap<SerializedPair<String, int32_t>> m_NameIndices;
    int32_t m_Type = kSerializedPassNormal;
    SerializedShaderState m_State;
    // Bit i stands for stage slot i: vertex and fragment together give 2 + 4 = 6. ResolveNames and
    // BuildNameTable pass over a slot whose bit is clear, so the bit has to be set before a pass
    // with that stage is written.
    uint32_t m_ProgramMask = 0;
    // Stage slot i; slot 0 is never stored.
    SerializedProgram programs[kShaderStageSlotCount];
    bool m_HasInstancingVariant = false;
    String m_UseName;
    String m_Name;
    String m_TextureName;
    SerializedTagMap m_Tags;

    SORVI_SHADER_RECORD("SerializedPass");

    // After a read: every parameter's name from the name table, and the
    // keyword bits from the keyword indices.
    void ResolveNames();
    // Before a write: the name table rebuilt from the names, first come first numbered.
    void BuildNameTable();
};

// The default of a texture property. BuildDefaultSheet takes the name and dimension from here and
// leaves m_DefValue aside.
struct SerializedTextureProperty
{
    String m_DefaultName;
    int32_t m_TexDim = 1;
    SORVI_SHADER_RECORD("SerializedTextureProperty")
    {
        transfer.Transfer(m_DefaultName, "m_DefaultName");
        transfer.Transfer(m_TexDim, "m_TexDim");
    }
};

// Stored as an integer in SerializedProperty::m_Type and used by BuildDefaultSheet to choose the
// setter, so the values must stay as they are.
enum SerializedPropertyType
{
    kSerializedPropColor = 0,
    kSerializedPropVector = 1,
    kSerializedPropFloat = 2,
    kSerializedPropRange = 3,
    kSerializedPropTexture = 4
};

struct SerializedProperty
{
    // The value depends on the colour space.
    static constexpr uint32_t kFlagGamma = 0x20;

    String m_Name;
    String m_Description;
    TransferVector<String> m_Attributes;
    int32_t m_Type = kSerializedPropFloat;
    uint32_t m_Flags = 0;
    // Colours and vectors use all four numbers as defaults, floats and ranges only the first.
    float m_DefValue[4] = {0, 0, 0, 0};
    SerializedTextureProperty m_DefTexture;
    SORVI_SHADER_RECORD("SerializedProperty")
    {
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_Description, "m_Description");
        transfer.Transfer(m_Attributes, "m_Attributes");
        transfer.Transfer(m_Type, "m_Type");
        transfer.Transfer(m_Flags, "m_Flags");
        // Stored as four separately named fields, brackets included, and not as an array.
        transfer.Transfer(m_DefValue[0], "m_DefValue[0]");
        transfer.Transfer(m_DefValue[1], "m_DefValue[1]");
        transfer.Transfer(m_DefValue[2], "m_DefValue[2]");
        transfer.Transfer(m_DefValue[3], "m_DefValue[3]");
        transfer.Transfer(m_DefTexture, "m_DefTexture");
    }
};

struct SerializedProperties
{
    TransferVector<SerializedProperty> m_Props;
    SORVI_SHADER_RECORD("SerializedProperties") { transfer.Transfer(m_Props, "m_Props"); }
    // The shader's default values: colours converted with the colour space,
    // vectors and floats only with the gamma flag, textures by default name.
    void BuildDefaultSheet(PropertyValueSheet& sheet) const;
};

// A set of passes with its own tags and level of detail. Tags occur at three levels, here, in each
// pass and in each pass's state, and each level is stored separately.
struct SerializedSubShader
{
    TransferVector<SerializedPass> m_Passes;
    SerializedTagMap m_Tags;
    int32_t m_LOD = 0;
    SORVI_SHADER_RECORD("SerializedSubShader")
    {
        transfer.Transfer(m_Passes, "m_Passes");
        transfer.Transfer(m_Tags, "m_Tags");
        transfer.Transfer(m_LOD, "m_LOD");
    }
};

struct SerializedShaderDependency
{
    String from;
    String to;
    SORVI_SHADER_RECORD("SerializedShaderDependency")
    {
        transfer.Transfer(from, "from");
        transfer.Transfer(to, "to");
    }
};

// The root record. Transferring it runs through every subshader and pass, and each pass builds or
// resolves its own names on the way, so the caller needs no extra step for them.
struct SerializedShader
{
    SerializedProperties m_PropInfo;
    TransferVector<SerializedSubShader> m_SubShaders;
    String m_Name;
    String m_CustomEditorName;
    String m_FallbackName;
    TransferVector<SerializedShaderDependency> m_Dependencies;
    bool m_DisableNoSubshadersMessage = false;
    SORVI_SHADER_RECORD("SerializedShader")
    {
        transfer.Transfer(m_PropInfo, "m_PropInfo");
        transfer.Transfer(m_SubShaders, "m_SubShaders");
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_CustomEditorName, "m_CustomEditorName");
        transfer.Transfer(m_FallbackName, "m_FallbackName");
        transfer.Transfer(m_Dependencies, "m_Dependencies");
        transfer.Transfer(m_DisableNoSubshadersMessage, "m_DisableNoSubshadersMessage");
        // Pads after the closing bool, so that whatever is stored next starts aligned.
        transfer.Align();
    }
};

#undef SORVI_SHADER_RECORD

// The stage record names of a pass, slot 1 to 5.
extern const char* const kSerializedPassProgramNames[kShaderStageSlotCount];

// Runs for reading and writing with the same sequence of fields; only the blend settings depend on
// the version.
template <class TransferFunction> void SerializedShaderState::Transfer(TransferFunction& transfer)
{
    static const char* const kBlendNames[kRenderTargetCount] = {"rtBlend0", "rtBlend1", "rtBlend2", "rtBlend3",
                                                                "rtBlend4", "rtBlend5", "rtBlend6", "rtBlend7"};
    transfer.SetVersion(2);
    transfer.Transfer(m_Name, "m_Name");
    // A version 1 state has the seven blend fields of a single target directly in the record. Only
    // rtBlend[0] is filled from them, and targets 1 to 7 keep the values they had, which in a new
    // state are the defaults.
    if (transfer.IsVersionAtMost(1))
        rtBlend[0].TransferFields(transfer);
    else
        for (int i = 0; i < kRenderTargetCount; ++i)
            transfer.Transfer(rtBlend[i], kBlendNames[i]);
    transfer.Transfer(rtSeparateBlend, "rtSeparateBlend");
    // Pads after the bool, since the values that follow begin with a 32-bit float.
    transfer.Align();
    transfer.Transfer(zTest, "zTest");
    transfer.Transfer(zWrite, "zWrite");
    transfer.Transfer(culling, "culling");
    transfer.Transfer(offsetFactor, "offsetFactor");
    transfer.Transfer(offsetUnits, "offsetUnits");
    transfer.Transfer(alphaToMask, "alphaToMask");
    transfer.Transfer(stencilOp, "stencilOp");
    transfer.Transfer(stencilOpFront, "stencilOpFront");
    transfer.Transfer(stencilOpBack, "stencilOpBack");
    transfer.Transfer(stencilReadMask, "stencilReadMask");
    transfer.Transfer(stencilWriteMask, "stencilWriteMask");
    transfer.Transfer(stencilRef, "stencilRef");
    transfer.Transfer(fogStart, "fogStart");
    transfer.Transfer(fogEnd, "fogEnd");
    transfer.Transfer(fogDensity, "fogDensity");
    transfer.Transfer(fogColor, "fogColor");
    transfer.Transfer(fogMode, "fogMode");
    transfer.Transfer(gpuProgramID, "gpuProgramID");
    transfer.Transfer(m_Tags, "m_Tags");
    transfer.Transfer(m_LOD, "m_LOD");
    transfer.Transfer(lighting, "lighting");
    transfer.Align();
}

// Needs a fixed order around the fields: the name table is made before anything is written and
// used only after everything is read.
template <class TransferFunction> void SerializedPass::Transfer(TransferFunction& transfer)
{
    // Must run first. Besides filling m_NameIndices, stored next, it rewrites the name and keyword
    // numbers inside the variants that are stored further down.
    if constexpr (TransferFunction::IsWriting())
        BuildNameTable();
    transfer.Transfer(m_NameIndices, "m_NameIndices");
    transfer.Transfer(m_Type, "m_Type");
    transfer.Transfer(m_State, "m_State");
    transfer.Transfer(m_ProgramMask, "m_ProgramMask");
    // Slots 1 to 5 are transferred whatever the mask says, so the layout does not depend on which
    // stages exist; a stage without variants is stored as an empty list.
    for (int slot = 1; slot < kShaderStageSlotCount; ++slot)
        transfer.Transfer(programs[slot], kSerializedPassProgramNames[slot]);
    transfer.Transfer(m_HasInstancingVariant, "m_HasInstancingVariant");
    transfer.Align();
    transfer.Transfer(m_UseName, "m_UseName");
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(m_TextureName, "m_TextureName");
    transfer.Transfer(m_Tags, "m_Tags");
    // Relies on the table, the mask and the programs, all read above. Until it has run, parameter
    // names and keyword bits do not reflect what was read.
    if constexpr (TransferFunction::IsReading())
        ResolveNames();
}
