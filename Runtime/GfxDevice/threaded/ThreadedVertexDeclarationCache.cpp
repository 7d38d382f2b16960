/*
 * Gives clients a vertex declaration proxy per channel description and swaps it for the real
 * device's declaration on first use. Get needs no device; ResolveVertexDeclaration later fills the
 * proxy on the thread that owns the device. One counted cache serves all clients.
 */
#include "Runtime/GfxDevice/threaded/ThreadedVertexDeclarationCache.h"

#include <cstring>

#include "Runtime/Foundation/Threads/CriticalSection.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/threaded/ThreadedProxies.h"

static_assert(sizeof(GfxResourceTracker::Key) == 32, "a channel description is 32 bytes");

namespace
{
CriticalSection s_SharedLock;
ThreadedVertexDeclarationCache* s_Shared = nullptr;
std::atomic<int32_t> s_References{0};
} // namespace

VertexDeclaration* ResolveVertexDeclaration(GfxDevice* real, VertexDeclaration* proxy)
{
    if (proxy == nullptr)
        return nullptr;
    auto* declaration = reinterpret_cast<ThreadedVertexDeclaration*>(proxy);
    VertexDeclaration* made = declaration->real.load(std::memory_order_acquire);
    if (made == nullptr && real != nullptr)
    {
        // Load and store are separate steps, so two threads here at once would both ask the
        // device. A null result is asked for again next time.
        made =
            real->GetVertexDeclaration(*reinterpret_cast<const VertexChannelLayout*>(declaration->description.words));
        declaration->real.store(made, std::memory_order_release);
    }
    return made;
}

ThreadedVertexDeclarationCache::~ThreadedVertexDeclarationCache()
{
    // Must happen here: once the base destructor runs, virtual calls no longer reach this class's
    // Release.
    ReleaseAll();
}

VertexDeclaration* ThreadedVertexDeclarationCache::Get(const VertexChannelLayout& layout)
{
    Key key;
    memcpy(key.words, &layout, sizeof(key.words));
    return static_cast<VertexDeclaration*>(GetOrCreate(key));
}

void* ThreadedVertexDeclarationCache::Create(const Key& key)
{
    auto* proxy = NewThreadedProxy<ThreadedVertexDeclaration>();
    proxy->description = key;
    return proxy;
}

void ThreadedVertexDeclarationCache::Release(void* object)
{
    DeleteThreadedProxy(static_cast<ThreadedVertexDeclaration*>(object));
}

ThreadedVertexDeclarationCache* ThreadedVertexDeclarationCache::AddReference()
{
    CriticalSection::AutoLock lock(s_SharedLock);
    if (s_References.fetch_add(1) == 0)
        s_Shared = new ThreadedVertexDeclarationCache();
    return s_Shared;
}

void ThreadedVertexDeclarationCache::DropReference()
{
    CriticalSection::AutoLock lock(s_SharedLock);
    // A surplus drop is ignored; a count of -1 would make the next AddReference skip the creation
    // and return null.
    if (s_References.load() <= 0)
        return;
    if (s_References.fetch_sub(1) == 1)
    {
        delete s_Shared;
        s_Shared = nullptr;
    }
}
