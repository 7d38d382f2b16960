// The shader model 2/3 token reader over any bytes: a stream it accepts
// holds only known instructions whose operand counts fit their table rows,
// and a refused one says why. What it accepts is translated: a translation
// either succeeds with a whole container or fails with a reason.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/d3dbytecode/D3D9TokenReader.h"
#include "Runtime/GfxDevice/d3dbytecode/D3D9Translation.h"
#include "Runtime/GfxDevice/d3dbytecode/DXBCContainer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    D3D9Program program;
    std::string reason;
    if (!ReadD3D9Program(data, size, program, reason))
        return reason.empty() || !program.instructions.empty() ? (abort(), 0) : 0;
    if (program.instructions.size() > size / 4)
        abort();
    for (const D3D9Instruction& ins : program.instructions)
    {
        const D3D9OpcodeInfo* info = FindD3D9Opcode(static_cast<uint32_t>(ins.opcode));
        if (info == nullptr || ins.sourceCount < info->leastSources || ins.sourceCount > info->mostSources)
            abort();
    }
    std::vector<uint8_t> container;
    D3D9TranslationOptions options;
    options.alphaFunction = size % 9;
    if (TranslateD3D9Program(data, size, options, container, reason)
            ? !DXBCChecksumMatches(container.data(), container.size())
            : reason.empty() || !container.empty())
        abort();
    return 0;
}
