#include "Runtime/Audio/Kit/KitMemory.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>

namespace FMOD
{
namespace
{
// The callbacks Memory_Initialize was given, and the types they serve.
std::atomic<MEMORY_ALLOCCALLBACK> g_Alloc{nullptr};
std::atomic<MEMORY_FREECALLBACK> g_Free{nullptr};
std::atomic<unsigned> g_Types{MEMORY_ALL};

// Each block starts with a 16-byte header: the free routine (null for the C
// heap) and the memory type, keeping the data 16-byte aligned.
struct BlockHeader
{
    MEMORY_FREECALLBACK free;
    unsigned type;
};
constexpr size_t kHeader = 16;
static_assert(sizeof(BlockHeader) <= kHeader);

void HeapFree(void* block, unsigned)
{
    std::free(block);
}
} // namespace

void SetKitMemoryCallbacks(MEMORY_ALLOCCALLBACK alloc, MEMORY_FREECALLBACK free, unsigned types)
{
    g_Alloc = alloc;
    g_Free = free;
    g_Types = types;
}

void* KitAllocate(size_t bytes, unsigned type)
{
    MEMORY_ALLOCCALLBACK alloc = g_Alloc.load();
    MEMORY_FREECALLBACK release = g_Free.load();
    const bool routed = alloc != nullptr && release != nullptr && (type == 0 || (g_Types.load() & type) != 0);
    if (bytes > 0xFFFFFFFFull - kHeader)
        return nullptr; // the callbacks take 32-bit sizes
    void* raw =
        routed ? alloc(unsigned(bytes + kHeader), type) : std::aligned_alloc(kHeader, (bytes + 31) & ~size_t(15));
    if (raw == nullptr)
        return nullptr;
    auto* header = static_cast<BlockHeader*>(raw);
    header->free = routed ? release : &HeapFree;
    header->type = type;
    return static_cast<uint8_t*>(raw) + kHeader;
}

void KitFree(void* block)
{
    if (block == nullptr)
        return;
    void* raw = static_cast<uint8_t*>(block) - kHeader;
    const BlockHeader* header = static_cast<const BlockHeader*>(raw);
    header->free(raw, header->type);
}
} // namespace FMOD
