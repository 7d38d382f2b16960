// The compact SPIR-V decoder into a buffer of exactly the declared size.

#include <cstdlib>
#include <initializer_list>

#include "Runtime/GfxDevice/vulkan/CompactSpirv.h"

namespace
{
// A shader stream never expands by more than a small factor; a caller
// that trusted larger declared sizes would be allocating what the header
// claims, which is the caller's check, not the decoder's.
constexpr size_t kMaxDecodedSize = 1 << 22;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const size_t declared = CompactSpirvDecodedSize(data, size);
    if (declared == 0 || declared > kMaxDecodedSize)
    {
        uint32_t small[8];
        (void)DecodeCompactSpirv(data, size, small, sizeof(small));
        return 0;
    }
    // Exactly the declared bytes: AddressSanitizer catches a write past them.
    // A capacity one word short must be refused as safely.
    for (size_t capacity : {declared, declared >= 4 ? declared - 4 : 0})
    {
        void* output = malloc(capacity ? capacity : 1);
        (void)DecodeCompactSpirv(data, size, static_cast<uint32_t*>(output), capacity);
        free(output);
    }
    return 0;
}
