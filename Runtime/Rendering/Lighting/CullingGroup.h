#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Foundation/Geometry/Plane.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Scripting/ManagedHandle.h"
#include "Runtime/Objects/PPtr.h"

class Transform;
class CullingGroupData;

// One group's part of a camera's evaluation, made on the main thread: the
// spheres are a copy, so the jobs never read the script's array.
struct CullingGroupWork
{
    CullingGroupData* group = nullptr;
    std::vector<Vector4f> spheres;
    uint8_t* states = nullptr;
    int32_t count = 0;
    const float* squaredDistances = nullptr;
    int32_t distanceCount = 0;
    // Bit 0 visibility, bit 1 distances.
    int32_t mode = 0;
    Vector3f reference{0, 0, 0};
    bool cullBeyond = false;
};

class OcclusionCullingBackend;
struct OcclusionObjectVisibility;

// How a camera's evaluation tests visibility: the occlusion backend over the
// camera's visibility when it uses occlusion culling, else the planes.
struct CullingGroupVisibilityTest
{
    const Plane* planes = nullptr;
    int planeCount = 0;
    const OcclusionCullingBackend* occlusion = nullptr;
    const OcclusionObjectVisibility* visibility = nullptr;
};

// Writes the state bytes of spheres [first, end) of a work record.
void EvaluateCullingGroupRange(const CullingGroupWork& work, const CullingGroupVisibilityTest& test, int32_t first,
                               int32_t end);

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
    // The work record of one evaluation (spheres copied on the calling thread).
    void PrepareWork(int32_t cameraInstanceId, const Vector3f& reference, CullingGroupWork& work);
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

// A script's culling group: the spheres and states above, the managed object
// it belongs to and its place in the list of enabled groups.
class CullingGroup : public CullingGroupData
{
public:
    // A new enabled group held by its managed object (strongly, until disposal).
    static CullingGroup* Create(ScriptingObjectPtr managed);
    // Leaves the list, releases both handles and frees the group.
    static void Dispose(CullingGroup* group);
    // The finalizer found the group undisposed: logs the error and leaves the
    // disposal to the main thread's next evaluation.
    static void FinalizerFailure(CullingGroup* group);

    bool GetEnabled() const { return m_ListIndex >= 0; }
    void SetEnabled(bool enabled);
    int32_t GetListIndex() const { return m_ListIndex; }
    // The script's sphere array: its first element, its length and the array
    // object, which the group keeps alive.
    void SetBoundingSpheres(Vector4f* spheres, int32_t capacity, ScriptingObjectPtr array);
    void SetDistanceReferencePoint(const Vector3f& point);
    void SetDistanceReferenceTransform(Transform* transform);
    // The reference transform's position when it resolves, else the point.
    Vector3f GetDistanceReference() const;
    ScriptingObjectPtr GetManagedObject() const { return m_Owner.GetTarget(); }

private:
    CullingGroup() = default;
    ~CullingGroup() = default;

    ManagedHandle m_Owner;
    ManagedHandle m_SphereArray;
    int32_t m_ListIndex = -1;
    Vector3f m_Point{0, 0, 0};
    PPtr<Transform> m_ReferenceTransform;
};

// The enabled groups, in list order.
size_t GetEnabledCullingGroupCount();
CullingGroup* GetEnabledCullingGroup(size_t index);

// Where delivered events go: the engine assembly's CullingGroup.SendEvents
// (group's managed object, first record, record count) unless a test
// installs a recorder on the seam.
class CullingGroupEventSinkInterface
{
public:
    virtual void SendEvents(CullingGroup& group, const CullingGroupEvent* events, int32_t count) = 0;

protected:
    ~CullingGroupEventSinkInterface() = default;
};

class ScriptCullingGroupEventSink final : public CullingGroupEventSinkInterface
{
public:
    void SendEvents(CullingGroup& group, const CullingGroupEvent* events, int32_t count) override;
};

Seam<CullingGroupEventSinkInterface>& CullingGroupEventSinkSeam();

// One camera's evaluation of every enabled group: jobs over all spheres
// (after the fence), then the events of the groups that target the camera.
void EvaluateCullingGroups(const CullingGroupVisibilityTest& test, int32_t cameraInstanceId);
// Disposals the finalizer queued, on the main thread.
void DisposeQueuedCullingGroups();
