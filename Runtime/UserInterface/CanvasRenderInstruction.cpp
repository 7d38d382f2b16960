/*
 * Maintains a canvas's instruction array and the handles that point into it. Adding links a handle
 * to a new slot, releasing one leaves its slot in place, and releasing all detaches the handles
 * and empties both arrays. Bounds updates derive the rectangle forms used by the overlap test.
 */
#include "Runtime/UserInterface/CanvasRenderInstruction.h"

#include <cmath>

// The negated halves turn every overlap condition into a less-than. A box from (1, 2) to (5, 6)
// gives a = (1, 2, -5, -6) and b = (5, 6, -1, -2).
CanvasRectForms MakeCanvasRectForms(const MinMaxAABB& box)
{
    return {{box.m_Min.x, box.m_Min.y, -box.m_Max.x, -box.m_Max.y},
            {box.m_Max.x, box.m_Max.y, -box.m_Min.x, -box.m_Min.y}};
}

void CanvasRenderInstruction::UpdateCanvasBounds()
{
    TransformMinMaxAABB(localBounds, matrix, canvasBounds);
    rect = MakeCanvasRectForms(canvasBounds);
    flat = std::fabs(canvasBounds.m_Min.z) <= 0.001f && std::fabs(canvasBounds.m_Max.z) <= 0.001f;
}

void CanvasRenderInstruction::ReleaseMeshData()
{
    if (meshData != nullptr)
        meshData->Release();
    // Cleared so that a second call does not release the same reference again.
    meshData = nullptr;
}

void AddInstruction(InstructionHandle& handle, CanvasData& data)
{
    handle.canvasData = &data;
    handle.instructionIndex = int32_t(data.instructions.Size());
    handle.handleIndex = int32_t(data.handles.Size());
    if (data.instructions.Size() == data.instructions.Capacity())
        data.instructions.Reserve(data.instructions.Empty() ? 1 : data.instructions.Size() * 2);
    data.instructions.PushBack(CanvasRenderInstruction());
    // The handle's address is stored, so it must stay at that address while attached.
    data.handles.PushBack(&handle);
    data.dirtyFlags |= kCanvasDirtyBatches | kCanvasDirtyOrder;
}

void ReleaseInstruction(InstructionHandle& handle, CanvasData& data)
{
    if (handle.canvasData != nullptr)
    {
        data.instructions[handle.instructionIndex].ReleaseMeshData();
        // The slot is emptied, not removed, so the indices held by other handles stay valid.
        data.handles[handle.handleIndex] = nullptr;
        handle = InstructionHandle();
    }
    data.dirtyFlags |= kCanvasDirtyBatches | kCanvasDirtyOrder;
}

void ReleaseAllInstructions(CanvasData& data, bool freeStorage)
{
    for (InstructionHandle* handle : data.handles)
    {
        // Skips emptied slots and handles that now belong to another canvas's data. Unlike
        // ReleaseInstruction, this leaves absoluteDepth as it was.
        if (handle != nullptr && handle->canvasData == &data)
        {
            handle->canvasData = nullptr;
            handle->instructionIndex = -1;
            handle->handleIndex = -1;
        }
    }
    // References are given back before Clear because the instruction has no destructor to do it.
    for (CanvasRenderInstruction& instruction : data.instructions)
        instruction.ReleaseMeshData();
    data.handles.Clear();
    data.instructions.Clear();
    if (freeStorage)
    {
        data.handles.ClearDealloc();
        data.instructions.ClearDealloc();
    }
    data.vertexTotal = 0;
    data.indexTotal = 0;
}
