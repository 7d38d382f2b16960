#pragma once

#include <atomic>

#include "Runtime/GfxDevice/Core/GfxResourceIdMap.h"

class GfxDevice;
class VertexDeclaration;
struct VertexChannelLayout;

// What a threaded client hands out for a vertex declaration: the channel
// description, and the real device's declaration once the device's thread
// has made it (the worker, or the client while it calls the device itself).
struct ThreadedVertexDeclaration
{
    virtual ~ThreadedVertexDeclaration() = default;
    std::atomic<VertexDeclaration*> real{nullptr};
    GfxResourceTracker::Key description{};
};

// The real declaration behind a proxy (null stays null), fetched from the
// real device on first use. Call it only on the thread that owns real.
VertexDeclaration* ResolveVertexDeclaration(GfxDevice* real, VertexDeclaration* proxy);

// An argument as the device's thread passes it on: a vertex-declaration proxy
// becomes its real declaration, every other value passes unchanged.
template <typename T> T ResolveOnDevice(GfxDevice*, T value)
{
    return value;
}
inline VertexDeclaration* ResolveOnDevice(GfxDevice* real, VertexDeclaration* proxy)
{
    return ResolveVertexDeclaration(real, proxy);
}

// The declaration proxies of every client, keyed by channel description:
// look-ups in the main map take no lock, misses go to the locked pending map,
// and Flush moves the pending ones over at a point where no client looks up.
class ThreadedVertexDeclarationCache : public GfxResourceTracker
{
public:
    ~ThreadedVertexDeclarationCache() override;
    VertexDeclaration* Get(const VertexChannelLayout& layout);
    void Flush() { MergePending(); }

    // The cache shared by all clients: the first reference creates it, the
    // last one destroys it.
    static ThreadedVertexDeclarationCache* AddReference();
    static void DropReference();

protected:
    void* Create(const Key& key) override;
    void Release(void* object) override;
};
