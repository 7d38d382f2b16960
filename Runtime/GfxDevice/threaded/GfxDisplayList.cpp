/*
 * Turns the commands recorded in a client's ring into a reference-counted list and replays it.
 * Ending a recording copies the ring's bytes into a new list and moves the context's held
 * references, patches and shader state along with it. A call either writes a command carrying the
 * list's address for the worker, or patches the bytes and executes them on the calling thread.
 * Both ways then bring the calling context's shader stages and stencil bits in line with the list.
 */
#include "Runtime/GfxDevice/threaded/GfxDisplayList.h"

#include <new>

#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Core/GfxShaderBinding.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/threaded/ThreadedGfxDevice.h"

void DisplayList::Release()
{
    // fetch_sub returns the count before the decrement, so 1 marks the last holder.
    // Acquire-release ordering makes the other holders' earlier writes visible before destruction.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // The object was built by placement new in labelled memory, so destructor and free are
    // separate steps.
    this->~DisplayList();
    LabelFree(this, kMemGfxDevice);
}

GfxDisplayList::GfxDisplayList(const void* bytes, size_t size)
{
    m_Bytes.Assign(static_cast<const uint8_t*>(bytes), size);
}

GfxDisplayList::~GfxDisplayList()
{
    // A list called twice during recording is entered twice, with one reference for each entry.
    for (GfxDisplayList* list : calledLists)
        list->Release();
    for (SharedPropertyValues* values : heldValues)
        SharedPropertyValuesSeam()->Release(values);
}

void GfxDisplayList::Call(const PropertyValueSheet* sheet)
{
    auto* device = dynamic_cast<ThreadedGfxDevice*>(GetGfxDevice());
    if (device == nullptr)
        return;
    const bool patch = HasPatches();
    DynamicArray<uint8_t> values[kLateBoundKindCount] = {
        DynamicArray<uint8_t>(kMemTempAlloc), DynamicArray<uint8_t>(kMemTempAlloc),
        DynamicArray<uint8_t>(kMemTempAlloc), DynamicArray<uint8_t>(kMemTempAlloc),
        DynamicArray<uint8_t>(kMemTempAlloc)};
    if (patch)
        GatherLateBoundValues(patches, AsPropertySheetData(sheet), values);
    if (device->IsRecording())
    {
        // The worker drops this reference when the replay ends; a call recorded
        // into another list is held by that list instead.
        AddRef();
        if (device->IsRecordingDisplayList())
            device->GetCurrentContext().calledLists.push_back(this);
        device->BeginCommand(kGfxCmd_CallDisplayList);
        device->Write(this);
        // The values follow, kind by kind, for the worker to copy in.
        device->Write(patch);
        // No size is sent and an empty kind writes nothing, so the reader must know the sizes from
        // the list's patches.
        for (int32_t kind = 0; patch && kind < kLateBoundKindCount; ++kind)
            if (!values[kind].Empty())
                GfxWire::WriteBytes(device->GetCurrentRing(), values[kind].Data(), values[kind].Size());
    }
    else if (GfxDeviceWorker* worker = device->GetWorker())
    {
        // Here the list's own bytes are overwritten, which has to happen before they are executed.
        for (int32_t kind = 0; patch && kind < kLateBoundKindCount; ++kind)
            ApplyLateBoundValues(patches, kind, values[kind].Data(), m_Bytes.Data(), m_Bytes.Size());
        worker->ExecuteDisplayListNow(this);
    }
    // A list that set no shaders leaves the caller's stages as they were.
    if (shadersSet != 0)
        memcpy(device->GetCurrentContext().stageActive, stageActive, sizeof(stageActive));
    device->SetStencilRefBits(stencilRefBits);
}

void ThreadedGfxDevice::EndDisplayListRecording(GfxDisplayList*& outList)
{
    GfxRecordingContext& context = *m_Context;
    CommandRingBuffer& ring = *context.ring;
    // The end marker goes in before the copy, so that the list's bytes include it.
    GfxWire::WriteWord(ring, kGfxCmd_EndDisplayList);
    void* memory = LabelAllocAligned(sizeof(GfxDisplayList), kMemGfxDevice, 16, __FILE__, __LINE__);
    auto* list = new (memory) GfxDisplayList(ring.GetWriteBuffer(), ring.GetWritePosition());
    list->shadersSet = context.shadersSet;
    memcpy(list->stageActive, context.stageActive, sizeof(list->stageActive));
    list->stencilRefBits = context.stencilRefBits;
    // The new list's vectors are empty, so swapping hands the references over without touching a
    // count and leaves the context empty.
    list->calledLists.swap(context.calledLists);
    list->heldValues.swap(context.heldValues);
    for (int32_t kind = 0; kind < kLateBoundKindCount; ++kind)
    {
        list->patches.lists[kind].Swap(context.patches.lists[kind]);
        list->patches.totals[kind] = context.patches.totals[kind];
        context.patches.lists[kind].Clear();
        context.patches.totals[kind] = 0;
    }
    context.oneShot = 0;
    context.shadersSet = 0;
    memset(context.stageActive, 0, sizeof(context.stageActive));
    context.stencilRefBits = 0;
    ring.ResetWriter();
    --m_RecordingDepth;
    m_InDisplayList = m_RecordingDepth > 0;
    // Ending at depth 1 gives depth 0 and returns to context 0; while the depth stays above 0,
    // context 1 remains current.
    m_Context = &m_Contexts[m_RecordingDepth > 0 ? 1 : 0];
    m_CurrentRing = m_Context->ring;
    UpdateRecording();
    outList = list;
}
