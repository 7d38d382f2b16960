/*
 * Keeps one frame's size figures and adds up its render time: each StartTimer and StopTimer pair
 * adds its span to the total, and SubtractRenderTime takes waiting time back out.
 */
#include "Runtime/GfxDevice/Core/GfxDeviceStats.h"

void GfxDeviceStats::SetFrameSize(int32_t width, int32_t height, float factorA, float factorB, float factorC)
{
    m_Width = width;
    m_Height = height;
    const float factors[3] = {factorA, factorB, factorC};
    for (int i = 0; i < 3; ++i)
        if (factors[i] >= 0.0f)
            m_Factors[i] = factors[i];
    // On a fresh object SetFrameSize(64, 64, 2) gives (2 + 4 + 4) × 64 × 64 = 40960. Multiplying
    // as floats keeps large sizes from overflowing an integer.
    m_Product = (m_Factors[0] + m_Factors[1] + m_Factors[2]) * static_cast<float>(width) * static_cast<float>(height);
}

void GfxDeviceStats::CopySavedPart(const GfxDeviceStats& from)
{
    // m_StartTime and m_TimerRunning are left out, so copying does not disturb a timer running in
    // the destination.
    m_Counters = from.m_Counters;
    m_Width = from.m_Width;
    m_Height = from.m_Height;
    for (int i = 0; i < 3; ++i)
        m_Factors[i] = from.m_Factors[i];
    m_Product = from.m_Product;
    m_RenderTime = from.m_RenderTime;
}

void GfxDeviceStats::StartTimer(double now)
{
    m_TimerRunning = 1;
    m_StartTime = now;
}

void GfxDeviceStats::SubtractRenderTime(double seconds)
{
    const float reduced = m_RenderTime - static_cast<float>(seconds);
    m_RenderTime = reduced > 0.0f ? reduced : 0.0f;
}

void GfxDeviceStats::StopTimer(double now)
{
    m_TimerRunning = 0;
    m_RenderTime += static_cast<float>(now - m_StartTime);
}
