/*
 * Turns a platform's raw touch events into per-frame touch states held in a fixed array of slots,
 * and derives tap counts and a simulated mouse from them. Events enter through ProcessTouchEvent,
 * and AddTouchEvent picks a slot that Begin or Continue then updates. NextFrame advances the frame
 * number and applies phases that had to wait. Queries compare a slot's last frame with the current
 * one, so an ended touch drops out of them while its slot lingers for a following tap. A bit mask
 * of used touch ids is shared by the methods that take, renumber and expire slots.
 */
#include "Runtime/Devices/TouchTracker.h"

#include <cmath>

#include "Runtime/Devices/GUIEventQueue.h"
#include "Runtime/Devices/InputManager.h"
#include "Runtime/Foundation/Logging/LogAssert.h"

namespace
{

// 0.4 cm in pixels.
constexpr float kTapRadiusCentimetres = 0.4f;
constexpr float kInchesPerCentimetre = 0.39370098f;
// Compared squared, so a move from (10, 10) to (10.5, 10) gives 0.25 and just counts.
constexpr float kMoveThreshold = 0.5f;

bool IsEndPhase(int32_t phase)
{
    return phase == kTouchEnded || phase == kTouchCanceled;
}

float SquaredDistance(const float* a, float x, float y)
{
    const float dx = x - a[0];
    const float dy = y - a[1];
    return dx * dx + dy * dy;
}
} // namespace

SORVI_DEFINE_SEAM(ActiveTouchesSeam, ActiveTouchesInterface, NullActiveTouchesInterface, Devices, NullInPlayer)

// Each tracker keeps the radius of its own density.
TouchTracker::TouchTracker(float dpi, bool singleTouchOnly)
    : m_Dpi(dpi), m_TapRadius(dpi * kTapRadiusCentimetres * kInchesPerCentimetre),
      m_TapRadiusSquared(m_TapRadius * m_TapRadius), m_SingleTouchOnly(singleTouchOnly)
{
    for (Slot& slot : m_Slots)
        Free(slot);
}

void TouchTracker::Free(Slot& slot)
{
    slot = Slot{};
    slot.touch.touchId = -1;
    slot.touch.phase = kTouchCanceled;
    slot.touch.pressure = slot.touch.pressureMax = 1.0f;
    slot.osTouchId = -1;
}

// A touch that began and ended in one frame still shows the began phase, so the pending phase has
// to be checked too.
bool TouchTracker::IsEnded(const Slot& slot)
{
    return IsEndPhase(slot.touch.phase) || IsEndPhase(slot.pendingPhase);
}

// The unsigned difference is read as signed, so an event stamped slightly earlier than the slot
// gives a small negative time and still passes. The distance test is strict: at a density of 0 the
// radius is 0 and no tap continues.
bool TouchTracker::ContinuesTap(const Slot& slot, uint64_t timestampUs, float x, float y) const
{
    const int64_t since = static_cast<int64_t>(timestampUs - slot.timestampUs);
    return since <= kTapTimeUs && SquaredDistance(slot.touch.position, x, y) < m_TapRadiusSquared;
}

// The slot must already own an id, whose bit is set in the mask. With ids 0 and 2 taken, the slot
// holding 2 moves to 1 and the mask goes from 101 to 011 in binary; the slot holding 0 stays.
void TouchTracker::MoveToLowestFreeId(Slot& slot)
{
    int lowest = 0;
    while (lowest < kSlotCount && (m_IdMask & (1u << lowest)) != 0)
        ++lowest;
    if (lowest == kSlotCount || slot.touch.touchId < lowest)
        return;
    m_IdMask |= 1u << lowest;
    m_IdMask &= ~(1u << slot.touch.touchId);
    slot.touch.touchId = lowest;
}

void TouchTracker::ExpireSlot(int index)
{
    if (index < 0 || index >= kSlotCount)
        return;
    Slot& slot = m_Slots[index];
    if (!InUse(slot))
    {
        ErrorString("Trying to expire empty touch slot!");
        return;
    }
    // The bit is cleared before Free, which overwrites the id with -1 and would leave nothing
    // valid to shift by.
    m_IdMask &= ~(1u << slot.touch.touchId);
    Free(slot);
}

// Ended touches are kept for a while so that AddTouchEvent can still find them and raise the tap
// count. A touch updated in the current frame stays whatever its age, since it is still to be
// reported.
void TouchTracker::ExpireStaleTouches(uint64_t timestampUs)
{
    for (int i = 0; i < kSlotCount; ++i)
    {
        const Slot& slot = m_Slots[i];
        if (InUse(slot) && slot.lastFrame < m_Frame && IsEndPhase(slot.touch.phase) &&
            static_cast<int64_t>(timestampUs - slot.timestampUs) > kExpireTimeUs)
            ExpireSlot(i);
    }
}

// The id and the slot's place in the array are independent: the lowest free id may land in any
// free slot. The id is reserved on return, so the caller has to go on to Begin.
TouchTracker::Slot* TouchTracker::TakeFreeSlot()
{
    int id = 0;
    while (id < kSlotCount && (m_IdMask & (1u << id)) != 0)
        ++id;
    if (id == kSlotCount)
        return nullptr;
    for (Slot& slot : m_Slots)
    {
        if (InUse(slot))
            continue;
        m_IdMask |= 1u << id;
        slot.touch.touchId = id;
        return &slot;
    }
    return nullptr;
}

bool TouchTracker::HasSlotFor(int32_t osTouchId) const
{
    for (const Slot& slot : m_Slots)
        if (InUse(slot) && slot.osTouchId == osTouchId)
            return true;
    return false;
}

void TouchTracker::ProcessTouchEvent(int32_t osTouchId, float x, float y, int32_t phase, uint64_t ticks,
                                     uint64_t ticksPerSecond)
{
    // A second finger is not tracked while multi-touch is off.
    if (!IsMultiTouchEnabled() && CountTouchesThisFrame() > 0 && !HasSlotFor(osTouchId))
        return;
    uint64_t timestampUs = 0;
    // Whole-number scaling to microseconds: at 10000000 ticks per second ticks are divided by 10,
    // at 1000 they are multiplied by 1000. A frequency of 0 leaves the time at 0.
    if (ticksPerSecond > 1000000)
        timestampUs = ticks / (ticksPerSecond / 1000000);
    else if (ticksPerSecond != 0)
        timestampUs = ticks * (1000000 / ticksPerSecond);
    AddTouchEvent(osTouchId, x, y, phase, timestampUs);
}

void TouchTracker::Begin(Slot& slot, int32_t osTouchId, float x, float y, uint64_t timestampUs, int tapBase)
{
    Touch& touch = slot.touch;
    // Without a known density the tap radius is meaningless, so each touch counts as a first tap.
    touch.tapCount = m_Dpi == 0.0f ? 1 : tapBase + 1;
    slot.osTouchId = osTouchId;
    touch.position[0] = touch.startPosition[0] = x;
    touch.position[1] = touch.startPosition[1] = y;
    // A reused slot starts afresh.
    touch.movement[0] = touch.movement[1] = 0.0f;
    touch.elapsed = 0.0f;
    touch.kind = 0;
    touch.pressure = touch.pressureMax = 1.0f;
    for (float& value : touch.further)
        value = 0.0f;
    touch.phase = kTouchBegan;
    slot.pendingPhase = 0;
    slot.beganFrame = slot.lastFrame = m_Frame;
    slot.timestampUs = timestampUs;
    MoveToLowestFreeId(slot);
}

void TouchTracker::Continue(Slot& slot, float x, float y, int32_t phase, uint64_t timestampUs)
{
    Touch& touch = slot.touch;
    if (IsEndPhase(phase))
    {
        // A touch that began in this frame is still reported as began.
        if (slot.beganFrame == m_Frame)
            slot.pendingPhase = phase;
        else
            touch.phase = phase;
        // A cancel spreads to the other live touches, but as a pending phase, so they show it from
        // the next frame on.
        if (phase == kTouchCanceled)
            for (Slot& other : m_Slots)
                if (&other != &slot && InUse(other) && !IsEnded(other))
                    other.pendingPhase = kTouchCanceled;
    }
    else if (phase == kTouchMoved && touch.phase == kTouchStationary &&
             SquaredDistance(touch.position, x, y) >= kMoveThreshold * kMoveThreshold)
    {
        touch.phase = kTouchMoved;
    }
    // A previous position at the origin adds no movement, so the jump from there to the first real
    // position is not counted.
    if (std::sqrt(touch.position[0] * touch.position[0] + touch.position[1] * touch.position[1]) > 0.00001f)
    {
        touch.movement[0] += x - touch.position[0];
        touch.movement[1] += y - touch.position[1];
    }
    touch.position[0] = x;
    touch.position[1] = y;
    // A stored time of 0 means no earlier reading, from which a huge elapsed time would otherwise
    // result.
    if (slot.timestampUs != 0)
        touch.elapsed +=
            static_cast<float>(static_cast<double>(static_cast<int64_t>(timestampUs - slot.timestampUs)) / 1000000.0);
    slot.timestampUs = timestampUs;
    slot.lastFrame = m_Frame;
}

void TouchTracker::AddTouchEvent(int32_t osTouchId, float x, float y, int32_t phase, uint64_t timestampUs)
{
    ExpireStaleTouches(timestampUs);
    Slot* chosen = nullptr;
    int tapBase = 0;
    for (int i = 0; i < kSlotCount; ++i)
    {
        Slot& slot = m_Slots[i];
        if (!InUse(slot) || slot.osTouchId != osTouchId)
            continue;
        if (phase == kTouchBegan)
        {
            // A new contact never takes over a live slot, even with the same system id.
            if (!IsEnded(slot))
                continue;
            // A slot that ended in an earlier frame is reused. One updated in this frame is left
            // alone so its touch is still reported, yet it can pass on its tap count: a first tap
            // with count 1 makes the new touch count 2.
            if (slot.lastFrame < m_Frame)
                chosen = &slot;
            if (ContinuesTap(slot, timestampUs, x, y))
                tapBase = slot.touch.tapCount;
        }
        else if (!IsEnded(slot))
        {
            // Only the last live slot of a contact survives.
            if (chosen != nullptr)
                ExpireSlot(static_cast<int>(chosen - m_Slots));
            chosen = &slot;
        }
    }
    if (chosen == nullptr)
    {
        // Moves and ends of an unknown contact are dropped, as is a new touch when the slots are
        // full.
        if (phase != kTouchBegan || (chosen = TakeFreeSlot()) == nullptr)
            return;
    }
    if (phase == kTouchBegan)
        Begin(*chosen, osTouchId, x, y, timestampUs, tapBase);
    else
        Continue(*chosen, x, y, phase, timestampUs);
}

void TouchTracker::NextFrame()
{
    ++m_Frame;
    for (Slot& slot : m_Slots)
    {
        // Ended touches keep their old last frame, which removes them from this frame's counts and
        // starts their wait for expiry.
        if (!InUse(slot) || IsEndPhase(slot.touch.phase))
            continue;
        slot.touch.movement[0] = slot.touch.movement[1] = 0.0f;
        slot.touch.elapsed = 0.0f;
        slot.lastFrame = m_Frame;
        // A touch that began and ended within frame 5 is reported as began in frame 5 and as ended
        // in frame 6.
        slot.touch.phase = slot.pendingPhase != 0 ? slot.pendingPhase : kTouchStationary;
        slot.pendingPhase = 0;
    }
}

// Merges quick taps of one finger that fell within a single frame, leaving the later one with the
// higher tap count. It has to run before NextFrame, because it matches slots that began in the
// current frame.
void TouchTracker::ResolveSameFrameTaps()
{
    auto thisFrameOnly = [this](const Slot& slot)
    { return InUse(slot) && slot.beganFrame == m_Frame && slot.lastFrame == m_Frame; };
    for (int a = 0; a < kSlotCount; ++a)
    {
        Slot& first = m_Slots[a];
        if (!thisFrameOnly(first) || !IsEndPhase(first.pendingPhase) || IsEndPhase(first.touch.phase))
            continue;
        Slot* later = nullptr;
        for (Slot& other : m_Slots)
            if (&other != &first && thisFrameOnly(other) && other.osTouchId == first.osTouchId &&
                other.touch.tapCount > first.touch.tapCount && !IsEndPhase(other.touch.phase) &&
                ContinuesTap(first, other.timestampUs, other.touch.position[0], other.touch.position[1]))
                later = &other;
        if (later == nullptr)
        {
            MoveToLowestFreeId(first);
            continue;
        }
        first.pendingPhase = 0;
        // Expiring the first tap releases its id, so the later tap can take it: with ids 0 and 1,
        // the survivor becomes 0.
        ExpireSlot(a);
        MoveToLowestFreeId(*later);
    }
}

int TouchTracker::CountTouchesThisFrame() const
{
    int count = 0;
    for (const Slot& slot : m_Slots)
        count += InUse(slot) && slot.lastFrame == m_Frame ? 1 : 0;
    return count;
}

int TouchTracker::CountActiveTouches() const
{
    int count = 0;
    for (const Slot& slot : m_Slots)
        count += InUse(slot) && !IsEndPhase(slot.touch.phase) ? 1 : 0;
    return count;
}

// The index counts this frame's touches in slot order and is not a touch id; valid values run from
// 0 to CountTouchesThisFrame() - 1. The output is untouched on failure.
bool TouchTracker::GetTouch(int index, Touch& out) const
{
    int seen = 0;
    for (const Slot& slot : m_Slots)
    {
        if (!InUse(slot) || slot.lastFrame != m_Frame)
            continue;
        if (seen++ == index)
        {
            out = slot.touch;
            return true;
        }
    }
    return false;
}

void TouchTracker::SetMultiTouchEnabled(bool enabled)
{
    if (!m_SingleTouchOnly)
        m_MultiTouchEnabled = enabled;
}

void TouchTracker::SimulateMouseFromTouches(int display)
{
    InputManager* input = GetInputManager();
    const int active = CountActiveTouches();
    bool pressed[3];
    for (int n = 0; n < 3; ++n)
    {
        // The number of active touches picks the buttons: two fingers hold buttons 0 and 1.
        pressed[n] = n < active;
        if (input == nullptr || !input->simulateMouseWithTouches)
            continue;
        const int code = kMouseButton0KeyCode + n;
        const bool held = input->GetKey(code);
        // Releases cover just the buttons the previous call counted as touched, so a button held
        // on a real mouse is not let go when no finger was down. Going from two touches to one
        // releases button 1.
        if (pressed[n] && !held)
            input->SetKeyState(code, true);
        else if (!pressed[n] && n < m_PreviousActiveCount)
            input->SetKeyState(code, false);
    }
    m_PreviousActiveCount = active;

    const int updated = CountTouchesThisFrame();
    if (input != nullptr && updated > 0)
    {
        float sum[2] = {0.0f, 0.0f};
        for (const Slot& slot : m_Slots)
        {
            if (!InUse(slot) || slot.lastFrame != m_Frame || slot.touch.kind == 1)
                continue;
            sum[0] += slot.touch.position[0];
            sum[1] += slot.touch.position[1];
        }
        for (int axis = 0; axis < 2; ++axis)
        {
            const float mean = sum[axis] / static_cast<float>(updated);
            input->mousePosition[axis] = mean;
            input->mouseDelta[axis] = mean - m_PreviousMousePosition[axis];
            m_PreviousMousePosition[axis] = mean;
        }
        input->mouseDelta[2] = input->mouseDelta[3] = 0.0f;
    }
    QueueMouseMoveEvents(display, pressed[0], pressed[1]);
}
