// An animator controller's stored fields (its constant blob, strings, clip
// and behaviour tables) read from outside data. The first
// byte picks the reader: 0 binary, 1 byte-swapped binary, 2 and 3 the
// type-tree-guided reader (little- and big-endian), whose input then starts
// with a stored type tree (blob form). A blob that reads and validates is
// also turned into a controller memory and copied into one block.

#include "Runtime/AnimationEvaluation/ControllerMemory.h"
#include "fuzz/AnimationBlobRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzControllerRecord record;
    if (!ReadFuzzAnimationRecord(data, size, record))
        return 0;
    // Behaviour lookups go through the (sorted) ranges.
    for (const StateBehaviourRangeEntry& entry : record.behaviourDescription.m_StateMachineBehaviourRanges.entries)
        (void)record.behaviourDescription.Find(entry.first.m_StateID, entry.first.m_LayerIndex);
    const ControllerConstant* controller = record.blob.GetController();
    String reason(kMemSerialization);
    if (controller != nullptr && ValidateControllerConstant(*controller, reason))
    {
        HeapBlobAllocator heap(kMemSerialization);
        if (ControllerMemory* memory = CreateControllerMemory(*controller, heap))
        {
            size_t copySize = 0;
            if (ControllerMemory* copy = CopyBlob(*memory, heap, copySize))
                heap.Deallocate(copy);
            DestroyControllerMemory(memory, heap);
        }
    }
    return 0;
}
