/*
 * Samples a clip at a given time into one flat array of floats: streamed curves first, then dense
 * curves, then constants. Streamed curves are cubic segments read forward from a word stream, with
 * the read position and current coefficients kept in ClipMemory between calls. Dense curves are
 * interpolated between evenly spaced frames, and constants are copied. A caller creates the memory
 * and output for a clip, evaluates as often as needed, then destroys both with the allocator that
 * made them. ValidateClip checks the stream's structure and the dense sample counts.
 */
#include "Runtime/AnimationData/Clip.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "Runtime/Foundation/Strings/StringUtility.h"

namespace
{
// A frame starts with its time and its key count. A key is a curve index and four coefficients, so
// a frame of 3 keys takes 2 + 3 * 5 = 17 words.
constexpr uint32_t kFrameHeaderWords = 2;
constexpr uint32_t kKeyWords = 5;

// Reinterprets the stored bits rather than converting the integer; memcpy does this without
// breaking the aliasing rules.
float WordAsFloat(uint32_t word)
{
    float value;
    std::memcpy(&value, &word, sizeof(value));
    return value;
}

// Null means either a count of 0 or a failure, so callers test the count first. T must be a type
// for which zero bytes are a valid value.
template <class T> T* AllocateZeroed(BlobAllocator& allocator, uint64_t count)
{
    if (count == 0)
        return nullptr;
    if (count > SIZE_MAX / sizeof(T))
        return nullptr;
    void* memory = allocator.Allocate(size_t(count) * sizeof(T), alignof(T));
    if (memory == nullptr)
        return nullptr;
    std::memset(memory, 0, size_t(count) * sizeof(T));
    return static_cast<T*>(memory);
}

// Moves the stream up to time; stops at the end of the data or at a frame
// that does not fit it.
void AdvanceStream(const StreamedClip& streamed, float time, ClipMemory& memory)
{
    const uint32_t* words = streamed.m_Data.Get();
    const uint64_t size = words != nullptr ? streamed.m_DataCount : 0;
    uint64_t position = memory.m_ReadPosition;
    while (position + kFrameHeaderWords <= size)
    {
        const float frameTime = WordAsFloat(words[position]);
        // Written as a negated >= so that a NaN on either side stops the stream too. With frames
        // at 0, 1 and 2, time 1.5 consumes the first two and leaves the position at the third.
        if (!(time >= frameTime))
            break;
        const uint64_t keys = words[position + 1];
        // Computed in 64 bits, because a large stored key count times five would wrap in 32 and
        // could pass the size test.
        const uint64_t next = position + kFrameHeaderWords + keys * kKeyWords;
        if (next > size)
            break;
        for (uint64_t k = 0; k < keys; ++k)
        {
            const uint32_t* key = words + position + kFrameHeaderWords + k * kKeyWords;
            // The index comes from the data and addresses the cache, so a key outside it is
            // skipped while the rest of the frame still applies.
            if (key[0] >= memory.m_StreamedCurveCount)
                continue;
            StreamedCacheEntry& entry = memory.m_StreamedCache[key[0]];
            entry.time = frameTime;
            for (int c = 0; c < 4; ++c)
                entry.coeff[c] = WordAsFloat(key[1 + c]);
        }
        position = next;
    }
    // The position does not pass the stream's word count, so it fits 32 bits.
    memory.m_ReadPosition = uint32_t(position);
}

// count must not exceed the number of cache entries. Repeating the last time skips the stream and
// reuses the cached coefficients.
void EvaluateStreamed(const Clip& clip, float time, ClipMemory& memory, float* out, uint32_t count)
{
    if (time != memory.m_CachedTime)
    {
        // The stream can only be read forward, so going back in time restarts at word 0 and
        // replays frames up to the new time. Backward seeks therefore cost more the later the
        // target.
        if (time < memory.m_CachedTime)
        {
            memory.m_CachedTime = -std::numeric_limits<float>::infinity();
            memory.m_ReadPosition = 0;
        }
        AdvanceStream(clip.m_StreamedClip, time, memory);
        memory.m_CachedTime = time;
    }
    // Groups of four in single precision; the rest in double, rounded once.
    const uint32_t grouped = count - count % 4;
    for (uint32_t i = 0; i < grouped; ++i)
    {
        const StreamedCacheEntry& e = memory.m_StreamedCache[i];
        const float d = time - e.time;
        // The cubic is in time since the key, highest power first, so the last coefficient is the
        // value at the key. Coefficients 0, 0, 2, 1 with a key at 1 give 2 * 0.5 + 1 = 2 at time
        // 1.5.
        out[i] = ((e.coeff[0] * d + e.coeff[1]) * d + e.coeff[2]) * d + e.coeff[3];
    }
    for (uint32_t i = grouped; i < count; ++i)
    {
        const StreamedCacheEntry& e = memory.m_StreamedCache[i];
        // The offset is rounded to float before the double arithmetic; only the polynomial gains
        // precision.
        const double d = static_cast<float>(double(time) - double(e.time));
        out[i] = static_cast<float>(((double(e.coeff[0]) * d + e.coeff[1]) * d + e.coeff[2]) * d + e.coeff[3]);
    }
}

void EvaluateDense(const DenseClip& dense, float time, float* out, uint32_t count)
{
    const float f = (time - dense.m_BeginTime) * dense.m_SampleRate;
    const float whole = std::trunc(f);
    const float u = f - whole;
    const int64_t last = int64_t(dense.m_FrameCount) - 1;
    // Converting a float outside the int64_t range is undefined, so the value is limited first,
    // which also leaves room for k + 1. A value that is not finite selects index 0.
    const int64_t k = std::isfinite(whole) ? int64_t(std::fmax(std::fmin(whole, 4.0e18f), -4.0e18f)) : 0;
    auto clampFrame = [&](int64_t i) { return i < 0 ? 0 : (i > last ? last : i); };
    const int64_t i0 = clampFrame(k);
    const int64_t i1 = clampFrame(k + 1);
    const float* samples = dense.m_SampleArray.Get();
    // Samples are stored frame by frame, so the stride is the full curve count even when fewer
    // curves are written.
    const float* r0 = samples + uint64_t(i0) * dense.m_CurveCount;
    const float* r1 = samples + uint64_t(i1) * dense.m_CurveCount;
    for (uint32_t j = 0; j < count; ++j)
        out[j] = r0[j] + (r1[j] - r0[j]) * u;
}

// At least one frame is required because EvaluateDense clamps to the last index, which would
// otherwise be -1.
bool DenseIsReadable(const DenseClip& dense)
{
    return dense.m_FrameCount >= 1 && dense.m_SampleArray.Get() != nullptr &&
           uint64_t(dense.m_SampleArrayCount) == uint64_t(dense.m_FrameCount) * dense.m_CurveCount;
}
} // namespace

// Adds in 64 bits, since the sum of the three counts can exceed 32.
uint64_t GetClipCurveCount(const Clip& clip)
{
    return uint64_t(clip.m_StreamedClip.curveCount) + clip.m_DenseClip.m_CurveCount + clip.m_ConstantClip.m_DataCount;
}

// usedCurveCount trims constants only. With 10 streamed, 5 dense and 20 constant curves, 18 keeps
// 3 constants, 12 keeps none, and 40 is capped at 20.
ClipMemory* CreateClipMemory(const Clip& clip, uint64_t usedCurveCount, BlobAllocator& allocator)
{
    void* record = allocator.Allocate(sizeof(ClipMemory), alignof(ClipMemory));
    if (record == nullptr)
        return nullptr;
    ClipMemory* memory = new (record) ClipMemory();
    memory->m_StreamedCurveCount = clip.m_StreamedClip.curveCount;
    // Minus infinity makes a first finite time count as a forward move, so the stream is read from
    // its start.
    memory->m_CachedTime = -std::numeric_limits<float>::infinity();
    const uint64_t sampled = uint64_t(clip.m_StreamedClip.curveCount) + clip.m_DenseClip.m_CurveCount;
    uint64_t constants = usedCurveCount > sampled ? usedCurveCount - sampled : 0;
    if (constants > clip.m_ConstantClip.m_DataCount)
        constants = clip.m_ConstantClip.m_DataCount;
    memory->m_ConstantCount = uint32_t(constants);
    if (memory->m_StreamedCurveCount != 0)
    {
        // Zeroed entries make a curve with no key read so far evaluate to 0 at a finite time.
        memory->m_StreamedCache = AllocateZeroed<StreamedCacheEntry>(allocator, memory->m_StreamedCurveCount);
        if (memory->m_StreamedCache == nullptr)
        {
            // Gives the record back, so a failed call leaves nothing for the caller to destroy.
            allocator.Deallocate(memory);
            return nullptr;
        }
    }
    return memory;
}

ClipMemory* CreateClipMemory(const Clip& clip, BlobAllocator& allocator)
{
    return CreateClipMemory(clip, GetClipCurveCount(clip), allocator);
}

void DestroyClipMemory(ClipMemory* memory, BlobAllocator& allocator)
{
    if (memory == nullptr)
        return;
    // The cache pointer is stored in the record, so the cache goes first.
    if (memory->m_StreamedCache != nullptr)
        allocator.Deallocate(memory->m_StreamedCache);
    allocator.Deallocate(memory);
}

ClipOutput* CreateClipOutput(const Clip& clip, BlobAllocator& allocator)
{
    const uint64_t count = GetClipCurveCount(clip);
    // Refused before allocating, because m_Count holds 32 bits and would be cut short.
    if (count > UINT32_MAX)
        return nullptr;
    void* record = allocator.Allocate(sizeof(ClipOutput), alignof(ClipOutput));
    if (record == nullptr)
        return nullptr;
    ClipOutput* output = new (record) ClipOutput();
    output->m_Count = uint32_t(count);
    if (count != 0)
    {
        // Starting from zeros gives slots that evaluation does not write a defined value.
        output->m_Values = AllocateZeroed<float>(allocator, count);
        if (output->m_Values == nullptr)
        {
            allocator.Deallocate(output);
            return nullptr;
        }
    }
    return output;
}

void DestroyClipOutput(ClipOutput* output, BlobAllocator& allocator)
{
    if (output == nullptr)
        return;
    if (output->m_Values != nullptr)
        allocator.Deallocate(output->m_Values);
    allocator.Deallocate(output);
}

void EvaluateClip(const Clip& clip, float time, ClipMemory& memory, ClipOutput& output)
{
    // room is the number of output slots left. A short output cuts off the later curves: 10
    // streamed and 5 dense curves with 18 slots leave 3 for constants.
    uint64_t room = output.m_Values != nullptr ? output.m_Count : 0;
    float* out = output.m_Values;
    const uint32_t streamed = memory.m_StreamedCache != nullptr ? memory.m_StreamedCurveCount : 0;
    if (streamed != 0)
    {
        const uint32_t count = uint32_t(room < streamed ? room : streamed);
        EvaluateStreamed(clip, time, memory, out, count);
        out += count;
        room -= count;
    }
    const DenseClip& dense = clip.m_DenseClip;
    if (dense.m_CurveCount != 0)
    {
        const uint32_t count = uint32_t(room < dense.m_CurveCount ? room : dense.m_CurveCount);
        if (DenseIsReadable(dense))
            EvaluateDense(dense, time, out, count);
        // Advances even when the dense data was not readable; its slots keep their old values and
        // the constants still land in their own places.
        out += count;
        room -= count;
    }
    const float* constants = clip.m_ConstantClip.m_Data.Get();
    uint64_t copy = memory.m_ConstantCount;
    if (copy > clip.m_ConstantClip.m_DataCount)
        copy = clip.m_ConstantClip.m_DataCount;
    if (copy > room)
        copy = room;
    if (copy != 0 && constants != nullptr)
        std::memcpy(out, constants, size_t(copy) * sizeof(float));
}

// Walks frames as AdvanceStream does, but rejects what playback tolerates: leftover words and
// curve indices out of range. reason is written only on failure, and an empty stream passes.
bool ValidateClip(const Clip& clip, String& reason)
{
    const StreamedClip& streamed = clip.m_StreamedClip;
    const uint32_t* words = streamed.m_Data.Get();
    const uint64_t size = words != nullptr ? streamed.m_DataCount : 0;
    uint64_t position = 0;
    while (position < size)
    {
        // A single trailing word ends up here: 18 words holding one frame of 3 keys fail at word
        // 17.
        if (position + kFrameHeaderWords > size)
        {
            reason = FormatString("a streamed frame at word %llu runs past the data", (unsigned long long)position);
            return false;
        }
        const uint64_t keys = words[position + 1];
        const uint64_t next = position + kFrameHeaderWords + keys * kKeyWords;
        if (next > size)
        {
            reason = FormatString("a streamed frame at word %llu runs past the data", (unsigned long long)position);
            return false;
        }
        for (uint64_t k = 0; k < keys; ++k)
        {
            const uint32_t index = words[position + kFrameHeaderWords + k * kKeyWords];
            if (index >= streamed.curveCount)
            {
                reason = FormatString("a streamed key has curve index %u of %u", index, streamed.curveCount);
                return false;
            }
        }
        position = next;
    }
    const DenseClip& dense = clip.m_DenseClip;
    // Negative frame counts are refused before the product below, where the unsigned cast would
    // turn them into huge values. Zero frames are accepted only without dense curves.
    if (dense.m_FrameCount < 0 || (dense.m_CurveCount != 0 && dense.m_FrameCount < 1))
    {
        reason = FormatString("the dense clip has %d frames for %u curves", dense.m_FrameCount, dense.m_CurveCount);
        return false;
    }
    // The count must match exactly: 30 frames of 4 curves need 120 samples.
    if (uint64_t(dense.m_SampleArrayCount) != uint64_t(dense.m_FrameCount) * dense.m_CurveCount)
    {
        reason = FormatString("the dense clip holds %u samples, not %d frames of %u curves", dense.m_SampleArrayCount,
                              dense.m_FrameCount, dense.m_CurveCount);
        return false;
    }
    return true;
}
