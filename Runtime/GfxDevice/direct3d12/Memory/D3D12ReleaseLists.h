#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Foundation/Threads/LockFreeStack.h"

// The lists a frame keeps of what it used or released, as lock-free stacks
// of small nodes: any recording thread may push while another pops. The
// nodes come from one pool that the device fills when it is made, so that
// a frame allocates nothing in the steady state.

// One item of a list: a kind and an object (lists of one kind leave the
// kind 0).
struct D3D12ReleaseNode : LockFreeNode
{
    uint32_t kind = 0;
    void* object = nullptr;
};

// Free nodes shared by every release list of a device: 64 made at once, more
// allocated (GfxDevice label) only when they run out; none is freed before
// the pool goes.
class D3D12ReleaseNodePool
{
public:
    static constexpr uint32_t kInitialNodeCount = 64;

    D3D12ReleaseNodePool();
    ~D3D12ReleaseNodePool();
    D3D12ReleaseNodePool(const D3D12ReleaseNodePool&) = delete;
    D3D12ReleaseNodePool& operator=(const D3D12ReleaseNodePool&) = delete;

    // A free node, or a new one when the pool is empty.
    D3D12ReleaseNode* Take();
    void Give(D3D12ReleaseNode* node);
    // The nodes made so far, free or on a list.
    uint32_t GetNodeCount() const { return m_Made.load(std::memory_order_relaxed); }

private:
    D3D12ReleaseNode* Make();

    LockFreeStack* m_Free = nullptr;
    std::atomic<uint32_t> m_Made{0};
};

// A lock-free stack of items: the last pushed comes off first.
class D3D12ReleaseList
{
public:
    explicit D3D12ReleaseList(D3D12ReleaseNodePool& pool);
    // Gives back the nodes of items still on it (their objects are the
    // owner's to have taken off before).
    ~D3D12ReleaseList();
    D3D12ReleaseList(const D3D12ReleaseList&) = delete;
    D3D12ReleaseList& operator=(const D3D12ReleaseList&) = delete;

    void Push(void* object, uint32_t kind = 0);
    // False when the list is empty.
    bool Pop(void*& object, uint32_t& kind);
    // The top object, or null when the list is empty.
    void* Pop();
    // The items on the list; exact while no other thread pushes or pops.
    uint32_t GetCount() const { return m_Count.load(std::memory_order_relaxed); }

private:
    D3D12ReleaseNodePool& m_Pool;
    LockFreeStack* m_Stack = nullptr;
    std::atomic<uint32_t> m_Count{0};
};
