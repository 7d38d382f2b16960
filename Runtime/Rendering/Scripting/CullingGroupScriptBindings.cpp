// The native side of the CullingGroup script class: the managed object owns
// its engine group through its m_Ptr field, from Init until Dispose (or the
// finalizer, which leaves the freeing to the main thread).
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Mono/Bindings/ManagedRecordHandles.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/Lighting/CullingGroup.h"
#include "Runtime/Rendering/RenderingInstalls.h"
#include "Runtime/Shell/Startup/ScriptBindingRegistration.h"

namespace
{
// Reads the group without raising, for Dispose and the finalizer, where an object that has no
// group is a normal case. The other bindings use GroupOf, which raises.
CullingGroup* PeekGroup(ScriptingObjectPtr self)
{
    void** slot = ManagedRecordSlot(self);
    return slot != nullptr ? static_cast<CullingGroup*>(*slot) : nullptr;
}

// The group behind the script object; raises "GetRef" when it has none.
CullingGroup* GroupOf(ScriptingObjectPtr self)
{
    return ManagedRecordOf<CullingGroup>(self);
}

// Empties the record, so that later lookups through this script object find no group.
void ClearRecord(ScriptingObjectPtr self)
{
    if (void** slot = ManagedRecordSlot(self))
        *slot = nullptr;
}

// Creates the group and stores it in the script object's record, which is where the other bindings
// look for it.
void CullingGroup_Init(ScriptingObjectPtr self)
{
    void** slot = ManagedRecordSlot(self);
    // An object that already has a group keeps it. Overwriting the slot would lose the pointer
    // that Dispose needs to free the first group.
    if (slot == nullptr || *slot != nullptr)
        return;
    *slot = CullingGroup::Create(self);
    // The result is stored before it is tested, so after a failed creation the slot holds null and
    // the object behaves like a disposed one.
    if (*slot == nullptr)
        RaiseNullReferenceExceptionFormat("GetRef");
}

void CullingGroup_Dispose(ScriptingObjectPtr self)
{
    // A second Dispose finds the slot empty and does nothing.
    if (CullingGroup* group = PeekGroup(self))
    {
        // The record is cleared before the group is freed, so nothing that goes through the script
        // object can reach a group that is being destroyed.
        ClearRecord(self);
        CullingGroup::Dispose(group);
    }
}

// Runs on the finalizer's thread: the group is only queued for disposal.
void CullingGroup_FinalizerFailure(ScriptingObjectPtr self)
{
    // The pointer has to be read before the record is cleared, since afterwards this local is what
    // carries it to the disposal queue.
    CullingGroup* group = PeekGroup(self);
    ClearRecord(self);
    CullingGroup::FinalizerFailure(group);
}

bool CullingGroup_get_enabled(ScriptingObjectPtr self)
{
    // Without a group the script has its exception from GroupOf, and false is just the value that
    // goes with it.
    CullingGroup* group = GroupOf(self);
    return group != nullptr && group->GetEnabled();
}

void CullingGroup_set_enabled(ScriptingObjectPtr self, bool enabled)
{
    if (CullingGroup* group = GroupOf(self))
        group->SetEnabled(enabled);
}

ScriptingObjectPtr CullingGroup_get_targetCamera(ScriptingObjectPtr self)
{
    // The group stores its camera as an instance id, where 0 means that no camera is set and the
    // script gets null.
    CullingGroup* group = GroupOf(self);
    if (group == nullptr || group->GetTargetCamera() == 0)
        return nullptr;
    // The id is resolved to a camera at each call, so no camera pointer is kept between calls.
    PPtr<Camera> camera;
    camera.SetInstanceID(group->GetTargetCamera());
    return GetScriptingWrapper(camera.Resolve());
}

void CullingGroup_set_targetCamera(ScriptingObjectPtr self, ScriptingObjectPtr camera)
{
    // Only the camera's instance id is stored, which is the form the getter above resolves again.
    if (CullingGroup* group = GroupOf(self))
        group->SetTargetCamera(ScriptingObjectToInstanceID(camera));
}

// Gives the group direct access to the script's sphere array. Each element is read as one
// Vector4f, so the managed sphere struct must keep that size and layout.
void CullingGroup_SetBoundingSpheres(ScriptingObjectPtr self, ScriptingArrayPtr array)
{
    CullingGroup* group = GroupOf(self);
    if (group == nullptr)
        return;
    // Null and empty arrays both become a null pointer with length 0, without asking for the
    // address of an element that doesn't exist.
    const int32_t length = array != nullptr ? int32_t(ScriptingArrayLength(array)) : 0;
    Vector4f* first =
        length > 0 ? static_cast<Vector4f*>(ScriptingArrayElementPtr(array, 0, int(sizeof(Vector4f)))) : nullptr;
    // The pointer leads into managed memory, so the array object itself is handed over along with
    // it. The length counts spheres, not bytes.
    group->SetBoundingSpheres(first, length, reinterpret_cast<ScriptingObjectPtr>(array));
}

void CullingGroup_SetBoundingSphereCount(ScriptingObjectPtr self, int32_t count)
{
    if (CullingGroup* group = GroupOf(self))
        group->SetBoundingSphereCount(count);
}

void CullingGroup_EraseSwapBack(ScriptingObjectPtr self, int32_t index)
{
    if (CullingGroup* group = GroupOf(self))
        group->EraseSwapBack(index);
}

// Runs the group's query and returns its result. The start index is checked before the group is
// looked up, so a negative one raises the range exception even on a disposed object.
int32_t CullingGroup_QueryIndices(ScriptingObjectPtr self, bool visible, int32_t distanceIndex, int32_t options,
                                  ScriptingArrayPtr result, int32_t firstIndex)
{
    if (firstIndex < 0)
    {
        RaiseOutOfRangeException("firstIndex must not be negative.");
        return 0;
    }
    CullingGroup* group = GroupOf(self);
    if (group == nullptr)
        return 0;
    // No result array is a valid request: the query runs with a null destination and length 0. An
    // empty array must not take this path, hence its own test below.
    if (result == nullptr)
        return group->QueryIndices(visible, distanceIndex, options, nullptr, 0, firstIndex);
    // An empty result array ends the scan where it starts.
    const int32_t length = int32_t(ScriptingArrayLength(result));
    if (length == 0)
        return 0;
    // The group writes straight into the managed array from element 0, with the array's length
    // given as the limit.
    int32_t* indices = static_cast<int32_t*>(ScriptingArrayElementPtr(result, 0, int(sizeof(int32_t))));
    return group->QueryIndices(visible, distanceIndex, options, indices, length, firstIndex);
}

// The group of a sphere query: the index is checked on both sides, the
// negative check before the group.
CullingGroup* SphereGroup(ScriptingObjectPtr self, int32_t index)
{
    // This test needs no group, so a negative index raises the range exception even on an object
    // that was disposed.
    if (index < 0)
    {
        RaiseOutOfRangeException("Sphere index is out of range.");
        return nullptr;
    }
    CullingGroup* group = GroupOf(self);
    // The upper bound is the group's current count: with 5 spheres, 0 to 4 pass and 5 raises.
    if (group != nullptr && index >= group->GetCount())
    {
        RaiseOutOfRangeException("Sphere index is out of range.");
        return nullptr;
    }
    // Null here means GroupOf found no group, so callers need one null test for every kind of
    // failure.
    return group;
}

bool CullingGroup_IsVisible(ScriptingObjectPtr self, int32_t index)
{
    // A non-null group from SphereGroup also proves that the index is in range, so it is used
    // without a further check.
    CullingGroup* group = SphereGroup(self, index);
    return group != nullptr && group->IsVisible(index);
}

int32_t CullingGroup_GetDistance(ScriptingObjectPtr self, int32_t index)
{
    CullingGroup* group = SphereGroup(self, index);
    // The 0 goes with an exception already raised by SphereGroup, so it shouldn't be read as a
    // measured distance.
    return group != nullptr ? group->GetDistance(index) : 0;
}

void CullingGroup_SetBoundingDistances(ScriptingObjectPtr self, ScriptingArrayPtr distances)
{
    CullingGroup* group = GroupOf(self);
    if (group == nullptr)
        return;
    // As with the spheres, null and empty arrays both arrive at the group as a null pointer and
    // length 0.
    const int32_t length = distances != nullptr ? int32_t(ScriptingArrayLength(distances)) : 0;
    const float* first =
        length > 0 ? static_cast<const float*>(ScriptingArrayElementPtr(distances, 0, int(sizeof(float)))) : nullptr;
    // Only the address and the length are passed here, without the array object that
    // SetBoundingSpheres hands over.
    group->SetBoundingDistances(first, length);
}

void CullingGroup_INTERNAL_CALL_SetDistanceReferencePoint(ScriptingObjectPtr self, const Vector3f* point)
{
    // A null point is ignored without an exception, while a missing group still raises in GroupOf.
    CullingGroup* group = GroupOf(self);
    if (group != nullptr && point != nullptr)
        group->SetDistanceReferencePoint(*point);
}

// Measures from a transform instead of a fixed point; the script object is turned into its native
// Transform before the group sees it.
void CullingGroup_SetDistanceReferencePoint(ScriptingObjectPtr self, ScriptingObjectPtr transform)
{
    if (CullingGroup* group = GroupOf(self))
        group->SetDistanceReferenceTransform(ObjectCast<Transform>(ScriptingObjectGetNativeObject(transform)));
}

// One list feeds both tables below, so a name and its function can't drift apart. Each entry needs
// a function called CullingGroup_ plus the entry's name.
#define SORVI_CULLING_GROUP_BINDINGS(X)                                                                                \
    X(Init)                                                                                                            \
    X(Dispose)                                                                                                         \
    X(FinalizerFailure)                                                                                                \
    X(get_enabled)                                                                                                     \
    X(set_enabled)                                                                                                     \
    X(get_targetCamera)                                                                                                \
    X(set_targetCamera)                                                                                                \
    X(SetBoundingSpheres)                                                                                              \
    X(SetBoundingSphereCount)                                                                                          \
    X(EraseSwapBack)                                                                                                   \
    X(QueryIndices)                                                                                                    \
    X(IsVisible)                                                                                                       \
    X(GetDistance)                                                                                                     \
    X(SetBoundingDistances)                                                                                            \
    X(INTERNAL_CALL_SetDistanceReferencePoint)                                                                         \
    X(SetDistanceReferencePoint)

#define SORVI_CULLING_GROUP_BINDING_NAME(method) "SorviEngine.CullingGroup::" #method,
// The cast removes the function's type, so the compiler can't compare it with the script
// declaration; parameter changes must be made on both sides.
#define SORVI_CULLING_GROUP_BINDING_FUNCTION(method) reinterpret_cast<const void*>(&CullingGroup_##method),
// Both tables end with a null entry, and so need no separate length.
const char* const kBindingNames[] = {SORVI_CULLING_GROUP_BINDINGS(SORVI_CULLING_GROUP_BINDING_NAME) nullptr};
const void* const kBindingFunctions[] = {SORVI_CULLING_GROUP_BINDINGS(SORVI_CULLING_GROUP_BINDING_FUNCTION) nullptr};
#undef SORVI_CULLING_GROUP_BINDING_FUNCTION
#undef SORVI_CULLING_GROUP_BINDING_NAME
} // namespace

void ProvideCullingGroupBindings()
{
    ProvideCoreBindingFunctions(kBindingNames, kBindingFunctions);
}
