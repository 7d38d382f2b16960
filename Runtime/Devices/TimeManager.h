#pragma once

#include <cstdint>

#include "Runtime/Objects/GameManager.h"

class TypeRegistry;

// One clock of the time manager: its time at the current and the previous
// step and the step length.
struct ClockState
{
    double curFrameTime = 0.0;
    double lastFrameTime = 0.0;
    float deltaTime = 0.0f;
    float smoothDeltaTime = 0.0f;
    float smoothingWeight = 0.0f;
    float invDeltaTime = 0.0f;
};

// The project-wide manager of the engine's clocks (global manager slot 7).
// This is the settable core of it: the frame clock, the fixed-step clock, the
// active clock that every query of the current time reads, and the frame
// count. The clocks are moved by whoever drives frames.
// STAND-IN: TimeManager: no frame pacing, time scale, smoothing or fixed-step loop; only settable clocks, frame count
class TimeManager : public GlobalGameManager
{
    SORVI_DECLARE_OBJECT_CLASS(TimeManager, GlobalGameManager)

    TimeManager(MemoryLabel label, ObjectCreationMode mode);

    // The time the fixed-step clock has reached.
    double GetFixedTime() const { return fixedClock.curFrameTime; }
    // The frame clock's time.
    double GetFrameTime() const { return dynamicClock.curFrameTime; }
    // The fixed-step time while the fixed-step phases run, the frame time otherwise.
    double GetCurTime() const { return activeClock.curFrameTime; }
    int32_t GetFrameCount() const { return frameCount; }
    bool IsInFixedTimeStep() const { return inFixedTimeStep; }

    // Moves the frame clock to the time (the step is the difference).
    void SetFrameTime(double time);
    // Moves the fixed-step clock to the time.
    void SetFixedTime(double time);
    void SetFrameCount(int32_t count) { frameCount = count; }
    // Enters or leaves the fixed-step phases: the active clock follows.
    void SetInFixedTimeStep(bool inside);

    static void RegisterClass(TypeRegistry& registry);

private:
    static void Advance(ClockState& clock, double time);

    ClockState fixedClock;
    ClockState dynamicClock;
    ClockState activeClock;
    int32_t frameCount = 0;
    bool inFixedTimeStep = false;
};

// The manager in global manager slot 7, or null.
TimeManager* GetTimeManager();
