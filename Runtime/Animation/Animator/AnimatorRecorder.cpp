/*
 * Keeps a history of an Animator's state by copying its two memory blobs for each recorded frame,
 * and makes an earlier frame current on request. Start chooses the storage and has to run before
 * RecordFrame; m_First and m_Last then bound the recorded span, while m_Current is the frame the
 * next time is counted from. The recorder owns the copies: Seek hands out pointers into them,
 * which hold only until that frame is overwritten or cleared.
 */
#include "Runtime/Animation/Animator/AnimatorRecorder.h"

#include "Runtime/AnimationEvaluation/AvatarMemory.h"
#include "Runtime/AnimationEvaluation/ControllerMemory.h"
#include "Runtime/Foundation/Logging/LogAssert.h"

AnimatorRecorder::AnimatorRecorder(MemoryLabel label) : m_Allocator(label), m_Frames(label) {}

AnimatorRecorder::~AnimatorRecorder()
{
    Clear();
}

void AnimatorRecorder::FreeFrame(RecordedFrame& frame)
{
    if (frame.avatarMemory != nullptr)
        m_Allocator.Deallocate(frame.avatarMemory);
    if (frame.controllerMemory != nullptr)
        m_Allocator.Deallocate(frame.controllerMemory);
    // Nulls the pointers, so a slot that is freed twice deallocates its copies once.
    frame = RecordedFrame{};
}

void AnimatorRecorder::Clear()
{
    for (RecordedFrame& frame : m_Frames)
        FreeFrame(frame);
    m_Frames.Clear();
}

void AnimatorRecorder::Start(int32_t frameCount)
{
    Clear();
    if (frameCount < 1)
        m_Capacity = 0;
    else
    {
        if (frameCount > kMaxRingFrames)
        {
            WarningString("Could not allocate requested frameCount for Animator Recording. 10000 frames where "
                          "allocated.");
            frameCount = kMaxRingFrames;
        }
        m_Frames.Resize(size_t(frameCount));
        m_Capacity = int32_t(m_Frames.Size());
    }
    // -1 in m_First marks that nothing is recorded yet; RecordFrame then gives the first frame
    // time 0.
    m_First = m_Last = m_Current = -1;
}

float AnimatorRecorder::TimeOf(int32_t index) const
{
    if (index < 0 || size_t(index) >= m_Frames.Size())
        return -1.0f;
    return m_Frames[size_t(index)].time;
}

void AnimatorRecorder::RecordFrame(float deltaTime, const AvatarMemory* avatarMemory,
                                   const ControllerMemory* controllerMemory)
{
    if (m_Capacity < 0)
    {
        WarningString("Could not record Animator. Frame allocation has failed.");
        return;
    }
    RecordedFrame frame;
    // Reads the current frame's time, so it has to come before m_Current moves on below.
    frame.time = m_First == -1 ? 0.0f : GetCurrentTime() + deltaTime;
    size_t size = 0;
    // The copies read the records without changing them.
    if (avatarMemory != nullptr)
        frame.avatarMemory = CopyBlob(*const_cast<AvatarMemory*>(avatarMemory), m_Allocator, size);
    if (controllerMemory != nullptr)
        frame.controllerMemory = CopyBlob(*const_cast<ControllerMemory*>(controllerMemory), m_Allocator, size);

    int32_t index = m_Current + 1;
    if (m_Capacity > 0)
        index %= m_Capacity;
    // The oldest frame is dropped when the ring comes round to it: with capacity 3, first 0 and
    // current 2, index is 3 % 3 = 0, so first becomes 1.
    if (m_First == -1 || index == m_First)
        m_First = m_Capacity > 0 ? (m_First + 1) % m_Capacity : m_First + 1;
    m_Current = m_Last = index;

    if (m_Capacity == 0)
        m_Frames.PushBack(frame);
    else
    {
        FreeFrame(m_Frames[size_t(index)]);
        m_Frames[size_t(index)] = frame;
    }
}

AnimatorRecorder::SeekResult AnimatorRecorder::Seek(float time)
{
    SeekResult result;
    if (m_First == -1 || m_Frames.Empty())
        return result;
    const int32_t count = int32_t(m_Frames.Size());
    int32_t chosen = m_Last;
    int32_t previous = m_First;
    for (int32_t index = m_First;;)
    {
        // With times 0, 0.1 and 0.2, a seek to 0.15 stops at the third frame and picks the second.
        // A time before the first frame picks the first, one past the end the last.
        if (m_Frames[size_t(index)].time > time)
        {
            chosen = previous;
            break;
        }
        if (index == m_Last)
            break;
        previous = index;
        index = (index + 1) % count;
    }
    m_Current = chosen;
    RecordedFrame& frame = m_Frames[size_t(chosen)];
    if (ControllerMemory* memory = frame.controllerMemory)
        for (uint32_t i = 0; i < memory->m_StateMachineCount; ++i)
            if (StateMachineMemory* machine = memory->m_StateMachineMemory[i].Get())
                machine->m_ResetPlayableGraph = true;
    result.time = frame.time;
    result.avatarMemory = frame.avatarMemory;
    result.controllerMemory = frame.controllerMemory;
    return result;
}
