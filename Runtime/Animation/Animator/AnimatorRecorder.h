#pragma once

#include <cstdint>

#include "Runtime/AnimationData/BlobAllocator.h"
#include "Runtime/Foundation/Containers/DynamicArray.h"

struct AvatarMemory;
struct ControllerMemory;

// The frames an Animator records: per frame a one-block copy of its avatar
// memory and of its controller memory, with the frame's time counted from
// the first recorded frame. Unbounded, or a ring that overwrites its oldest
// frame.
class AnimatorRecorder
{
public:
    static constexpr int32_t kMaxRingFrames = 10000;

    struct RecordedFrame
    {
        AvatarMemory* avatarMemory = nullptr;
        ControllerMemory* controllerMemory = nullptr;
        float time = 0.0f;
    };

    explicit AnimatorRecorder(MemoryLabel label);
    ~AnimatorRecorder();
    AnimatorRecorder(const AnimatorRecorder&) = delete;
    AnimatorRecorder& operator=(const AnimatorRecorder&) = delete;

    // Discards every frame. Below 1 the recorder grows without bound;
    // otherwise it is a ring of at most kMaxRingFrames frames.
    void Start(int32_t frameCount);
    // Warns and stores nothing before the first Start.
    void RecordFrame(float deltaTime, const AvatarMemory* avatarMemory, const ControllerMemory* controllerMemory);

    struct SeekResult
    {
        float time = 0.0f;
        AvatarMemory* avatarMemory = nullptr;
        ControllerMemory* controllerMemory = nullptr;
    };
    // The frame just before the first one later than time becomes current;
    // its controller memory's state machines restart their graphs from it.
    SeekResult Seek(float time);

    // -1 while no frame is current.
    float GetCurrentTime() const { return TimeOf(m_Current); }
    float GetStartTime() const { return TimeOf(m_First); }
    float GetStopTime() const { return TimeOf(m_Last); }

    // Frees every copy and empties the array; capacity and indices stay.
    void Clear();

    int32_t GetCapacity() const { return m_Capacity; }
    int32_t GetFirst() const { return m_First; }
    int32_t GetLast() const { return m_Last; }
    int32_t GetCurrent() const { return m_Current; }
    const DynamicArray<RecordedFrame>& GetFrames() const { return m_Frames; }

private:
    float TimeOf(int32_t index) const;
    void FreeFrame(RecordedFrame& frame);

    HeapBlobAllocator m_Allocator;
    DynamicArray<RecordedFrame> m_Frames;
    int32_t m_Capacity = -1;
    int32_t m_First = -1;
    int32_t m_Last = -1;
    int32_t m_Current = -1;
};
