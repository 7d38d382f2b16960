#pragma once

#include <cstdint>

// One frame's statistics of a device: draw counters, the frame size and a
// render timer.
class GfxDeviceStats
{
public:
    struct Counters
    {
        int32_t drawCalls;
        int32_t batches;
        int32_t batchedDrawCalls;
        int32_t triangles;
        int32_t vertices;
        int32_t batchedTriangles;
        int32_t batchedVertices;
        int32_t setPassCalls;
        int32_t dynamicBatchedDrawCalls;
        int32_t staticBatchedDrawCalls;
        int32_t instancedBatchedDrawCalls;
        int32_t shadowCasters;
        // Skinned on the GPU through the device this frame.
        int32_t skinnedVertices;
        int32_t skinnedMeshes;
    };

    // Frame 64 × 64, the three factors 4, their product (4 + 4 + 4) × 64 × 64.
    GfxDeviceStats() = default;
    virtual ~GfxDeviceStats() = default;
    GfxDeviceStats(const GfxDeviceStats&) = default;
    GfxDeviceStats& operator=(const GfxDeviceStats&) = default;

    // Each factor is replaced only when it is not negative; the product is
    // (sum of the three factors) x width x height.
    virtual void SetFrameSize(int32_t width, int32_t height, float factorA = -1.0f, float factorB = -1.0f,
                              float factorC = -1.0f);
    virtual void Unused() {}

    void Reset() { m_Counters = Counters{}; }
    // The counters, the frame-size words and the render time (SaveFrameStats).
    void CopySavedPart(const GfxDeviceStats& from);

    void StartTimer(double now);
    void StopTimer(double now);
    // Takes time spent waiting off the render time (never below 0).
    void SubtractRenderTime(double seconds);

    Counters& GetCounters() { return m_Counters; }
    const Counters& GetCounters() const { return m_Counters; }
    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    float GetFactor(int i) const { return m_Factors[i]; }
    float GetFrameProduct() const { return m_Product; }
    float GetRenderTime() const { return m_RenderTime; }
    bool IsTimerRunning() const { return m_TimerRunning != 0; }

private:
    Counters m_Counters{};
    int32_t m_Width = 64;
    int32_t m_Height = 64;
    float m_Factors[3] = {4.0f, 4.0f, 4.0f};
    float m_Product = 49152.0f;
    double m_StartTime = 0.0;
    float m_RenderTime = 0.0f;
    float m_SecondTime = 0.0f;
    uint8_t m_TimerRunning = 0;
};
