// The composer's SPIR-V lowering over any words: it gives a program blob or
// a reason, and every blob it gives back reads as a program.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/d3dbytecode/DXBCContainer.h"
#include "Tools/ShaderWriter/SpirvLowering.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    std::vector<uint32_t> words((size - 1) / 4);
    if (!words.empty())
        std::memcpy(words.data(), data + 1, words.size() * 4);
    const SpirvLoweredProgram lowered = LowerSpirvToDXBC(words, (data[0] & 1) != 0);
    if (lowered.blob.empty() == lowered.error.empty())
        abort();
    DXBCProgramBlob blob;
    if (!lowered.blob.empty() && !ReadDXBCProgramBlob(lowered.blob.data(), lowered.blob.size(), blob))
        abort();
    return 0;
}
