#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

// A shader model 2.0/3.0 token stream: the version token (0xFFFE0000 for a
// vertex program, 0xFFFF0000 for a pixel program, with the major version in
// bits 8-15 and the minor in bits 0-7), instructions, and the end token.
// An instruction token holds the opcode in bits 0-15, its controls
// (comparison, texture-load variant) in bits 16-23, the count of tokens that
// follow it in bits 24-27 and the predicated flag in bit 28; its parameter
// tokens have bit 31 set.

enum class D3D9Opcode : uint32_t
{
#define D3D9_OPCODE(name, value, destinations, leastSources, mostSources) name = value,
#include "Runtime/GfxDevice/d3dbytecode/D3D9Opcodes.def"
#undef D3D9_OPCODE
};

enum class D3D9ProgramKind : uint32_t
{
    Vertex = 0xFFFE,
    Pixel = 0xFFFF,
};

constexpr uint32_t kD3D9EndToken = 0x0000FFFF;
constexpr uint32_t kD3D9CommentOpcode = 0xFFFE;

enum D3D9RegisterType : uint32_t
{
    kD3D9Temp = 0,
    kD3D9Input = 1,
    kD3D9Const = 2,
    kD3D9Address = 3, // a0 in vertex programs; t n (texture coordinates) in pixel programs
    kD3D9RasterOut = 4,
    kD3D9AttributeOut = 5,
    kD3D9Output = 6, // o n of vs_3_0 (texture coordinate outputs below)
    kD3D9ConstInt = 7,
    kD3D9ColorOut = 8,
    kD3D9DepthOut = 9,
    kD3D9Sampler = 10,
    kD3D9Const2 = 11,
    kD3D9Const3 = 12,
    kD3D9Const4 = 13,
    kD3D9ConstBool = 14,
    kD3D9Loop = 15,
    kD3D9TempFloat16 = 16,
    kD3D9Misc = 17,
    kD3D9Label = 18,
    kD3D9Predicate = 19,
    kD3D9RegisterTypeCount = 20,
};

// Register numbers of kD3D9RasterOut and kD3D9Misc.
constexpr uint32_t kD3D9RasterPosition = 0;
constexpr uint32_t kD3D9RasterFog = 1;
constexpr uint32_t kD3D9RasterPointSize = 2;
constexpr uint32_t kD3D9MiscPosition = 0; // vPos
constexpr uint32_t kD3D9MiscFace = 1;     // vFace

enum D3D9Usage : uint32_t
{
    kD3D9UsagePosition = 0,
    kD3D9UsageBlendWeight = 1,
    kD3D9UsageBlendIndices = 2,
    kD3D9UsageNormal = 3,
    kD3D9UsagePointSize = 4,
    kD3D9UsageTexCoord = 5,
    kD3D9UsageTangent = 6,
    kD3D9UsageBinormal = 7,
    kD3D9UsageTessFactor = 8,
    kD3D9UsagePositionT = 9,
    kD3D9UsageColor = 10,
    kD3D9UsageFog = 11,
    kD3D9UsageDepth = 12,
    kD3D9UsageSample = 13,
    kD3D9UsageCount = 14,
};

enum D3D9TextureType : uint32_t
{
    kD3D9Texture2D = 2,
    kD3D9TextureCube = 3,
    kD3D9TextureVolume = 4,
};

// Source modifiers (bits 24-27 of a source token).
enum D3D9SourceModifier : uint32_t
{
    kD3D9SourceNone = 0,
    kD3D9SourceNegate = 1,
    kD3D9SourceAbsolute = 11,
    kD3D9SourceAbsoluteNegate = 12,
    kD3D9SourceNot = 13,
    kD3D9SourceModifierCount = 14,
};

// Result modifiers (bits 20-23 of a destination token).
constexpr uint32_t kD3D9ResultSaturate = 1;
constexpr uint32_t kD3D9ResultPartialPrecision = 2;
constexpr uint32_t kD3D9ResultCentroid = 4;

// Comparison controls of ifc, breakc and setp.
enum D3D9Comparison : uint32_t
{
    kD3D9Greater = 1,
    kD3D9Equal = 2,
    kD3D9GreaterEqual = 3,
    kD3D9Less = 4,
    kD3D9NotEqual = 5,
    kD3D9LessEqual = 6,
};

// texld controls: texldp divides by w, texldb adds w to the level of detail.
constexpr uint32_t kD3D9TexLdProject = 1;
constexpr uint32_t kD3D9TexLdBias = 2;

constexpr uint32_t kD3D9IdentitySwizzle = 0xE4;

// One parameter: a register, as a destination (mask, result modifier) or a
// source (swizzle, source modifier), optionally indexed by a0 or aL.
struct D3D9Operand
{
    uint32_t type = kD3D9Temp;
    uint32_t index = 0;
    uint32_t mask = 0xF;
    uint32_t swizzle = kD3D9IdentitySwizzle; // 2 bits per component, x lowest
    uint32_t modifier = 0;                   // source or result modifier
    bool relative = false;
    uint32_t relativeType = kD3D9Address;
    uint32_t relativeIndex = 0;
    uint32_t relativeComponent = 0;

    D3D9Operand Mask(uint32_t writeMask) const;
    D3D9Operand Swizzle(uint32_t x, uint32_t y, uint32_t z, uint32_t w) const;
    D3D9Operand Replicate(uint32_t component) const;
    D3D9Operand Negate() const;
    D3D9Operand Absolute() const;
    D3D9Operand Saturate() const;
    // Indexed by a0.<component> (or aL when `type` is kD3D9Loop).
    D3D9Operand Relative(uint32_t component, uint32_t type = kD3D9Address) const;
    uint32_t SwizzleComponent(uint32_t i) const { return (swizzle >> (2 * i)) & 3; }
};

D3D9Operand D3D9Register(uint32_t type, uint32_t index);

struct D3D9OpcodeInfo
{
    D3D9Opcode opcode;
    const char* name;
    uint8_t destinations;
    uint8_t leastSources;
    uint8_t mostSources;
};
// The table row of an opcode value, or null for one outside it.
const D3D9OpcodeInfo* FindD3D9Opcode(uint32_t value);

class D3D9TokenWriter
{
public:
    D3D9TokenWriter(D3D9ProgramKind kind, uint32_t major = 3, uint32_t minor = 0);

    // An instruction with its operands in order, destination first.
    void Instruction(D3D9Opcode opcode, std::initializer_list<D3D9Operand> operands, uint32_t controls = 0);
    // The same, predicated on the predicate register source `predicate`.
    void Predicated(D3D9Opcode opcode, const D3D9Operand& predicate, std::initializer_list<D3D9Operand> operands);

    // dcl_<usage><index> of an input or (vs_3_0) output register.
    void Declare(uint32_t usage, uint32_t usageIndex, const D3D9Operand& reg);
    void DeclareSampler(uint32_t reg, uint32_t textureType = kD3D9Texture2D);
    void DefineFloat(uint32_t reg, float x, float y, float z, float w);
    void DefineInt(uint32_t reg, int32_t x, int32_t y, int32_t z, int32_t w);
    void DefineBool(uint32_t reg, bool value);
    // A comment block of whole tokens (skipped by readers); at most 0x7FFF,
    // which is all the comment token can count.
    void Comment(const std::vector<uint32_t>& tokens);

    // The finished stream, the end token appended once.
    const std::vector<uint32_t>& Finish();
    const std::vector<uint32_t>& Tokens() const { return m_Tokens; }

private:
    size_t Begin(D3D9Opcode opcode, uint32_t controls);
    void End(size_t start);

    std::vector<uint32_t> m_Tokens;
    bool m_Finished = false;
};

uint32_t EncodeD3D9Destination(const D3D9Operand& operand);
// Appends a source token and, when relative, its address token.
void EncodeD3D9Source(const D3D9Operand& operand, std::vector<uint32_t>& tokens);
