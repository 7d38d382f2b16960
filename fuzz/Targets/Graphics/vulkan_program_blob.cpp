// The Vulkan program blob: its stage table, each stage's code (plain or
// compact SPIR-V within the bounds) and the push-constant rewrite of the
// fragment code at every size limit the data picks.
#include <vector>

#include "Runtime/GfxDevice/vulkan/VKProgramBlob.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VKProgramBlob blob;
    if (!ReadProgramBlob(data, size, blob))
        return 0;
    for (int s = 0; s < kVKProgramStageCount; ++s)
    {
        std::vector<uint32_t> words;
        if (blob.code[s] == nullptr || !ReadStageCode(blob.code[s], blob.size[s], words))
            continue;
        const std::vector<uint32_t> before = words;
        const int32_t word = ConvertUniformBlockToPushConstants(words, blob.flags & 0xFFFF);
        // Refused code is left as it was.
        if ((word == 0 || word == -1) && words != before)
            __builtin_trap();
    }
    return 0;
}
