#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Foundation/Threads/LockFreeStack.h"

// The node behind every handle that leaves the engine: its own version and
// the item (playable, graph or output) it names. Releasing a node raises its
// version, so every handle that still points at it goes stale at once; the
// node itself goes back to its pool and is never freed while the pools live.
struct PlayableHandleNode : LockFreeNode
{
    // Atomic: a handle may be checked on one thread while another releases
    // or takes the node.
    std::atomic<uint32_t> version{10};
    void* target = nullptr;
};

// {node, version}: the null handle is {null, 0}. Graph and output handles
// have the same shape; scripts hold them by value.
struct PlayableHandle
{
    PlayableHandleNode* node = nullptr;
    uint32_t version = 0;

    bool operator==(const PlayableHandle& other) const { return node == other.node && version == other.version; }
};
using PlayableGraphHandle = PlayableHandle;
using PlayableOutputHandle = PlayableHandle;

// The node is set and its version matches the handle's.
inline bool IsHandleValid(const PlayableHandle& handle)
{
    return handle.node != nullptr && handle.node->version == handle.version;
}

// The item a valid handle names, null otherwise.
template <class T> T* HandleTarget(const PlayableHandle& handle)
{
    return IsHandleValid(handle) ? static_cast<T*>(handle.node->target) : nullptr;
}

// One pool of handle nodes over a lock-free stack. Nodes are made in blocks
// that the pool frees when it is destroyed.
class PlayableHandlePool
{
public:
    PlayableHandlePool();
    ~PlayableHandlePool();
    PlayableHandlePool(const PlayableHandlePool&) = delete;
    PlayableHandlePool& operator=(const PlayableHandlePool&) = delete;

    // A node from the pool (a fresh one starts at version 10), pointing at target.
    PlayableHandleNode* Acquire(void* target);
    // Raises the version, clears the target and returns the node.
    void Release(PlayableHandleNode* node);
    // Makes count nodes and releases each once.
    void Prefill(int count);

private:
    PlayableHandleNode* MakeNode();

    LockFreeStack* m_Free;
    struct Block;
    Block* m_Blocks = nullptr;
    struct BlockLock;
    BlockLock* m_Lock;
};
