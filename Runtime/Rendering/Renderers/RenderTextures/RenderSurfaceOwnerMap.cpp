/*
 * Maps render surfaces to the render textures that own them, keyed by surface pointer. All access
 * goes through one atomic counter used as a spin lock, so lookups can run side by side while a
 * change has the map to itself. Register makes the map when it is absent, and lookups and removals
 * accept a missing one.
 */
#include "Runtime/Rendering/Renderers/RenderTextures/RenderSurfaceOwnerMap.h"

#include <atomic>
#include <unordered_map>

#include <immintrin.h>

namespace
{
// 0 free, a positive count of readers, kWriter while a writer holds it.
constexpr int32_t kWriter = -15;
std::atomic<int32_t> s_Lock{0};
std::unordered_map<const RenderSurface*, RenderTexture*>* s_Owners = nullptr;

void LockForReading()
{
    int32_t current = s_Lock.load(std::memory_order_relaxed);
    for (;;)
    {
        // A negative value means a writer is inside, so a reader adds itself only to zero or more:
        // with two readers, 2 becomes 3.
        if (current >= 0 && s_Lock.compare_exchange_weak(current, current + 1, std::memory_order_acquire))
            return;
        _mm_pause();
        current = s_Lock.load(std::memory_order_relaxed);
    }
}

void UnlockForReading()
{
    s_Lock.fetch_sub(1, std::memory_order_release);
}

void LockForWriting()
{
    int32_t expected = 0;
    while (!s_Lock.compare_exchange_weak(expected, kWriter, std::memory_order_acquire))
    {
        // A failed exchange stores the value it saw in expected. Without this reset the next try
        // could match a count of readers and let the writer in beside them.
        expected = 0;
        _mm_pause();
    }
}

void UnlockForWriting()
{
    // The release store makes the map changes visible to the thread whose acquiring exchange takes
    // the lock next.
    s_Lock.store(0, std::memory_order_release);
}
} // namespace

namespace RenderSurfaceOwnerMap
{
void Create()
{
    LockForWriting();
    if (s_Owners == nullptr)
        s_Owners = new std::unordered_map<const RenderSurface*, RenderTexture*>();
    UnlockForWriting();
}

void Destroy()
{
    LockForWriting();
    delete s_Owners;
    s_Owners = nullptr;
    UnlockForWriting();
}

void Register(RenderSurfaceHandle surface, RenderTexture* texture)
{
    if (!surface.IsValid())
        return;
    LockForWriting();
    if (s_Owners == nullptr)
        s_Owners = new std::unordered_map<const RenderSurface*, RenderTexture*>();
    (*s_Owners)[surface.object] = texture;
    UnlockForWriting();
}

void Unregister(RenderSurfaceHandle surface)
{
    if (!surface.IsValid())
        return;
    LockForWriting();
    if (s_Owners != nullptr)
        s_Owners->erase(surface.object);
    UnlockForWriting();
}

RenderTexture* FindOwner(RenderSurfaceHandle surface)
{
    if (!surface.IsValid())
        return nullptr;
    LockForReading();
    RenderTexture* owner = nullptr;
    if (s_Owners != nullptr)
    {
        auto found = s_Owners->find(surface.object);
        owner = found != s_Owners->end() ? found->second : nullptr;
    }
    UnlockForReading();
    return owner;
}
} // namespace RenderSurfaceOwnerMap
