/*
 * Fills the five built-in shader time vectors of the current device, once per call, from a given
 * time or the time manager's clock. Frame deltas are clamped first, because their reciprocals are
 * stored beside them. Without a device nothing happens.
 */
#include <cmath>

#include "Runtime/Devices/TimeManager.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"

namespace
{
enum
{
    kBuiltinVectorTime = 73,
    kBuiltinVectorSinTime = 74,
    kBuiltinVectorCosTime = 75,
    kBuiltinVectorPiTime = 76,
    kBuiltinVectorDeltaTime = 77
};

// Keeps a delta within 0.005 to 0.2, so 1/dt stays between 5 and 200 and a delta of 0 never
// divides by zero.
float ClampDelta(float dt)
{
    return dt < 0.005f ? 0.005f : dt > 0.2f ? 0.2f : dt;
}
} // namespace

void SetShaderTimeValues(double time)
{
    GfxDevice* device = GetGfxDevice();
    const TimeManager* timeManager = GetTimeManager();
    if (device == nullptr)
        return;
    // A negative time asks for the manager's current time, or 0 without a manager.
    if (time < 0.0)
        time = timeManager != nullptr ? timeManager->GetCurTime() : 0.0;
    const float dt = ClampDelta(timeManager != nullptr ? timeManager->GetDeltaTime() : 0.0f);
    const float smooth = ClampDelta(timeManager != nullptr ? timeManager->GetSmoothDeltaTime() : 0.0f);
    const float t = static_cast<float>(time);
    const float pi = 3.1415927f;
    const Vector4f values[] = {
        Vector4f(t / 20.0f, t, 2.0f * t, 3.0f * t),
        Vector4f(std::sin(t / 8.0f), std::sin(t / 4.0f), std::sin(t / 2.0f), std::sin(t)),
        Vector4f(std::cos(t / 8.0f), std::cos(t / 4.0f), std::cos(t / 2.0f), std::cos(t)),
        Vector4f(std::fmod(t, pi), std::fmod(2.0f * t, pi), std::fmod(3.0f * t, pi), std::fmod(4.0f * t, pi)),
        Vector4f(dt, 1.0f / dt, smooth, 1.0f / smooth),
    };
    BuiltinShaderParamValues& builtins = device->GetBuiltinParamValues();
    // Row order must follow the index order: i = 2 writes the cosines to 75.
    for (int i = 0; i < 5; ++i)
        builtins.vectors[kBuiltinVectorTime + i] = values[i];
}
