// A response body under each content coding the downloads decode, fed in
// pieces whose sizes the first bytes choose: nothing decoded may exceed the
// cap the sink sets, and a stopped or corrupt body stays so.

#include <cstdint>

#include "Runtime/WebRequest/ContentDecoder.h"

namespace
{
constexpr size_t kCap = size_t(1) << 22;

size_t Take(const char*, size_t size, void* total)
{
    size_t& taken = *static_cast<size_t*>(total);
    if (size > kCap - taken)
        return 0;
    taken += size;
    return size;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    static const char* const kCodings[] = {"gzip", "deflate", "identity", nullptr};
    const char* coding = kCodings[data[0] % 4];
    const size_t piece = 1 + data[1];
    data += 2;
    size -= 2;
    ContentDecoder decoder;
    decoder.Begin(coding);
    size_t taken = 0;
    bool going = true;
    for (size_t at = 0; at < size && going; at += piece)
        going = decoder.Feed(reinterpret_cast<const char*>(data) + at, size - at < piece ? size - at : piece, &Take,
                             &taken);
    if (taken > kCap)
        __builtin_trap();
    // A body that stopped stays stopped.
    if (!going && (decoder.Feed("x", 1, &Take, &taken) || decoder.Finish() == ContentDecoder::kDecoding))
        __builtin_trap();
    return 0;
}
