#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Threads/LockFreeStack.h"

// The graphics device layer's globals: the values static initialisation
// gives them and the objects their deferred start-up rows build. What the
// devices keep in them comes with each device.

// One immediate-mode matrix stack: depth 1 with the identity on top.
struct MatrixStack
{
    static constexpr int kCapacity = 16;
    MatrixStack() { Reset(); }
    // Depth 1 with the identity in slot 0.
    void Reset()
    {
        depth = 1;
        matrices[0].SetIdentity();
    }
    const Matrix4x4f& GetTop() const { return matrices[depth - 1]; }
    // Copies the matrix into slot depth - 1 and deepens the stack; at full
    // depth logs "Matrix stack full depth reached" and changes nothing.
    void Push(const Matrix4x4f& matrix);
    // Undoes a push; at depth 1 logs "Matrix stack empty" and changes nothing.
    void Pop();

    Matrix4x4f matrices[kCapacity];
    int depth = 1;
};

// The saved matrices of the scripts' GL calls: view, world and projection,
// then two eyes × the stereo kinds projection, view and world-to-camera.
struct ImmediateMatrixStacks
{
    MatrixStack world;
    MatrixStack view;
    MatrixStack projection;
    MatrixStack more[6];
};
ImmediateMatrixStacks& GetImmediateMatrixStacks();

// The queues of the threaded device: two empty stacks, zeroed counters and
// the size of one command buffer.
// STAND-IN: ThreadedDeviceQueues: no threaded device records or replays command buffers; only the empty queues
struct ThreadedDeviceQueues
{
    static constexpr size_t kCommandBufferSize = 131072;

    ThreadedDeviceQueues() : freeBuffers(LockFreeStack::Create()), queuedBuffers(LockFreeStack::Create()) {}
    ~ThreadedDeviceQueues()
    {
        LockFreeStack::Destroy(queuedBuffers);
        LockFreeStack::Destroy(freeBuffers);
    }
    ThreadedDeviceQueues(const ThreadedDeviceQueues&) = delete;
    ThreadedDeviceQueues& operator=(const ThreadedDeviceQueues&) = delete;

    LockFreeStack* freeBuffers;
    LockFreeStack* queuedBuffers;
    int32_t queuedCount = 0;
    int32_t executedCount = 0;
    size_t bufferSize = kCommandBufferSize;
};
ThreadedDeviceQueues& GetThreadedDeviceQueues();

// The OpenGL device's program and object maps (a deferred row's destroy
// empties the object map at shutdown) and its context maps.
// STAND-IN: GLDeviceMap: no OpenGL device fills these maps
using GLDeviceMap = std::map<uint32_t, void*>;

// Objects of the deferred rows (label GfxDevice unless stated); null before
// the first create pass.
// STAND-IN: DeviceResourceArray: no Direct3D 9 or 11 device keeps resources here; only the empty arrays
struct DeviceResourceArray
{
    DynamicArray<void*> resources{kMemGfxDevice};
};
// STAND-IN: D3D12DeviceState: no Direct3D 12 device; only the empty resource array and heap map
struct D3D12DeviceState
{
    DynamicArray<void*> resources{kMemGfxDevice};
    std::map<uint64_t, void*> descriptorHeaps;
};
D3D12DeviceState* GetD3D12DeviceState();
// The OpenGL device's map (label Transform).
GLDeviceMap* GetGLDeviceRecordMap();
