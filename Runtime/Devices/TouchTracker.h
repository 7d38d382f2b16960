#pragma once

#include <cstdint>

#include "Runtime/Foundation/Registry/Seam.h"

enum TouchPhase
{
    kTouchBegan = 0,
    kTouchMoved = 1,
    kTouchStationary = 2,
    kTouchEnded = 3,
    kTouchCanceled = 4,
};

// The touch record handed to scripts.
struct Touch
{
    int32_t touchId;
    float position[2];
    float startPosition[2];
    // Accumulated in the current frame.
    float movement[2];
    float elapsed;
    int32_t tapCount;
    int32_t phase;
    int32_t kind;
    float pressure;
    float pressureMax;
    float further[4];
};
static_assert(sizeof(Touch) == 68);

// Turns the operating system's touch reports into the per-frame touch list
// scripts see: at most 32 touches with small ids reused from the lowest free
// one, a phase per frame, movement and time per frame, and tap counts for
// quick repeated taps at one place.
class TouchTracker
{
public:
    static constexpr int kSlotCount = 32;
    // A re-tap continues a tap within this time (microseconds) ...
    static constexpr int64_t kTapTimeUs = 399999;
    // ... and ended touches go after this long without reports.
    static constexpr int64_t kExpireTimeUs = 400000;

    TouchTracker(float dpi, bool singleTouchOnly);

    // A report of the device layer; the timestamp is in ticks of the given frequency.
    void ProcessTouchEvent(int32_t osTouchId, float x, float y, int32_t phase, uint64_t ticks, uint64_t ticksPerSecond);
    // A report with its time in microseconds.
    void AddTouchEvent(int32_t osTouchId, float x, float y, int32_t phase, uint64_t timestampUs);
    void NextFrame();
    // After the reports of a frame: of a touch that began and ended in this
    // frame and a re-tap of it in the same frame only the later is reported.
    void ResolveSameFrameTaps();

    int CountTouchesThisFrame() const;
    int CountActiveTouches() const;
    // The index-th touch in use and updated this frame.
    bool GetTouch(int index, Touch& out) const;

    bool IsMultiTouchEnabled() const { return !m_SingleTouchOnly && m_MultiTouchEnabled; }
    void SetMultiTouchEnabled(bool enabled);

    // Frees the slot and its id; a free slot is logged and left alone.
    void ExpireSlot(int slot);

    // Mouse buttons 0 to 2 from the number of active touches (when the input
    // manager simulates the mouse with touches), the mouse position from the
    // mean position of this frame's touches, then the GUI's mouse events.
    void SimulateMouseFromTouches(int display);

    float GetTapRadius() const { return m_TapRadius; }
    int GetFrame() const { return m_Frame; }

private:
    struct Slot
    {
        Touch touch;
        uint64_t timestampUs;
        int32_t osTouchId;
        int32_t lastFrame;
        int32_t beganFrame;
        int32_t pendingPhase;
    };

    static void Free(Slot& slot);
    static bool IsEnded(const Slot& slot);
    bool InUse(const Slot& slot) const { return slot.touch.touchId != -1; }
    bool ContinuesTap(const Slot& slot, uint64_t timestampUs, float x, float y) const;
    void MoveToLowestFreeId(Slot& slot);
    void ExpireStaleTouches(uint64_t timestampUs);
    Slot* TakeFreeSlot();
    bool HasSlotFor(int32_t osTouchId) const;
    void Begin(Slot& slot, int32_t osTouchId, float x, float y, uint64_t timestampUs, int tapBase);
    void Continue(Slot& slot, float x, float y, int32_t phase, uint64_t timestampUs);

    Slot m_Slots[kSlotCount];
    uint32_t m_IdMask = 0;
    int32_t m_Frame = 1;
    float m_Dpi;
    float m_TapRadius;
    float m_TapRadiusSquared;
    bool m_MultiTouchEnabled = true;
    bool m_SingleTouchOnly;
    // The mouse simulation's state between calls.
    int m_PreviousActiveCount = 0;
    float m_PreviousMousePosition[2] = {};
};

// The touches of the device layer's tracker, which the GUI's click counts
// read. The desktop player has no touch device and keeps the null answer (no
// touches); tests install theirs with ScopedSeamInstall.
class ActiveTouchesInterface
{
public:
    virtual ~ActiveTouchesInterface() = default;
    virtual int CountActiveTouches() const = 0;
    virtual bool GetTouch(int index, Touch& out) const = 0;
};

class NullActiveTouchesInterface final : public ActiveTouchesInterface
{
public:
    int CountActiveTouches() const override { return 0; }
    bool GetTouch(int, Touch&) const override { return false; }
};

Seam<ActiveTouchesInterface>& ActiveTouchesSeam();
