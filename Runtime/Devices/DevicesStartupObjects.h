#pragma once

#include <cstdint>

// Device-side singletons built by their deferred start-up rows (label Input);
// null before the first create pass and after the destroy pass.

// The time and input module's state record: 40 bytes, the first field -2.0
// (no input event seen yet), the others zero.
// STAND-IN: TimeInputState: no input events are timed; only the initial values
struct TimeInputState
{
    double lastEventTime = -2.0;
    double values[4] = {};
};
static_assert(sizeof(TimeInputState) == 40);
TimeInputState* GetTimeInputState();

// The input layer's raw-input and touch state: a touch table and an event for
// an input reader to signal. The event is an eventfd; destroying the state
// closes it.
// STAND-IN: RawInputTouchState: no raw-input or touch reader fills the table or signals the event
struct RawInputTouchState
{
    static constexpr int kTouchSlotCount = 32;
    struct TouchSlot
    {
        int32_t id;
        int32_t phase;
        float x;
        float y;
        int32_t age;
    };

    RawInputTouchState();
    ~RawInputTouchState();
    RawInputTouchState(const RawInputTouchState&) = delete;
    RawInputTouchState& operator=(const RawInputTouchState&) = delete;

    TouchSlot touches[kTouchSlotCount] = {};
    // -1 when the event could not be made.
    int eventHandle = -1;
};
RawInputTouchState* GetRawInputTouchState();
