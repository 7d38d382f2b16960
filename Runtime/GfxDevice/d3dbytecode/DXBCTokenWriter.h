#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

// A shader model 4.0/5.0 token stream (the SHDR/SHEX chunk): the version
// token, the length token, then declarations and instructions. Each
// instruction is an opcode token (opcode, controls in bits 11-23, length in
// bits 24-30) followed by its operands.

enum class DXBCOpcode : uint32_t
{
#define DXBC_OPCODE(name, value) name = value,
#include "Runtime/GfxDevice/d3dbytecode/DXBCOpcodes.def"
#undef DXBC_OPCODE
};

enum class DXBCProgramType : uint32_t
{
    Pixel = 0,
    Vertex = 1,
    Geometry = 2,
    Hull = 3,
    Domain = 4,
    Compute = 5,
};

enum DXBCOperandType : uint32_t
{
    kDXBCOperandTemp = 0,
    kDXBCOperandInput = 1,
    kDXBCOperandOutput = 2,
    kDXBCOperandIndexableTemp = 3,
    kDXBCOperandImmediate32 = 4,
    kDXBCOperandSampler = 6,
    kDXBCOperandResource = 7,
    kDXBCOperandConstantBuffer = 8,
    kDXBCOperandNull = 13,
    kDXBCOperandUnorderedAccessView = 30,
    kDXBCOperandInputThreadId = 32,
};

// Controls of the opcode token, already shifted into bits 11-23.
constexpr uint32_t kDXBCSaturate = 1u << 13;
constexpr uint32_t kDXBCTestNonZero = 1u << 18;
constexpr uint32_t kDXBCGlobalRefactoringAllowed = 1u << 11;

enum class DXBCResourceDimension : uint32_t
{
    Buffer = 1,
    Texture1D = 2,
    Texture2D = 3,
    Texture2DMS = 4,
    Texture3D = 5,
    TextureCube = 6,
    Texture2DArray = 8,
};

enum class DXBCInterpolation : uint32_t
{
    Constant = 1,
    Linear = 2,
    LinearCentroid = 3,
    LinearNoPerspective = 4,
};

// The system-value names of declarations (which differ from the signature's
// only for render targets, which have none).
enum DXBCDeclarationName : uint32_t
{
    kDXBCNamePosition = 1,
    kDXBCNameVertexId = 6,
    kDXBCNameInstanceId = 8,
};

// The 4-bit return type of each component of a declared resource.
constexpr uint32_t kDXBCReturnFloat4 = 0x5555;

// One operand: its register file, indices, component selection, modifier
// and, for immediates, its values. Built by the functions below and refined
// by the chained selectors.
struct DXBCOperand
{
    uint32_t type = kDXBCOperandNull;
    uint32_t components = 0;    // 0, 1 or 4
    uint32_t selectionMode = 0; // 0 mask, 1 swizzle, 2 one component
    uint32_t selection = 0;
    uint32_t indexCount = 0;
    uint32_t index[3] = {};
    // A dimension indexed by index[d] + r<relativeTemp>.<relativeComponent>, or -1.
    int relativeDimension = -1;
    uint32_t relativeTemp = 0;
    uint32_t relativeComponent = 0;
    uint32_t modifier = 0; // 1 negate, 2 absolute, 3 both
    uint32_t immediate[4] = {};

    DXBCOperand Mask(uint32_t mask) const;
    DXBCOperand Swizzle(uint32_t x, uint32_t y, uint32_t z, uint32_t w) const;
    // One component (0 to 3); for a source, the same as a swizzle of it.
    DXBCOperand Select(uint32_t component) const;
    DXBCOperand Negate() const;
    DXBCOperand Absolute() const;
    DXBCOperand Relative(int dimension, uint32_t temp, uint32_t component) const;
};

// Registers with a whole mask (as destinations) or the identity swizzle
// (as sources): the writer picks by position, see Instruction.
DXBCOperand DXBCTemp(uint32_t reg);
DXBCOperand DXBCInput(uint32_t reg);
DXBCOperand DXBCOutput(uint32_t reg);
DXBCOperand DXBCConstant(uint32_t buffer, uint32_t vector);
DXBCOperand DXBCSamplerRegister(uint32_t reg);
DXBCOperand DXBCResourceRegister(uint32_t reg);
DXBCOperand DXBCUnorderedAccess(uint32_t reg);
// A compute program's thread id in the whole dispatch (vThreadID).
DXBCOperand DXBCThreadId();
DXBCOperand DXBCNullRegister();
DXBCOperand DXBCImmediate(float x);
DXBCOperand DXBCImmediate(float x, float y, float z, float w);
DXBCOperand DXBCImmediateBits(uint32_t x);
DXBCOperand DXBCImmediateBits(uint32_t x, uint32_t y, uint32_t z, uint32_t w);

// An instruction as written, kept when the writer records them (a lowering's
// instructions read back by another program writer).
struct DXBCInstruction
{
    DXBCOpcode opcode = DXBCOpcode::Ret;
    uint32_t controls = 0;
    std::vector<DXBCOperand> operands;
};

class DXBCTokenWriter
{
public:
    DXBCTokenWriter(DXBCProgramType type, uint32_t major = 5, uint32_t minor = 0);

    // An instruction with its operands in order (destinations first).
    void Instruction(DXBCOpcode opcode, std::initializer_list<DXBCOperand> operands, uint32_t controls = 0);

    void DeclareGlobalFlags(uint32_t flags);
    void DeclareConstantBuffer(uint32_t slot, uint32_t vectors, bool dynamicIndexed = false);
    void DeclareSampler(uint32_t slot, bool comparison = false);
    void DeclareResource(uint32_t slot, DXBCResourceDimension dimension, uint32_t returnType = kDXBCReturnFloat4);
    void DeclareRawResource(uint32_t slot);
    void DeclareStructuredResource(uint32_t slot, uint32_t stride);
    void DeclareRawUnorderedAccess(uint32_t slot);
    // A typed UAV of a texture (dcl_uav_typed), written by store_uav_typed.
    void DeclareTypedUnorderedAccess(uint32_t slot, DXBCResourceDimension dimension,
                                     uint32_t returnType = kDXBCReturnFloat4);
    void DeclareStructuredUnorderedAccess(uint32_t slot, uint32_t stride);
    void DeclareInput(uint32_t reg, uint32_t mask);
    // A vertex input fed by the system (vertex or instance id).
    void DeclareInputSystemValue(uint32_t reg, uint32_t mask, uint32_t name);
    void DeclarePixelInput(uint32_t reg, uint32_t mask, DXBCInterpolation interpolation);
    void DeclarePixelInputSystemValue(uint32_t reg, uint32_t mask, uint32_t name, DXBCInterpolation interpolation);
    void DeclareOutput(uint32_t reg, uint32_t mask);
    void DeclareOutputSystemValue(uint32_t reg, uint32_t mask, uint32_t name);
    void DeclareTemps(uint32_t count);
    void DeclareThreadGroup(uint32_t x, uint32_t y, uint32_t z);
    // dcl_input vThreadID with the components the program reads.
    void DeclareThreadIdInput(uint32_t mask);

    // The finished stream, its length token filled in.
    const std::vector<uint32_t>& Finish();
    const std::vector<uint32_t>& Tokens() const { return m_Tokens; }
    // Each later Instruction is also appended to `list` (null stops that).
    void RecordInto(std::vector<DXBCInstruction>* list) { m_Record = list; }

private:
    size_t Begin(DXBCOpcode opcode, uint32_t controls);
    void End(size_t start);
    void Declaration(DXBCOpcode opcode, uint32_t controls, const DXBCOperand& operand,
                     std::initializer_list<uint32_t> extra);

    std::vector<uint32_t> m_Tokens;
    std::vector<DXBCInstruction>* m_Record = nullptr;
};

// Appends one operand's tokens; `destination` turns the default selection
// into a write mask.
void EncodeDXBCOperand(const DXBCOperand& operand, bool destination, std::vector<uint32_t>& tokens);
