// An animation clip's stored fields read from outside data: its curve lists,
// compressed rotations, muscle clip blob, bindings and events. The first
// byte picks the reader: 0 binary, 1 byte-swapped binary, 2 and 3 the
// type-tree-guided reader (little- and big-endian), whose input then starts
// with a stored type tree (blob form). Compressed curves that pass their
// check are decompressed, and a muscle clip that passes its checks is
// sampled at a few times and counted.

#include <cmath>
#include <limits>

#include "Runtime/AnimationEvaluation/ClipTime.h"
#include "fuzz/AnimationBlobRecord.h"

namespace
{
void Exercise(const FuzzClipRecord& record)
{
    for (const CompressedAnimationCurve& compressed : record.compressedRotations)
        if (compressed.IsConsistent())
        {
            QuaternionCurve curve;
            compressed.DecompressTo(curve);
        }
    const ClipMuscleConstant* constant = record.muscleClip;
    String reason(kMemSerialization);
    if (!record.blobRead || constant == nullptr || !ValidateClipMuscleConstant(*constant, reason))
        return;
    (void)ComputeClipStats(constant, record.muscleClipSize, record.bindings);
    const Clip* clip = constant->m_Clip.Get();
    if (clip == nullptr)
        return;
    HeapBlobAllocator heap(kMemSerialization);
    ClipMemory* memory = CreateClipMemory(*clip, heap);
    ClipOutput* output = CreateClipOutput(*clip, heap);
    if (memory != nullptr && output != nullptr)
    {
        const float times[] = {0.0f, 0.5f, 1.0e9f, -1.0f, std::numeric_limits<float>::quiet_NaN(), 0.25f};
        for (float t : times)
        {
            float normalized = 0.0f, loops = 0.0f;
            EvaluateClip(*clip,
                         ComputeClipTime(t, constant->m_StartTime, constant->m_StopTime, constant->m_CycleOffset,
                                         constant->m_LoopTime, 1.0f, normalized, loops, t < 0.0f),
                         *memory, *output);
        }
    }
    DestroyClipOutput(output, heap);
    DestroyClipMemory(memory, heap);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzClipRecord record;
    if (!ReadFuzzAnimationRecord(data, size, record))
        return 0;
    Exercise(record);
    return 0;
}
