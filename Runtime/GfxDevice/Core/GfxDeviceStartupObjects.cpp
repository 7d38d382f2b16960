/*
 * Holds the graphics layer's process-wide objects in two ways: the matrix stacks, the queues and
 * two of the maps are plain statics, while the Direct3D state and the remaining maps are built
 * later by the deferred rows registered here. The accessors hand out the shared objects
 * themselves, not copies, so callers of the row-built ones must expect null before the first
 * create pass.
 */
#include "Runtime/GfxDevice/Core/GfxDeviceStartupObjects.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/StaticInit/DeferredStaticRecord.h"

namespace
{
// Static initialisers.
ImmediateMatrixStacks s_MatrixStacks;
ThreadedDeviceQueues s_ThreadedQueues;
GLDeviceMap s_GLProgramMap;
GLDeviceMap s_GLObjectMap;

DeviceResourceArray* s_D3D9 = nullptr;
DeviceResourceArray* s_D3D11 = nullptr;
D3D12DeviceState* s_D3D12 = nullptr;
DeferredStaticRecord s_GLContextCreation = MakeDeferredStaticRecord(kMemGfxDevice);
DeferredStaticRecord s_GLDeviceRecords = MakeDeferredStaticRecord(kMemTransform);

int RegisterRows()
{
    RegisterLabelledGlobalRow<DeviceResourceArray, s_D3D9, kMemGfxDevice>();
    RegisterLabelledGlobalRow<DeviceResourceArray, s_D3D11, kMemGfxDevice>();
    RegisterLabelledGlobalRow<D3D12DeviceState, s_D3D12, kMemGfxDevice>();
    RegisterDeferredStaticRecord<GLDeviceMap>(s_GLContextCreation);
    RegisterDeferredStaticRecord<GLDeviceMap>(s_GLDeviceRecords);
    RegisterDeferredStaticFunction(
        nullptr, [](void*) { s_GLObjectMap.clear(); }, kDeferredOrderNormal, nullptr);
    return 0;
}

// Must stay below the records: variables of one file are initialised in declaration order, and the
// rows refer to them.
[[maybe_unused]] const int s_Rows = RegisterRows();
} // namespace

void MatrixStack::Push(const Matrix4x4f& matrix)
{
    if (depth >= kCapacity)
    {
        ErrorString("Matrix stack full depth reached");
        return;
    }
    // At depth 1 the matrix lands in slot 0 and depth becomes 2; the last push that succeeds, at
    // depth 15, writes slot 14.
    matrices[depth - 1] = matrix;
    ++depth;
}

void MatrixStack::Pop()
{
    if (depth <= 1)
    {
        ErrorString("Matrix stack empty");
        return;
    }
    // Only the depth moves, so GetTop then reads the slot that the matching Push wrote.
    --depth;
}

ImmediateMatrixStacks& GetImmediateMatrixStacks()
{
    return s_MatrixStacks;
}

ThreadedDeviceQueues& GetThreadedDeviceQueues()
{
    return s_ThreadedQueues;
}

D3D12DeviceState* GetD3D12DeviceState()
{
    return s_D3D12;
}

GLDeviceMap* GetGLDeviceRecordMap()
{
    return GetDeferredStaticInstance<GLDeviceMap>(s_GLDeviceRecords);
}
