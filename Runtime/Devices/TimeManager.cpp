#include "Runtime/Devices/TimeManager.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Devices/SyncStateStream.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Threads/CurrentThread.h"
#include "Runtime/Foundation/CommandLine/CommandLine.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Shell/Loop/TimeSource.h"

namespace
{
constexpr float kMinimumFixedStep = 0.0001f;
constexpr float kMaximumFixedStep = 10.0f;
constexpr float kMaximumTimeScale = 100.0f;
constexpr float kDefaultMaximumDeltaTime = 1.0f / 3.0f;
// The largest maximum step: the largest fixed step, so that the maximum step
// can always be raised to the fixed step.
constexpr float kLargestMaximumDeltaTime = kMaximumFixedStep;
constexpr float kDefaultMaximumParticleDeltaTime = 0.03f;
// Clock readings the limiter's spin takes before it checks that the clock moves.
constexpr int kSpinReadsPerCheck = 1000;

// The fixed step within its range; a step that is not a number is the smallest.
float ClampFixedStep(float step)
{
    return step >= kMinimumFixedStep ? std::min(step, kMaximumFixedStep) : kMinimumFixedStep;
}

// Whether a step a script sets is a finite number; another is refused with an
// error and the old value kept (NaN would otherwise pass every clamp).
bool IsFiniteStep(float step, const char* property)
{
    if (std::isfinite(step))
        return true;
    ErrorString(FormatString("%s must be a finite number; the value is unchanged", property));
    return false;
}

// The step, raised to the fixed step where it is smaller or not a number.
float AtLeastFixedStep(float step, float fixedStep)
{
    return step >= fixedStep ? step : fixedStep;
}

// The maximum step between the fixed step and its upper bound (infinity and
// large values would let one frame ask for millions of fixed steps).
float ClampMaximumStep(float step, float fixedStep)
{
    return std::min(AtLeastFixedStep(step, fixedStep), kLargestMaximumDeltaTime);
}

const TimeManagerClock kSystemClock = {[](void*) { return GetHighResolutionTime(); },
                                       [](double seconds, void*) { ThreadSleep(seconds); }, nullptr};

// One clock's fields in the synchronisation block: both times, then the four floats.
template <class Stream> void TransferClock(Stream& stream, ClockState& clock)
{
    stream.Value(clock.curFrameTime);
    stream.Value(clock.lastFrameTime);
    stream.Value(clock.deltaTime);
    stream.Value(clock.smoothDeltaTime);
    stream.Value(clock.smoothingWeight);
    stream.Value(clock.invDeltaTime);
}
} // namespace

float InverseDeltaTime(float deltaTime)
{
    return deltaTime > 0.00001f ? 1.0f / deltaTime : 1.0f;
}

TimeManager::TimeManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_Clock(kSystemClock)
{
    fixedClock.deltaTime = kStartupDeltaTime;
    ResetTime(IsPlayModeActive());
}

void TimeManager::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    Super::OnCreatedOrLoaded(awakeMode);
    fixedClock.smoothDeltaTime = fixedClock.deltaTime;
    fixedClock.invDeltaTime = 1.0f / fixedClock.deltaTime;
}

void TimeManager::CheckConsistency()
{
    fixedClock.deltaTime = ClampFixedStep(fixedClock.deltaTime);
    maximumDeltaTime = ClampMaximumStep(maximumDeltaTime, fixedClock.deltaTime);
    maximumParticleDeltaTime = AtLeastFixedStep(maximumParticleDeltaTime, fixedClock.deltaTime);
    // A stored scale outside the setter's range would make one frame's fixed
    // catch-up endless (infinity, not a number) or practically so (3.4e38).
    if (!(m_TimeScale >= 0.0f && m_TimeScale <= kMaximumTimeScale))
    {
        const float held = std::isnan(m_TimeScale) ? 1.0f : std::clamp(m_TimeScale, 0.0f, kMaximumTimeScale);
        ErrorString(
            FormatString("The stored time scale (%g) is out of range (0 to 100); using %g.", m_TimeScale, held));
        m_TimeScale = held;
    }
}

void TimeManager::Reset()
{
    Super::Reset();
    fixedClock.deltaTime = kStartupDeltaTime;
    maximumDeltaTime = kDefaultMaximumDeltaTime;
    m_TimeScale = 1.0f;
    maximumParticleDeltaTime = kDefaultMaximumParticleDeltaTime;
}

template <class TransferFunction> void TimeManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(fixedClock.deltaTime, "Fixed Timestep");
    transfer.Transfer(maximumDeltaTime, "Maximum Allowed Timestep");
    transfer.Transfer(m_TimeScale, "m_TimeScale");
    transfer.Transfer(maximumParticleDeltaTime, "Maximum Particle Timestep");
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(TimeManager)

void TimeManager::ResetTime(bool playing)
{
    dynamicClock.curFrameTime = dynamicClock.lastFrameTime = 0.0;
    dynamicClock.deltaTime = playing ? kStartupDeltaTime : 0.0f;
    dynamicClock.invDeltaTime = playing ? 50.0f : 0.0f;
    dynamicClock.smoothDeltaTime = 0.0f;
    dynamicClock.smoothingWeight = 0.0f;

    fixedClock.curFrameTime = fixedClock.lastFrameTime = 0.0;
    fixedClock.invDeltaTime = 1.0f / fixedClock.deltaTime;

    activeClock = dynamicClock;
    skipNextUpdate = firstFrameAfterReset = firstFixedFrame = true;
    frameCount = renderedFrameCount = 0;

    zeroTime = startupRealtime = Now();
    levelLoadOffset = unscaledTime = unscaledDeltaTime = 0.0;
    captureFramerate = 0;
}

bool TimeManager::ChooseFrameTime(double gameTime, double& newTime)
{
    const double cur = dynamicClock.curFrameTime;
    const double scale = m_TimeScale;
    if (captureFramerate > 0)
    {
        newTime = cur + (1.0 / captureFramerate) * scale;
        return true;
    }
    if (skipNextUpdate)
    {
        skipNextUpdate = false;
        return false;
    }
    if (firstFrameAfterReset)
    {
        newTime = cur + scale * 0.02;
        return true;
    }
    const double elapsed = gameTime - cur;
    if (elapsed > maximumDeltaTime)
        newTime = cur + scale * maximumDeltaTime;
    else if (elapsed < kMinimumFrameStep)
        newTime = cur + scale * kMinimumFrameStep;
    else if (std::fabs(static_cast<float>(m_TimeScale - 1.0f)) <= 0.000001)
        newTime = gameTime;
    else
        newTime = cur + static_cast<double>(static_cast<float>(elapsed)) * scale;
    return true;
}

namespace
{
// The frame counters are 32-bit fields of the sync block; a block may carry any
// value, so they step round past the largest count instead of overflowing.
int32_t NextCount(int32_t count)
{
    return static_cast<int32_t>(static_cast<uint32_t>(count) + 1u);
}
} // namespace

SORVI_DEFINE_SEAM(FrameTimeStepSeam, FrameTimeStepInterface, NullFrameTimeStepInterface, Devices, kRequired)

void TimeManager::Update()
{
    frameCount = NextCount(frameCount);
    renderedFrameCount = NextCount(renderedFrameCount);
    FrameTimeStepSeam().Get().OnFrameTimeStep();
    if (timeHeld)
        return;

    const double now = Now();
    const double sinceStart = now - startupRealtime;
    unscaledDeltaTime = sinceStart - unscaledTime;
    unscaledTime = sinceStart;

    double newTime = 0.0;
    if (!ChooseFrameTime(now - zeroTime, newTime))
        return;

    const double cur = dynamicClock.curFrameTime;
    dynamicClock.lastFrameTime = cur;
    dynamicClock.curFrameTime = newTime;
    dynamicClock.deltaTime = static_cast<float>(newTime - cur);
    dynamicClock.invDeltaTime = InverseDeltaTime(dynamicClock.deltaTime);

    // A weight that starts at 0 makes the first smoothed value the first step.
    dynamicClock.smoothingWeight = static_cast<float>(dynamicClock.smoothingWeight * 0.8 + 0.2);
    const double g = 0.2 / dynamicClock.smoothingWeight;
    dynamicClock.smoothDeltaTime =
        static_cast<float>((1.0 - g) * dynamicClock.smoothDeltaTime + g * dynamicClock.deltaTime);

    activeClock = dynamicClock;
    // Measure the next frame from here: clamped or scaled time is not made up later.
    zeroTime = now - newTime;

    if (firstFrameAfterReset)
    {
        firstFrameAfterReset = false;
        dynamicClock.smoothingWeight = 0.0f;
    }
}

bool TimeManager::FixedTimeStep()
{
    if (fixedClock.curFrameTime + FixedStep() > dynamicClock.curFrameTime && !firstFixedFrame)
    {
        activeClock = dynamicClock;
        inFixedTimeStep = false;
        return false;
    }
    fixedClock.lastFrameTime = fixedClock.curFrameTime;
    if (!firstFixedFrame)
        fixedClock.curFrameTime += FixedStep();
    activeClock = fixedClock;
    firstFixedFrame = false;
    inFixedTimeStep = true;
    return true;
}

void TimeManager::EndFixedTimeSteps()
{
    const double behind = dynamicClock.curFrameTime - fixedClock.curFrameTime;
    if (behind >= FixedStep())
        fixedClock.curFrameTime += std::floor(behind / FixedStep()) * FixedStep();
    firstFixedFrame = false;
    activeClock = dynamicClock;
    inFixedTimeStep = false;
}

void TimeManager::LimitFrameRate(float targetFrameRate, bool fromVSync)
{
    (void)fromVSync;
    double now = Now();
    if (targetFrameRate <= 0.0f)
    {
        lastFrameRealtime = now;
        return;
    }
    const double period = 1.0 / targetFrameRate - 0.0001;
    if (std::fabs(static_cast<float>(now) - static_cast<float>(lastFrameRealtime)) <= 0.000001f && IsInteractiveRun())
    {
        lastFrameRealtime = now;
        return;
    }
    const double elapsed = now - lastFrameRealtime;
    if (elapsed >= period)
    {
        lastFrameRealtime = now;
        return;
    }
    // A clock stepped back since the last frame: the frame waits one period
    // from now, no longer.
    if (elapsed < 0.0)
        lastFrameRealtime = now;
    m_Clock.sleep(period - std::max(elapsed, 0.0), m_Clock.userData);
    double checkpoint = Now();
    for (int reads = 1;; ++reads)
    {
        now = Now();
        if (now - lastFrameRealtime >= period)
            break;
        // Stepped back during the wait, which has had its length.
        if (now < lastFrameRealtime)
        {
            lastFrameRealtime = now;
            return;
        }
        if (reads % kSpinReadsPerCheck == 0)
        {
            // A clock that stopped cannot hold the frame.
            if (now == checkpoint)
            {
                lastFrameRealtime = now;
                return;
            }
            checkpoint = now;
        }
    }
    // A steady cadence that absorbs small overshoots.
    lastFrameRealtime += period;
}

void TimeManager::NotifySceneLoaded()
{
    levelLoadOffset = -dynamicClock.curFrameTime;
    skipNextUpdate = true;
    firstFrameAfterReset = true;
}

void TimeManager::SetPause(bool paused)
{
    (void)paused;
    firstFrameAfterReset = true;
}

void TimeManager::SetTimeScale(float scale)
{
    if (scale >= 0.0f && scale <= kMaximumTimeScale)
        m_TimeScale = scale;
    else
        ErrorString("Time.timeScale is out of range. Needs to be between 0 and 100.");
}

void TimeManager::SetFixedDeltaTime(float step)
{
    if (!IsFiniteStep(step, "Time.fixedDeltaTime"))
        return;
    step = ClampFixedStep(step);
    fixedClock.deltaTime = step;
    fixedClock.smoothDeltaTime = step;
    fixedClock.invDeltaTime = 1.0f / step;
    maximumDeltaTime = ClampMaximumStep(maximumDeltaTime, step);
}

void TimeManager::SetMaximumDeltaTime(float step)
{
    if (!IsFiniteStep(step, "Time.maximumDeltaTime"))
        return;
    maximumDeltaTime = ClampMaximumStep(step, fixedClock.deltaTime);
}

void TimeManager::SetMaximumParticleDeltaTime(float step)
{
    if (!IsFiniteStep(step, "Time.maximumParticleDeltaTime"))
        return;
    maximumParticleDeltaTime = AtLeastFixedStep(step, fixedClock.deltaTime);
}

template <class Stream> void TimeManager::TransferSyncState(Stream& stream)
{
    stream.Value(skipNextUpdate);
    stream.Value(firstFrameAfterReset);
    stream.Value(firstFixedFrame);
    stream.Value(frameCount);
    stream.Value(renderedFrameCount);
    stream.Value(reserved);
    stream.Value(captureFramerate);
    stream.Value(zeroTime);
    stream.Value(startupRealtime);
    stream.Value(levelLoadOffset);
    stream.Value(unscaledTime);
    stream.Value(unscaledDeltaTime);
    stream.Value(timeHeld);
    stream.Value(inFixedTimeStep);
    stream.Value(m_TimeScale);
    stream.Value(maximumDeltaTime);
    stream.Value(maximumParticleDeltaTime);
    stream.Value(lastFrameRealtime);
    TransferClock(stream, dynamicClock);
    TransferClock(stream, fixedClock);
    TransferClock(stream, activeClock);
}

void TimeManager::WriteSyncState(BinaryWriteTransfer& writer)
{
    SyncStateWriter stream{writer};
    TransferSyncState(stream);
}

void TimeManager::ReadSyncState(BinaryReadTransfer& reader)
{
    SyncStateReader stream{reader};
    TransferSyncState(stream);
    // A block from elsewhere keeps the steps in their ranges.
    CheckConsistency();
}

void TimeManager::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{5, "TimeManager"};
    info.facts.globalManagerSlot = kTimeManagerSlot;
    RegisterObjectClass<TimeManager>(registry, info);
}

TimeManager* GetTimeManager()
{
    return ObjectCast<TimeManager>(GlobalManagerSlots::GetManager(kTimeManagerSlot));
}

namespace
{
// Delayed calls run on the time manager's clocks.
class TimeManagerDelayedCallClock final : public DelayedCallClockInterface
{
public:
    void ReadClock(DelayedCallClock& clock) override
    {
        if (const TimeManager* manager = GetTimeManager())
        {
            clock.fixedTime = manager->GetFixedTime();
            clock.frameTime = manager->GetFrameTime();
            clock.currentTime = manager->GetCurTime();
            clock.frameCount = manager->GetFrameCount();
        }
    }
};
TimeManagerDelayedCallClock s_DelayedCallClock;
} // namespace

void InstallDelayedCallClock()
{
    DelayedCallClockSeam().Install(&s_DelayedCallClock);
}
