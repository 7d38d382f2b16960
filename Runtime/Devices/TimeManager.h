#pragma once

#include <cstdint>

#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Objects/GameManager.h"

class TypeRegistry;
class BinaryReadTransfer;
class BinaryWriteTransfer;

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

// Where the time manager reads the high-resolution clock (seconds) and how the
// frame-rate limiter sleeps. The process's clock and ThreadSleep by default;
// tests move a clock of their own by hand.
struct TimeManagerClock
{
    double (*getTime)(void* userData);
    void (*sleep)(double seconds, void* userData);
    void* userData;
};

// 1/dt when dt > 0.00001, else 1.
float InverseDeltaTime(float deltaTime);

// The project-wide manager of the engine's clocks (global manager slot 7):
// the frame clock that advances once per frame, the fixed-step clock the
// fixed-update phases follow, the unscaled clock, the time scale, the frame
// counters, the capture frame rate and the frame-rate limiter.
// What the frame-time step tells rendering once a frame: the renderer
// updater's stamp moves on in frames that some camera draws motion vectors,
// so previous world matrices are those of the previous such frame.
// Installed by the rendering area when it registers.
class FrameTimeStepInterface
{
public:
    virtual void OnFrameTimeStep() = 0;

protected:
    ~FrameTimeStepInterface() = default;
};

class NullFrameTimeStepInterface final : public FrameTimeStepInterface
{
public:
    void OnFrameTimeStep() override {}
};

Seam<FrameTimeStepInterface>& FrameTimeStepSeam();

class TimeManager : public GlobalGameManager
{
    SORVI_DECLARE_OBJECT_CLASS(TimeManager, GlobalGameManager)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    static constexpr float kStartupDeltaTime = 0.02f;
    static constexpr double kMinimumFrameStep = 0.00001;
    // Byte size of the synchronisation block.
    static constexpr size_t kSyncStateSize = 3 + 4 * 4 + 5 * 8 + 2 + 3 * 4 + 8 + 3 * 32;

    TimeManager(MemoryLabel label, ObjectCreationMode mode);

    void OnCreatedOrLoaded(AwakeMode awakeMode) override;
    void CheckConsistency() override;
    void Reset() override;

    // The clock and sleeper to use from now on (the reset anchors stay).
    void SetClock(const TimeManagerClock& clock) { m_Clock = clock; }

    // Once per frame, after LimitFrameRate.
    void Update();
    // The condition of the fixed-update loop: true while the fixed clock may
    // take another step towards the frame clock.
    bool FixedTimeStep();
    // Ends the fixed-update loop early, as its last FixedTimeStep would: the
    // steps still owed are dropped, the fixed clock moving to within one step
    // of the frame clock, so the lag does not carry into the next frame.
    void EndFixedTimeSteps();
    // Blocks until 1/target - 0.0001 s have passed since the last release; a
    // target of 0 or below only restarts the cadence. The flag is not used.
    void LimitFrameRate(float targetFrameRate, bool fromVSync);
    void ResetTime(bool playing);
    // The next frame does not advance, the one after it by the start-up step.
    void NotifySceneLoaded();
    // The first frame after pausing or resuming advances by the start-up step.
    void SetPause(bool paused);

    // Logs and keeps the scale outside 0..100.
    void SetTimeScale(float scale);
    // Clamped to 0.0001..10; raises the maximum step to it.
    void SetFixedDeltaTime(float step);
    // Held between the fixed step and 10.
    void SetMaximumDeltaTime(float step);
    void SetMaximumParticleDeltaTime(float step);
    void SetCaptureFramerate(int32_t rate) { captureFramerate = rate; }

    // The quantities scripts read.
    float GetTime() const { return static_cast<float>(activeClock.curFrameTime); }
    double GetCurTime() const { return activeClock.curFrameTime; }
    double GetTimeSinceLevelLoad() const { return activeClock.curFrameTime + levelLoadOffset; }
    float GetDeltaTime() const { return activeClock.deltaTime; }
    float GetInvDeltaTime() const { return activeClock.invDeltaTime; }
    float GetSmoothDeltaTime() const { return activeClock.smoothDeltaTime; }
    double GetFixedTime() const { return fixedClock.curFrameTime; }
    float GetFixedDeltaTime() const { return fixedClock.deltaTime; }
    // The frame clock's time, also inside the fixed-update phases.
    double GetFrameTime() const { return dynamicClock.curFrameTime; }
    double GetUnscaledTime() const { return unscaledTime; }
    double GetUnscaledDeltaTime() const { return unscaledDeltaTime; }
    float GetMaximumDeltaTime() const { return maximumDeltaTime; }
    float GetMaximumParticleDeltaTime() const { return maximumParticleDeltaTime; }
    float GetTimeScale() const { return m_TimeScale; }
    int32_t GetFrameCount() const { return frameCount; }
    int32_t GetRenderedFrameCount() const { return renderedFrameCount; }
    int32_t GetCaptureFramerate() const { return captureFramerate; }
    double GetZeroTime() const { return zeroTime; }
    double GetRealtimeSinceStartup() const { return Now() - startupRealtime; }
    bool IsInFixedTimeStep() const { return inFixedTimeStep; }
    const ClockState& GetFixedClock() const { return fixedClock; }

    // The raw state block of the cluster synchronisation, native byte order.
    void WriteSyncState(BinaryWriteTransfer& writer);
    void ReadSyncState(BinaryReadTransfer& reader);

    static void RegisterClass(TypeRegistry& registry);

private:
    double Now() const { return m_Clock.getTime(m_Clock.userData); }
    double FixedStep() const { return fixedClock.deltaTime; }
    // The frame time Update moves to, or false when the frame changes no clock.
    bool ChooseFrameTime(double gameTime, double& newTime);
    template <class Stream> void TransferSyncState(Stream& stream);

    ClockState fixedClock;
    ClockState dynamicClock;
    ClockState activeClock;
    bool skipNextUpdate = false;
    bool firstFrameAfterReset = false;
    bool firstFixedFrame = false;
    int32_t frameCount = 0;
    int32_t renderedFrameCount = 0;
    int32_t reserved = 0;
    int32_t captureFramerate = 0;
    double zeroTime = 0.0;
    double startupRealtime = 0.0;
    double levelLoadOffset = 0.0;
    double unscaledTime = 0.0;
    double unscaledDeltaTime = 0.0;
    bool timeHeld = false;
    bool inFixedTimeStep = false;
    float m_TimeScale = 0.0f;
    float maximumDeltaTime = 0.0f;
    float maximumParticleDeltaTime = 0.0f;
    double lastFrameRealtime = 0.0;
    TimeManagerClock m_Clock;
};

// The manager in global manager slot 7, or null.
TimeManager* GetTimeManager();
// Installs the time manager's clocks as the delayed calls' clock.
void InstallDelayedCallClock();
