/*
 * Turns a program type and a blob into a program object whose bytecode pipeline descriptions can
 * point at. CreateD3D12GpuProgram checks the type, the constructor looks up stage and level,
 * ParseBlob fills counts and bytecode, and the binding tier check comes last because it reads
 * those counts.
 */
#include "Runtime/GfxDevice/direct3d12/Pipelines/D3D12GpuProgram.h"

#include <cstdio>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/d3dbytecode/DXBCContainer.h"

namespace
{
struct ProgramTypeRow
{
    int32_t stage;
    int32_t level;
};

// Program types 13 to 22.
constexpr ProgramTypeRow kProgramTypes[] = {
    {kShaderStageVertex, 1},   {kShaderStageFragment, 1}, {kShaderStageVertex, 4},   {kShaderStageVertex, 7},
    {kShaderStageFragment, 4}, {kShaderStageFragment, 7}, {kShaderStageGeometry, 4}, {kShaderStageGeometry, 7},
    {kShaderStageHull, 7},     {kShaderStageDomain, 7},
};
constexpr int32_t kFirstProgramType = 13;
constexpr int32_t kLastProgramType = 22;

// One limit: the tier it applies to, the counter it reads through a member pointer, and the
// highest count allowed.
struct TierLimit
{
    uint32_t tier;
    uint8_t D3D12GpuProgram::*count;
    int limit;
    const char* what;
};

// Checked in order; the first one passed fails the program.
constexpr TierLimit kTierLimits[] = {
    {1, &D3D12GpuProgram::cbvCount, 14, "CBVs"},
    {1, &D3D12GpuProgram::srvCount, 128, "SRVs"},
    {1, &D3D12GpuProgram::samplerCount, 16, "samplers"},
    {2, &D3D12GpuProgram::cbvCount, 14, "CBVs"},
};

// The format must take exactly one int; text beyond 159 characters is cut off.
void LogFormatted(const char* format, int value, uint32_t mode)
{
    char text[160];
    snprintf(text, sizeof(text), format, value);
    LogMessage(text, 0, __FILE__, __LINE__, mode);
}
} // namespace

D3D12GpuProgram::D3D12GpuProgram(int32_t programType)
{
    kind = programType;
    // Indexes without a range check, so the type must already be known to lie in the table: type
    // 16 reads row 3, a vertex program of level 7.
    const ProgramTypeRow& row = kProgramTypes[programType - kFirstProgramType];
    stage = row.stage;
    if (programType < kGpuProgramD3D11VertexFirst)
        LogFormatted("Unsupported shader type %d found", programType, kLogModeWarningEntry);
    else
        level = row.level;
}

bool D3D12GpuProgram::ParseBlob(const uint8_t* blob, size_t size)
{
    DXBCProgramBlob parsed;
    if (!ReadDXBCProgramBlob(blob, size, parsed))
        return false;
    // The order of the blob's counts is fixed: SRVs, CBVs, samplers, UAVs, geometry input.
    srvCount = parsed.counts[0];
    cbvCount = parsed.counts[1];
    samplerCount = parsed.counts[2];
    uavCount = parsed.counts[3];
    geometryInput = parsed.counts[4];
    bytecode.Assign(parsed.container, parsed.containerSize);
    return true;
}

D3D12GpuProgram* CreateD3D12GpuProgram(int32_t programType, const uint8_t* blob, size_t size, uint32_t bindingTier)
{
    if (programType < kFirstProgramType || programType > kLastProgramType)
    {
        LogFormatted("Unexpected shader GPU program type: %d.", programType, kLogModeErrorEntry);
        return nullptr;
    }
    D3D12GpuProgram* program = new D3D12GpuProgram(programType);
    const bool accepted = program->ParseBlob(blob, size);
    // Taken only after ParseBlob has filled the array; a later change to the bytecode would need
    // all three refreshed. A refused blob still yields a program, with no bytecode, so a non-null
    // result does not prove that the blob was read.
    program->bytecodeAddress = program->bytecode.Data();
    program->bytecodeLength = program->bytecode.Size();
    program->code = {program->bytecodeAddress, program->bytecodeLength};
    // The result is dropped on purpose: passing a limit is logged, but the program is still
    // returned.
    if (accepted)
        (void)CheckBindingTier(*program, bindingTier);
    return program;
}

bool CheckBindingTier(const D3D12GpuProgram& program, uint32_t bindingTier)
{
    for (const TierLimit& limit : kTierLimits)
    {
        const int used = program.*limit.count;
        // Rows of other tiers are skipped, so a tier without rows accepts everything. At tier 1,
        // 14 CBVs pass and 15 fail.
        if (limit.tier != bindingTier || used <= limit.limit)
            continue;
        char text[160];
        snprintf(text, sizeof(text), "Resource binding tier %u only supports %d %s per shader stage. Shader uses: %d.",
                 bindingTier, limit.limit, limit.what, used);
        LogMessage(text, 0, __FILE__, __LINE__, kLogModeErrorEntry);
        return false;
    }
    return true;
}
