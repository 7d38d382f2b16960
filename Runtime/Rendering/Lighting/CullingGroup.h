#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Geometry/Plane.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"

// A state byte: bit 7 visible, bits 0-6 the distance band.
constexpr uint8_t kCullingGroupVisible = 0x80;
constexpr int kCullingGroupMaxDistances = 127;

// One state change handed to scripts (8 bytes).
struct CullingGroupEvent
{
    int32_t index = 0;
    uint8_t previousState = 0;
    uint8_t currentState = 0;
    uint8_t padding[2] = {};
};
static_assert(sizeof(CullingGroupEvent) == 8);

// The engine side of a script's culling group: its spheres (centre, radius),
// the state per sphere and the bounding distances.
class CullingGroupData
{
public:
    // The script's array of spheres; null with capacity 0 for none.
    void SetBoundingSpheres(Vector4f* spheres, int32_t capacity);
    // Warns and keeps the count when n exceeds the array.
    void SetBoundingSphereCount(int32_t n);
    void EraseSwapBack(int32_t index);
    // Returns the number of matches; writes them to `result` (when not null) up to `resultLength`.
    int32_t QueryIndices(bool visible, int32_t distanceIndex, int32_t options, int32_t* result, int32_t resultLength,
                         int32_t firstIndex) const;
    // Refuses (logging) more than 127 values or a descending pair; null clears.
    bool SetBoundingDistances(const float* distances, int32_t count);
    void SetDistanceReferencePoint(const Vector3f& point) { m_ReferencePoint = point; }

    void SetTargetCamera(int32_t instanceId) { m_TargetCamera = instanceId; }
    int32_t GetTargetCamera() const { return m_TargetCamera; }
    int32_t GetCount() const { return m_Count; }
    bool IsVisible(int32_t index) const { return (m_SentStates[size_t(index)] & kCullingGroupVisible) != 0; }
    int32_t GetDistance(int32_t index) const { return m_CurrentStates[size_t(index)] & 0x7F; }
    uint8_t GetCurrentState(int32_t index) const { return m_CurrentStates[size_t(index)]; }

    // One camera's evaluation. The spheres are copied first, on the calling
    // thread, so the work never reads the script's array later. The reference
    // is the distance reference (the reference transform's position when the
    // caller has one).
    void Evaluate(int32_t cameraInstanceId, const Plane* planes, int planeCount, const Vector3f& reference);
    // The two event batches: visible changes first, then the rest.
    void DeliverEvents(std::vector<CullingGroupEvent>& first, std::vector<CullingGroupEvent>& second);

private:
    Vector4f* m_Spheres = nullptr;
    int32_t m_Capacity = 0;
    int32_t m_Count = 0;
    std::vector<uint8_t> m_CurrentStates;
    std::vector<uint8_t> m_SentStates;
    std::vector<float> m_SquaredDistances;
    bool m_LastDistanceInfinite = false;
    Vector3f m_ReferencePoint{0, 0, 0};
    int32_t m_TargetCamera = 0;
};

// Jobs for T spheres: min(2 x workers + 2, ceil(T / 256), 16), 1 without workers.
int32_t CullingGroupJobCount(int32_t totalSpheres, int32_t workerCount);
