// The static navigation API and the navigation data types: query filters
// built on the stack, the manager's queries and settings, run-time data and
// links, agent types, paths and the run-time builder. Query bindings take no
// engine object and raise nothing: without a mesh they answer the miss.
#include <cstring>
#include <iterator>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Mono/Bindings/ManagedRecordHandles.h"
#include "Runtime/Mono/Bindings/NativeObjectOrRaise.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Navigation/Builder/NavMeshBuildQueue.h"
#include "Runtime/Navigation/Builder/RuntimeNavMeshBuilder.h"
#include "Runtime/Navigation/Data/NavMeshData.h"
#include "Runtime/Navigation/Data/NavMeshProjectSettings.h"
#include "Runtime/Navigation/System/NavigationSystem.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Lifetime/InstanceIDMap.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Persistence/Preload/AsyncOperation.h"
#include "modules/AI/NavMeshScriptingClasses.h"
#include "modules/Core/CoreBindingHelpers.h"

namespace
{
// Managed types are looked up by assembly, namespace and name, so this must match the assembly
// that declares the classes requested below.
constexpr const char* kAssembly = "SorviEngine.dll";

// May be null, which is why the bindings test it before each use. Nothing is cached here: a
// binding that tests and then calls fetches the pointer twice.
NavigationSystem* System()
{
    return GetNavigationSystem();
}

// Builds a filter from the mask alone and leaves the agent type and area costs as AreaFilter's
// constructor set them. The cast keeps the bit pattern, so a script mask of -1 becomes 0xFFFFFFFF,
// which has every area bit set.
AreaFilter MaskFilter(int32_t areaMask)
{
    AreaFilter filter;
    filter.areaMask = uint32_t(areaMask);
    return filter;
}

// Starts from MaskFilter so the mask is converted in one place, then narrows the query to one
// agent type. The area costs still hold their defaults; only the path queries go on to fill them.
AreaFilter AgentFilter(int32_t agentTypeID, int32_t areaMask)
{
    AreaFilter filter = MaskFilter(areaMask);
    filter.agentTypeId = agentTypeID;
    return filter;
}

// Looked up by name on each call, so no class pointer is held between calls.
ScriptingClassPtr Vector3Class()
{
    return GetScriptingType(kAssembly, "SorviEngine", "Vector3");
}

// Copies native vectors into a new managed array in one block, which relies on the managed Vector3
// having the same size and field order as Vector3f. A count of zero gives an empty array rather
// than null; null comes back only when the array could not be created.
ScriptingArrayPtr NewVector3Array(const Vector3f* values, size_t count)
{
    ScriptingArrayPtr array = ScriptingArrayNew(Vector3Class(), count);
    // An empty array has no element 0 to address, and its source pointer may be null, so the copy
    // is skipped.
    if (array != nullptr && count > 0)
        std::memcpy(ScriptingArrayElementPtr(array, 0, sizeof(Vector3f)), values, count * sizeof(Vector3f));
    return array;
}

// The integer counterpart of NewVector3Array, with the same handling of zero counts and failed
// allocation. The element class comes from the shared class cache; without a cache a null class is
// passed on.
ScriptingArrayPtr NewInt32Array(const int32_t* values, size_t count)
{
    const ScriptingClassCache* cache = GetScriptingClassCache();
    ScriptingArrayPtr array = ScriptingArrayNew(cache != nullptr ? cache->Int32 : nullptr, count);
    if (array != nullptr && count > 0)
        std::memcpy(ScriptingArrayElementPtr(array, 0, sizeof(int32_t)), values, count * sizeof(int32_t));
    return array;
}

// The native path record of a managed NavMeshPath; the null-reference
// exception for a null path or one without its record.
NavMeshPath* PathOrRaise(ScriptingObjectPtr path)
{
    // Tested here because the record lookup below reads from the managed object. Control returns
    // to the caller after the raise, so callers must still test the result for null.
    if (path == nullptr)
    {
        RaiseNullReferenceException();
        return nullptr;
    }
    return ManagedRecordOf<NavMeshPath>(path);
}

// ---------------------------------------------------------------------------
// NavMesh: queries

bool NavMesh_Raycast(const Vector3f* source, const Vector3f* target, QueryHit* hit, const AreaFilter& filter)
{
    *hit = QueryHit();
    // The hit is reset before this test, so a call without a navigation system hands the script a
    // default record instead of whatever its memory held. The short circuit also keeps the second
    // System() call from being reached when the first gave null.
    return System() != nullptr && System()->Raycast(*hit, *source, *target, filter);
}
bool NavMesh_FindClosestEdge(const Vector3f* source, QueryHit* hit, const AreaFilter& filter)
{
    *hit = QueryHit();
    // Same order as the raycast: reset the hit, test the system, then query. The hit is passed
    // first to the system although the binding takes it after the source.
    return System() != nullptr && System()->FindClosestEdge(*hit, *source, filter);
}
bool NavMesh_SamplePosition(const Vector3f* source, QueryHit* hit, float maxDistance, const AreaFilter& filter)
{
    *hit = QueryHit();
    // The system takes the filter before the distance, the reverse of this function's parameters,
    // so keep the order in mind when editing either call.
    return System() != nullptr && System()->SamplePosition(*hit, *source, filter, maxDistance);
}

// The INTERNAL_CALL forms receive vectors by pointer and only choose a filter: the mask forms use
// MaskFilter, the Filter forms use AgentFilter. The shared functions above do the rest, so both
// forms treat a miss alike.
bool NavMesh_INTERNAL_CALL_Raycast(const Vector3f* source, const Vector3f* target, QueryHit* hit, int32_t areaMask)
{
    return NavMesh_Raycast(source, target, hit, MaskFilter(areaMask));
}
bool NavMesh_INTERNAL_CALL_FindClosestEdge(const Vector3f* source, QueryHit* hit, int32_t areaMask)
{
    return NavMesh_FindClosestEdge(source, hit, MaskFilter(areaMask));
}
bool NavMesh_INTERNAL_CALL_SamplePosition(const Vector3f* source, QueryHit* hit, float maxDistance, int32_t areaMask)
{
    return NavMesh_SamplePosition(source, hit, maxDistance, MaskFilter(areaMask));
}
// The managed filter arrives as two plain integers. Its area costs are not among the parameters,
// so this query runs with the default costs of AreaFilter.
bool NavMesh_INTERNAL_CALL_RaycastFilter(const Vector3f* source, const Vector3f* target, QueryHit* hit,
                                         int32_t agentTypeID, int32_t areaMask)
{
    return NavMesh_Raycast(source, target, hit, AgentFilter(agentTypeID, areaMask));
}
bool NavMesh_INTERNAL_CALL_FindClosestEdgeFilter(const Vector3f* source, QueryHit* hit, int32_t agentTypeID,
                                                 int32_t areaMask)
{
    return NavMesh_FindClosestEdge(source, hit, AgentFilter(agentTypeID, areaMask));
}
bool NavMesh_INTERNAL_CALL_SamplePositionFilter(const Vector3f* source, QueryHit* hit, float maxDistance,
                                                int32_t agentTypeID, int32_t areaMask)
{
    return NavMesh_SamplePosition(source, hit, maxDistance, AgentFilter(agentTypeID, areaMask));
}

// Computes a path into the native record behind the managed path object, using the project's area
// costs. The result is true when the system returns a positive value; false covers a null path, no
// navigation system and a result of zero or less.
bool NavMesh_INTERNAL_CALL_CalculatePathInternal(const Vector3f* source, const Vector3f* target, int32_t areaMask,
                                                 ScriptingObjectPtr managedPath)
{
    // Resolved before the system is tested, so a null path raises even when there is no navigation
    // system to query.
    NavMeshPath* path = PathOrRaise(managedPath);
    if (path == nullptr || System() == nullptr)
        return false;
    // Unlike the other mask queries, this one loads the project's cost for each area into the
    // filter. Without project settings the loop is skipped and the filter keeps its default costs.
    AreaFilter filter = MaskFilter(areaMask);
    if (const NavMeshProjectSettings* settings = GetNavMeshProjectSettings())
        for (int area = 0; area < NavMeshProjectSettings::kAreaCount; ++area)
            filter.costs[area] = settings->GetAreaCost(uint32_t(area));
    return System()->CalculatePath(*path, *source, *target, filter) > 0;
}

// The filter form takes its costs from the script and does not consult the project settings. Agent
// type and mask go through AgentFilter as for the other filter queries.
bool NavMesh_INTERNAL_CALL_CalculatePathFilterInternal(const Vector3f* source, const Vector3f* target,
                                                       ScriptingObjectPtr managedPath, int32_t agentTypeID,
                                                       int32_t areaMask, ScriptingArrayPtr costs)
{
    NavMeshPath* path = PathOrRaise(managedPath);
    if (path == nullptr || System() == nullptr)
        return false;
    AreaFilter filter = AgentFilter(agentTypeID, areaMask);
    // The copy is bounded by both arrays. A script array of 3 sets costs 0 to 2 and leaves the
    // remaining areas at their defaults, one longer than kNavMeshAreaCount has its tail ignored,
    // and a null array gives a count of 0 and changes nothing.
    const size_t count = costs != nullptr ? std::min<size_t>(ScriptingArrayLength(costs), kNavMeshAreaCount) : 0;
    for (size_t i = 0; i < count; ++i)
        filter.costs[i] = *static_cast<const float*>(ScriptingArrayElementPtr(costs, i, sizeof(float)));
    return System()->CalculatePath(*path, *source, *target, filter) > 0;
}

// ---------------------------------------------------------------------------
// NavMesh: project areas and the manager's settings

void NavMesh_SetAreaCost(int32_t area, float cost)
{
    if (NavMeshProjectSettings* settings = GetNavMeshProjectSettings())
        settings->SetAreaCost(uint32_t(area), cost);
}
// Answers 0 when there are no project settings. That value is not distinguishable from a stored
// cost of 0, so callers cannot use it to detect missing settings.
float NavMesh_GetAreaCost(int32_t area)
{
    const NavMeshProjectSettings* settings = GetNavMeshProjectSettings();
    return settings != nullptr ? settings->GetAreaCost(uint32_t(area)) : 0.0f;
}
// Answers -1, which is no area index, for a null name or missing settings. The name is tested
// before the conversion to UTF-8, so a null string never reaches it.
int32_t NavMesh_GetAreaFromName(ScriptingStringPtr name)
{
    const NavMeshProjectSettings* settings = GetNavMeshProjectSettings();
    return settings != nullptr && name != nullptr ? settings->GetAreaFromName(ScriptingStringToUTF8(name)) : -1;
}
// Avoidance time and iteration budget live in the navigation system. A value set while there is no
// system is dropped, not remembered for a later one.
void NavMesh_SetAvoidancePredictionTime(float seconds)
{
    if (System() != nullptr)
        System()->SetAvoidancePredictionTime(seconds);
}
float NavMesh_GetAvoidancePredictionTime()
{
    return System() != nullptr ? System()->GetAvoidancePredictionTime() : 0.0f;
}
void NavMesh_SetPathfindingIterationsPerFrame(int32_t iterations)
{
    if (System() != nullptr)
        System()->SetPathfindingIterationsPerFrame(iterations);
}
// Reads 0 without a navigation system, matching the getter above.
int32_t NavMesh_GetPathfindingIterationsPerFrame()
{
    return System() != nullptr ? System()->GetPathfindingIterationsPerFrame() : 0;
}

// ---------------------------------------------------------------------------
// NavMesh: run-time data and links

int32_t NavMesh_AddNavMeshDataInternal(ScriptingObjectPtr managedData)
{
    NavMeshData* data = NativeObjectOrNull<NavMeshData>(managedData);
    return data != nullptr && System() != nullptr ? System()->AddNavMeshDataAtOwnPose(*data) : 0;
}
// Places the data at a pose given by the caller instead of its own, so one data object can be
// added with different poses. The failure answer is again 0.
int32_t NavMesh_INTERNAL_CALL_AddNavMeshDataTransformedInternal(ScriptingObjectPtr managedData,
                                                                const Vector3f* position, const Quaternionf* rotation)
{
    NavMeshData* data = NativeObjectOrNull<NavMeshData>(managedData);
    return data != nullptr && System() != nullptr ? System()->AddNavMeshData(*data, *position, *rotation) : 0;
}
// Handles are passed on unchecked; deciding whether one is still valid is left to the navigation
// system.
void NavMesh_RemoveNavMeshDataInternal(int32_t handle)
{
    if (System() != nullptr)
        System()->RemoveNavMeshData(handle);
}
bool NavMesh_IsValidNavMeshDataHandle(int32_t handle)
{
    return System() != nullptr && System()->IsValidSurface(handle);
}
// The owner is recorded as an instance ID, not as a pointer, so the surface does not keep the
// object alive. The result tells the script whether the system accepted the handle.
bool NavMesh_InternalSetOwner(int32_t handle, int32_t ownerID)
{
    return System() != nullptr && System()->SetSurfaceOwner(handle, ownerID);
}
// Resolves the stored ID afresh on each call: handle to ID in the navigation system, ID to object
// in the instance map, object to its managed wrapper.
ScriptingObjectPtr NavMesh_InternalGetOwner(int32_t handle)
{
    return System() != nullptr ? GetScriptingWrapper(FindInstanceIDInMap(System()->GetSurfaceOwner(handle))) : nullptr;
}

// The managed link parameters, mirrored for x86-64.
struct ScriptLinkParams
{
    Vector3f start;
    Vector3f end;
    float costModifier;
    int32_t bidirectional;
    float width;
    int32_t area;
    int32_t agentTypeID;
};
// Two vectors of 12 bytes and five words of 4 make 24 + 20 = 44, with no padding. The assertion
// catches a changed size but not two swapped fields of equal size.
static_assert(sizeof(ScriptLinkParams) == 44);

// Returns the link's handle, or 0 without a navigation system. The endpoints are passed on as
// given together with the pose, so this function applies no transform itself.
int32_t NavMesh_INTERNAL_CALL_AddLinkInternal(const ScriptLinkParams* link, const Vector3f* position,
                                              const Quaternionf* rotation)
{
    if (System() == nullptr)
        return 0;
    // Copied field by field because the two records name and arrange their members independently.
    // A field added to the managed struct has to be added to the mirror and to this list.
    LinkInstanceParams params;
    params.start = link->start;
    params.end = link->end;
    params.cost = link->costModifier;
    params.twoWay = link->bidirectional;
    params.width = link->width;
    params.area = link->area;
    params.agentType = link->agentTypeID;
    return System()->AddLink(params, *position, *rotation);
}
void NavMesh_RemoveLinkInternal(int32_t handle)
{
    if (System() != nullptr)
        System()->RemoveLink(handle);
}
bool NavMesh_IsValidLinkHandle(int32_t handle)
{
    return System() != nullptr && System()->IsValidLinkHandle(handle);
}
// Link handles have their own set of calls in the navigation system, so a link handle must not be
// given to the surface functions above, nor the reverse.
bool NavMesh_InternalSetLinkOwner(int32_t handle, int32_t ownerID)
{
    return System() != nullptr && System()->SetLinkOwner(handle, ownerID);
}
ScriptingObjectPtr NavMesh_InternalGetLinkOwner(int32_t handle)
{
    return System() != nullptr ? GetScriptingWrapper(FindInstanceIDInMap(System()->GetLinkOwner(handle))) : nullptr;
}

// ---------------------------------------------------------------------------
// NavMesh: agent types. The managed settings record is the native one with
// its bools widened to words.

struct ScriptBuildSettings
{
    int32_t agentTypeID;
    float agentRadius, agentHeight, agentSlope, agentClimb, ledgeDropHeight, maxJumpAcrossDistance, minRegionArea;
    int32_t manualCellSize;
    float cellSize;
    int32_t manualTileSize;
    int32_t tileSize;
    int32_t accuratePlacement;
};
// Thirteen words of 4 bytes: the ID, seven floats and the five cell, tile and placement fields.
static_assert(sizeof(ScriptBuildSettings) == 52);

// The values are positional, so they must stand in the declaration order of ScriptBuildSettings.
// Two swapped floats would still compile. The native bools widen to 0 or 1.
ScriptBuildSettings ToScript(const NavMeshBuildSettings& s)
{
    return {s.agentTypeID,      s.agentRadius,     s.agentHeight,           s.agentSlope,
            s.agentClimb,       s.ledgeDropHeight, s.maxJumpAcrossDistance, s.minRegionArea,
            s.manualCellSize,   s.cellSize,        s.manualTileSize,        s.tileSize,
            s.accuratePlacement};
}

// Assigned by name, so order does not matter here. Members of the native record that have no
// managed counterpart keep their constructor defaults.
NavMeshBuildSettings FromScript(const ScriptBuildSettings& s)
{
    NavMeshBuildSettings n;
    n.agentTypeID = s.agentTypeID;
    n.agentRadius = s.agentRadius;
    n.agentHeight = s.agentHeight;
    n.agentSlope = s.agentSlope;
    n.agentClimb = s.agentClimb;
    n.ledgeDropHeight = s.ledgeDropHeight;
    n.maxJumpAcrossDistance = s.maxJumpAcrossDistance;
    n.minRegionArea = s.minRegionArea;
    // Any non-zero word counts as true, so a 2 from the managed side becomes true, and ToScript
    // would give it back as 1.
    n.manualCellSize = s.manualCellSize != 0;
    n.cellSize = s.cellSize;
    n.manualTileSize = s.manualTileSize != 0;
    n.tileSize = s.tileSize;
    n.accuratePlacement = s.accuratePlacement != 0;
    return n;
}

// A copy of the settings, or the defaults with type -1 when there are none.
void WriteSettings(const NavMeshBuildSettings* settings, ScriptBuildSettings* out)
{
    // The default record is built on each call, even when it is not used, so that the conditional
    // below can choose between two objects of the same type.
    NavMeshBuildSettings none;
    none.agentTypeID = -1;
    *out = ToScript(settings != nullptr ? *settings : none);
}

// Creates a new agent type in the project settings and returns a copy of its record. Later edits
// by the script stay in its copy and do not reach the project.
void NavMesh_INTERNAL_CALL_CreateSettings(ScriptBuildSettings* out)
{
    NavMeshProjectSettings* settings = GetNavMeshProjectSettings();
    NavMeshBuildSettings created;
    if (settings != nullptr)
        created = settings->CreateSettings();
    // Passing null instead of the untouched local matters: WriteSettings then sets the agent type
    // to -1, whereas the local would carry the constructor's default type and look like a real
    // result.
    WriteSettings(settings != nullptr ? &created : nullptr, out);
}
void NavMesh_RemoveSettings(int32_t agentTypeID)
{
    if (NavMeshProjectSettings* settings = GetNavMeshProjectSettings())
        settings->RemoveSettings(agentTypeID);
}
// Two misses end the same way, since both reach WriteSettings as null: no project settings at all,
// or an ID they do not know. Scripts can recognise either by an agentTypeID of -1.
void NavMesh_INTERNAL_CALL_GetSettingsByID(int32_t agentTypeID, ScriptBuildSettings* out)
{
    const NavMeshProjectSettings* settings = GetNavMeshProjectSettings();
    WriteSettings(settings != nullptr ? settings->GetSettingsByID(agentTypeID) : nullptr, out);
}
// Used with GetSettingsCount to walk the agent types. The index is not checked here; a null from
// the settings becomes the record with type -1.
void NavMesh_INTERNAL_CALL_GetSettingsByIndex(int32_t index, ScriptBuildSettings* out)
{
    const NavMeshProjectSettings* settings = GetNavMeshProjectSettings();
    WriteSettings(settings != nullptr ? settings->GetSettingsByIndex(index) : nullptr, out);
}
int32_t NavMesh_GetSettingsCount()
{
    const NavMeshProjectSettings* settings = GetNavMeshProjectSettings();
    return settings != nullptr ? settings->GetSettingsCount() : 0;
}
// Looks the name up and turns it into a managed string. CStr is called only when a name was found,
// so neither missing settings nor an unknown ID dereferences null.
ScriptingStringPtr NavMesh_GetSettingsNameFromID(int32_t agentTypeID)
{
    const NavMeshProjectSettings* settings = GetNavMeshProjectSettings();
    const String* name = settings != nullptr ? settings->GetSettingsNameFromID(agentTypeID) : nullptr;
    return ScriptingStringNewUTF8(name != nullptr ? name->CStr() : "");
}

// ---------------------------------------------------------------------------
// NavMesh: triangulation and the two calls kept for old scripts

void NavMesh_Triangulate(ScriptingArrayPtr* vertices, ScriptingArrayPtr* indices)
{
    NavMeshTriangulation triangulation;
    if (System() != nullptr)
        System()->Triangulate(triangulation);
    *vertices = NewVector3Array(triangulation.vertices.Data(), triangulation.vertices.Size());
    *indices = NewInt32Array(triangulation.indices.Data(), triangulation.indices.Size());
}

// Returns the triangulation as one managed object whose fields are filled by name. Null means that
// the class or the object was not available; a missing navigation system gives an object holding
// empty arrays.
ScriptingObjectPtr NavMesh_TriangulateInternal()
{
    NavMeshTriangulation triangulation;
    if (System() != nullptr)
        System()->Triangulate(triangulation);
    // The object is created before the arrays, so the early return below happens before any of
    // them has been allocated.
    ScriptingClassPtr klass = GetNavMeshScriptingClasses().navMeshTriangulation;
    ScriptingObjectPtr result = klass != nullptr ? ScriptingObjectNew(klass) : nullptr;
    if (result == nullptr)
        return nullptr;
    const struct
    {
        const char* field;
        ScriptingArrayPtr array;
    } kFields[] = {
        {"vertices", NewVector3Array(triangulation.vertices.Data(), triangulation.vertices.Size())},
        {"indices", NewInt32Array(triangulation.indices.Data(), triangulation.indices.Size())},
        {"areas", NewInt32Array(triangulation.areas.Data(), triangulation.areas.Size())},
    };
    // A field that the managed class does not declare is skipped and the others are still set. The
    // names in the table must match the managed field names exactly.
    for (const auto& entry : kFields)
        if (ScriptingFieldPtr field = ScriptingClassGetFieldFromName(klass, entry.field))
            ScriptingFieldSetValue(result, field, entry.array);
    return result;
}

// Bound under two names, AddOffMeshLinks and RestoreNavMesh, so that scripts calling them still
// find a function.
void NavMesh_DoNothing() {}

// ---------------------------------------------------------------------------
// NavMeshData

NavMeshData* DataOf(ScriptingObjectPtr self)
{
    return NativeObjectOrRaise<NavMeshData>(self);
}

// Called for a managed object under construction: makes the native NavMeshData and joins the two.
// If no native object can be produced, the wrapper is left unbound and later calls through DataOf
// find nothing.
void NavMeshData_Internal_Create(ScriptingObjectPtr self, int32_t agentTypeID)
{
    NavMeshData* data = Object::Produce<NavMeshData>();
    if (data == nullptr)
        return;
    // Produced objects already hold their instance id.
    NavMeshBuildSettings settings = data->GetBuildSettings();
    // The agent type is kept in two places, the build settings and the link agent type, and both
    // are set so they agree. The settings are read, changed and written back whole so that the
    // other values keep their defaults.
    settings.agentTypeID = agentTypeID;
    data->SetBuildSettings(settings);
    data->SetLinkAgentTypeID(agentTypeID);
    // Bound last, once the agent type is in place, so the wrapper never refers to a half-prepared
    // object.
    BindScriptingWrapper(self, data);
}
void NavMeshData_INTERNAL_get_sourceBounds(ScriptingObjectPtr self, AABB* bounds)
{
    NavMeshData* data = DataOf(self);
    *bounds = data != nullptr ? data->GetSourceBounds() : AABB();
}
// Writes a default vector when the native object is missing, so the script's output variable is
// filled on both routes.
void NavMeshData_INTERNAL_get_position(ScriptingObjectPtr self, Vector3f* position)
{
    NavMeshData* data = DataOf(self);
    *position = data != nullptr ? data->GetPosition() : Vector3f();
}
void NavMeshData_INTERNAL_set_position(ScriptingObjectPtr self, const Vector3f* position)
{
    if (NavMeshData* data = DataOf(self))
        data->SetPosition(*position);
}
// The fallback is the identity rotation and not a zeroed quaternion, which would not be a valid
// rotation.
void NavMeshData_INTERNAL_get_rotation(ScriptingObjectPtr self, Quaternionf* rotation)
{
    NavMeshData* data = DataOf(self);
    *rotation = data != nullptr ? data->GetRotation() : Quaternionf::Identity();
}
void NavMeshData_INTERNAL_set_rotation(ScriptingObjectPtr self, const Quaternionf* rotation)
{
    if (NavMeshData* data = DataOf(self))
        data->SetRotation(*rotation);
}

// ---------------------------------------------------------------------------
// NavMeshPath

void NavMeshPath_ctor(ScriptingObjectPtr self)
{
    void** slot = ManagedRecordSlot(self);
    if (slot != nullptr)
        *slot = CreateManagedRecord<NavMeshPath>();
    // Sets the managed m_corners field to null, so a new path starts without a corner array. This
    // is independent of the slot and happens even when no slot was found.
    if (ScriptingFieldPtr corners = ScriptingClassGetFieldFromName(ScriptingObjectGetClass(self), "m_corners"))
    {
        ScriptingObjectPtr none = nullptr;
        ScriptingFieldSetValue(self, corners, none);
    }
}
void NavMeshPath_DestroyNavMeshPath(ScriptingObjectPtr self)
{
    if (void** slot = ManagedRecordSlot(self))
    {
        // The slot is cleared right after the record is destroyed, because the managed object can
        // outlive it and a later call would otherwise follow a pointer to freed memory.
        DestroyManagedRecord(static_cast<NavMeshPath*>(*slot));
        *slot = nullptr;
    }
}

// The path's corners into a temporary buffer of polygon count + 2 entries.
template <class Use> auto WithCorners(const NavMeshPath& path, Use use)
{
    // A corridor of 5 polygons gives room for 7 corners, and an empty one still gets 2 entries, so
    // the buffer is never empty.
    const size_t capacity = path.polygons.Size() + 2;
    std::vector<Vector3f> corners(capacity);
    const int32_t count =
        System() != nullptr ? System()->CalculatePathCorners(corners.data(), int32_t(capacity), path) : 0;
    // Clamped because a negative count converted to size_t would become a huge length. Zero is
    // passed on as an ordinary empty result.
    return use(corners.data(), size_t(std::max(count, 0)));
}

// Fills an array supplied by the script and returns how many corners were written, not how many
// exist. With 7 corners and an array of 4, the first 4 are copied and 4 is returned; with an array
// of 10, the last 3 entries are left as they were.
int32_t NavMeshPath_GetCornersNonAlloc(ScriptingObjectPtr self, ScriptingArrayPtr results)
{
    NavMeshPath* path = ManagedRecordOf<NavMeshPath>(self);
    if (path == nullptr || results == nullptr)
        return 0;
    return WithCorners(*path,
                       [&](const Vector3f* corners, size_t count)
                       {
                           const size_t written = std::min<size_t>(count, ScriptingArrayLength(results));
                           // Covers both a path without corners and a zero-length array, where
                           // there is no element 0 to address.
                           if (written > 0)
                               std::memcpy(ScriptingArrayElementPtr(results, 0, sizeof(Vector3f)), corners,
                                           written * sizeof(Vector3f));
                           return int32_t(written);
                       });
}
// Allocates an array of exactly the corner count, so nothing is cut off as in the version above. A
// path without corners gives an empty array; a missing record gives null.
ScriptingArrayPtr NavMeshPath_CalculateCornersInternal(ScriptingObjectPtr self)
{
    NavMeshPath* path = ManagedRecordOf<NavMeshPath>(self);
    if (path == nullptr)
        return nullptr;
    return WithCorners(*path, [](const Vector3f* corners, size_t count) { return NewVector3Array(corners, count); });
}
// Resizes the polygon corridor of the native record to zero. This function does not set the status
// or the managed m_corners field.
void NavMeshPath_ClearCornersInternal(ScriptingObjectPtr self)
{
    if (NavMeshPath* path = ManagedRecordOf<NavMeshPath>(self))
        path->ResizeCorridor(0);
}
// A path without its native record reports itself as invalid, so the script sees an ordinary
// status value.
int32_t NavMeshPath_get_status(ScriptingObjectPtr self)
{
    NavMeshPath* path = ManagedRecordOf<NavMeshPath>(self);
    return path != nullptr ? path->status : kPathInvalid;
}

// ---------------------------------------------------------------------------
// NavMeshBuilder and the build records

ScriptingArrayPtr NavMeshBuilder_INTERNAL_CALL_CollectSourcesInternal(int32_t layerMask, const AABB* bounds,
                                                                      ScriptingObjectPtr root, bool useBounds,
                                                                      int32_t geometry, int32_t defaultArea,
                                                                      ScriptingArrayPtr markups)
{
    // A null markup array counts as an empty one. The copy below takes all markups in one block,
    // so managed and native markup must have the same size and layout.
    std::vector<NavMeshBuildMarkup> markupList(markups != nullptr ? ScriptingArrayLength(markups) : 0);
    if (!markupList.empty())
        std::memcpy(markupList.data(), ScriptingArrayElementPtr(markups, 0, sizeof(NavMeshBuildMarkup)),
                    markupList.size() * sizeof(NavMeshBuildMarkup));
    DynamicArray<NavMeshBuildSource> sources(kMemTempAlloc);
    // The root is looked up without raising, so a null root reaches the builder as a null
    // Transform. Bounds and root are both passed along, with useBounds telling the builder which
    // applies.
    RuntimeNavMeshBuilder::CollectSources(layerMask, *bounds, NativeObjectOrNull<Transform>(root), useBounds, geometry,
                                          defaultArea, markupList.data(), int32_t(markupList.size()), sources);
    const NavMeshScriptingClasses& classes = GetNavMeshScriptingClasses();
    ScriptingArrayPtr array = ScriptingArrayNew(classes.navMeshBuildSource, sources.Size());
    // Raw copying is allowed only when the managed source struct is laid out like the native one.
    // On a mismatch the array still has the full length, but its elements stay as they were
    // created.
    if (array == nullptr || !classes.buildSourceLayoutMatches)
        return array;
    // The step between elements is the managed element size, while the number of bytes copied is
    // the native struct size. Copying one by one keeps the two separate.
    for (size_t i = 0; i < sources.Size(); ++i)
        std::memcpy(ScriptingArrayElementPtr(array, i, classes.buildSourceElementSize), &sources[i],
                    sizeof(NavMeshBuildSource));
    return array;
}

// The build sources of a managed list, copied out of its item array.
bool ReadSourceList(ScriptingObjectPtr list, std::vector<NavMeshBuildSource>& sources)
{
    ScriptingArrayPtr items = nullptr;
    int32_t count = 0;
    if (list == nullptr)
    {
        RaiseArgumentNullException("sources");
        return false;
    }
    const NavMeshScriptingClasses& classes = GetNavMeshScriptingClasses();
    if (!GetScriptingListContents(list, &items, &count) || !classes.buildSourceLayoutMatches)
        return false;
    // The length is the list's item count and not the length of its item array, since a managed
    // list usually keeps spare capacity behind its last item. A negative count is treated as zero.
    sources.resize(size_t(std::max(count, 0)));
    for (size_t i = 0; i < sources.size(); ++i)
        std::memcpy(&sources[i], ScriptingArrayElementPtr(items, i, classes.buildSourceElementSize),
                    sizeof(NavMeshBuildSource));
    return true;
}

// Builds before returning, so the script waits for the result. False also stands for a missing
// data object or an unreadable source list.
bool NavMeshBuilder_INTERNAL_CALL_UpdateNavMeshDataListInternal(ScriptingObjectPtr managedData,
                                                                const ScriptBuildSettings* settings,
                                                                ScriptingObjectPtr list, const AABB* localBounds)
{
    NavMeshData* data = NativeObjectOrRaise<NavMeshData>(managedData);
    std::vector<NavMeshBuildSource> sources;
    // The order decides which exception the script sees: without the data object the list is not
    // looked at, so only the first error is raised. An empty list is not an error and goes on to
    // the builder with a count of 0.
    if (data == nullptr || !ReadSourceList(list, sources))
        return false;
    return RuntimeNavMeshBuilder::UpdateNavMeshData(*data, FromScript(*settings), sources.data(),
                                                    int32_t(sources.size()), *localBounds);
}

// The asynchronous form plans on the navigation system's build queue; the
// script wrapper holds the operation's first reference.
ScriptingObjectPtr NavMeshBuilder_INTERNAL_CALL_UpdateNavMeshDataAsyncListInternal(ScriptingObjectPtr managedData,
                                                                                   const ScriptBuildSettings* settings,
                                                                                   ScriptingObjectPtr list,
                                                                                   const AABB* localBounds)
{
    NavMeshData* data = NativeObjectOrRaise<NavMeshData>(managedData);
    std::vector<NavMeshBuildSource> sources;
    NavigationSystem* system = GetNavigationSystem();
    // Checking the system before the list means that, without a navigation system, a null list
    // gives a null result and no exception.
    if (data == nullptr || system == nullptr || !ReadSourceList(list, sources))
        return nullptr;
    // The wrapper is made before the build is started. If the class or the object is unavailable,
    // the function leaves with nothing queued and no operation that lacks a holder.
    ScriptingClassPtr klass = GetScriptingType(kAssembly, "SorviEngine", "AsyncOperation");
    ScriptingObjectPtr wrapper = klass != nullptr ? ScriptingObjectNew(klass) : nullptr;
    if (wrapper == nullptr)
        return nullptr;
    // The sources vector is destroyed when this function returns, so the builder must not keep the
    // pointer it is given here.
    AsyncOperation* native = RuntimeNavMeshBuilder::UpdateNavMeshDataAsync(
        &system->GetBuildQueue(), *data, FromScript(*settings), sources.data(), int32_t(sources.size()), *localBounds);
    // Stores the native pointer directly behind the managed object header, which is where the
    // first field of AsyncOperation lies. The managed class must therefore keep its native pointer
    // as its first field.
    std::memcpy(reinterpret_cast<char*>(wrapper) + ScriptingObjectHeaderSize(), &native, sizeof(native));
    return wrapper;
}

// Raises for a missing data object but does nothing without a navigation system, as the build
// queue belongs to that system. It acts on the queue used by the asynchronous update.
void NavMeshBuilder_Cancel(ScriptingObjectPtr managedData)
{
    NavMeshData* data = NativeObjectOrRaise<NavMeshData>(managedData);
    if (NavigationSystem* system = GetNavigationSystem(); data != nullptr && system != nullptr)
        system->GetBuildQueue().Cancel(*data);
}

// Build sources refer to their objects by instance ID. The cast to Component comes before the
// wrapper is fetched, so an ID that names some other kind of object is not handed out as a
// component.
ScriptingObjectPtr NavMeshBuildSource_InternalGetComponent(int32_t instanceID)
{
    return GetScriptingWrapper(ObjectCast<Component>(FindInstanceIDInMap(instanceID)));
}
// Returns the object whatever its type, as there is no cast, in contrast to InternalGetComponent.
ScriptingObjectPtr NavMeshBuildSource_InternalGetObject(int32_t instanceID)
{
    return GetScriptingWrapper(FindInstanceIDInMap(instanceID));
}
// An ID of 0 stands for no root and is answered without a lookup. Other IDs are narrowed to
// GameObject before they are wrapped.
ScriptingObjectPtr NavMeshBuildMarkup_InternalGetRootGO(int32_t instanceID)
{
    return instanceID != 0 ? GetScriptingWrapper(ObjectCast<GameObject>(FindInstanceIDInMap(instanceID))) : nullptr;
}

// Returns only the messages of the validation. The corrected settings are a by-product that
// ValidateBuildSettings requires a place for; they are dropped here, and the script's own record
// stays unchanged.
ScriptingArrayPtr NavMeshBuildSettings_INTERNAL_CALL_InternalValidationReport(const ScriptBuildSettings* settings,
                                                                              const AABB* buildBounds)
{
    NavMeshBuildSettings corrected;
    std::vector<String> messages;
    ValidateBuildSettings(corrected, &messages, FromScript(*settings), *buildBounds);
    return ScriptingStringArrayFromVector(messages);
}

// Joined to each name as adjacent string literals, giving for example
// "SorviEngine.AI.NavMesh::Triangulate". It must stay defined until both tables are built, because
// it is expanded there and not in the list.
#define AI "SorviEngine.AI."
// Each row pairs a managed method with its native function, and the list is expanded twice, once
// per table. A new binding needs a single row here, and the order of rows has no effect on the
// pairing. Several names may share one function, as the Layer and Area names do.
#define SORVI_NAVMESH_QUERY_BINDINGS(X)                                                                                \
    X("NavMesh::INTERNAL_CALL_Raycast", NavMesh_INTERNAL_CALL_Raycast)                                                 \
    X("NavMesh::INTERNAL_CALL_FindClosestEdge", NavMesh_INTERNAL_CALL_FindClosestEdge)                                 \
    X("NavMesh::INTERNAL_CALL_SamplePosition", NavMesh_INTERNAL_CALL_SamplePosition)                                   \
    X("NavMesh::INTERNAL_CALL_RaycastFilter", NavMesh_INTERNAL_CALL_RaycastFilter)                                     \
    X("NavMesh::INTERNAL_CALL_FindClosestEdgeFilter", NavMesh_INTERNAL_CALL_FindClosestEdgeFilter)                     \
    X("NavMesh::INTERNAL_CALL_SamplePositionFilter", NavMesh_INTERNAL_CALL_SamplePositionFilter)                       \
    X("NavMesh::INTERNAL_CALL_CalculatePathInternal", NavMesh_INTERNAL_CALL_CalculatePathInternal)                     \
    X("NavMesh::INTERNAL_CALL_CalculatePathFilterInternal", NavMesh_INTERNAL_CALL_CalculatePathFilterInternal)         \
    X("NavMesh::SetAreaCost", NavMesh_SetAreaCost)                                                                     \
    X("NavMesh::GetAreaCost", NavMesh_GetAreaCost)                                                                     \
    X("NavMesh::SetLayerCost", NavMesh_SetAreaCost)                                                                    \
    X("NavMesh::GetLayerCost", NavMesh_GetAreaCost)                                                                    \
    X("NavMesh::GetAreaFromName", NavMesh_GetAreaFromName)                                                             \
    X("NavMesh::GetNavMeshLayerFromName", NavMesh_GetAreaFromName)                                                     \
    X("NavMesh::SetAvoidancePredictionTime", NavMesh_SetAvoidancePredictionTime)                                       \
    X("NavMesh::GetAvoidancePredictionTime", NavMesh_GetAvoidancePredictionTime)                                       \
    X("NavMesh::SetPathfindingIterationsPerFrame", NavMesh_SetPathfindingIterationsPerFrame)                           \
    X("NavMesh::GetPathfindingIterationsPerFrame", NavMesh_GetPathfindingIterationsPerFrame)                           \
    X("NavMesh::AddNavMeshDataInternal", NavMesh_AddNavMeshDataInternal)                                               \
    X("NavMesh::INTERNAL_CALL_AddNavMeshDataTransformedInternal",                                                      \
      NavMesh_INTERNAL_CALL_AddNavMeshDataTransformedInternal)                                                         \
    X("NavMesh::RemoveNavMeshDataInternal", NavMesh_RemoveNavMeshDataInternal)                                         \
    X("NavMesh::IsValidNavMeshDataHandle", NavMesh_IsValidNavMeshDataHandle)                                           \
    X("NavMesh::InternalSetOwner", NavMesh_InternalSetOwner)                                                           \
    X("NavMesh::InternalGetOwner", NavMesh_InternalGetOwner)                                                           \
    X("NavMesh::INTERNAL_CALL_AddLinkInternal", NavMesh_INTERNAL_CALL_AddLinkInternal)                                 \
    X("NavMesh::RemoveLinkInternal", NavMesh_RemoveLinkInternal)                                                       \
    X("NavMesh::IsValidLinkHandle", NavMesh_IsValidLinkHandle)                                                         \
    X("NavMesh::InternalSetLinkOwner", NavMesh_InternalSetLinkOwner)                                                   \
    X("NavMesh::InternalGetLinkOwner", NavMesh_InternalGetLinkOwner)                                                   \
    X("NavMesh::INTERNAL_CALL_CreateSettings", NavMesh_INTERNAL_CALL_CreateSettings)                                   \
    X("NavMesh::RemoveSettings", NavMesh_RemoveSettings)                                                               \
    X("NavMesh::INTERNAL_CALL_GetSettingsByID", NavMesh_INTERNAL_CALL_GetSettingsByID)                                 \
    X("NavMesh::INTERNAL_CALL_GetSettingsByIndex", NavMesh_INTERNAL_CALL_GetSettingsByIndex)                           \
    X("NavMesh::GetSettingsCount", NavMesh_GetSettingsCount)                                                           \
    X("NavMesh::GetSettingsNameFromID", NavMesh_GetSettingsNameFromID)                                                 \
    X("NavMesh::Triangulate", NavMesh_Triangulate)                                                                     \
    X("NavMesh::TriangulateInternal", NavMesh_TriangulateInternal)                                                     \
    X("NavMesh::AddOffMeshLinks", NavMesh_DoNothing)                                                                   \
    X("NavMesh::RestoreNavMesh", NavMesh_DoNothing)                                                                    \
    X("NavMeshData::Internal_Create", NavMeshData_Internal_Create)                                                     \
    X("NavMeshData::INTERNAL_get_sourceBounds", NavMeshData_INTERNAL_get_sourceBounds)                                 \
    X("NavMeshData::INTERNAL_get_position", NavMeshData_INTERNAL_get_position)                                         \
    X("NavMeshData::INTERNAL_set_position", NavMeshData_INTERNAL_set_position)                                         \
    X("NavMeshData::INTERNAL_get_rotation", NavMeshData_INTERNAL_get_rotation)                                         \
    X("NavMeshData::INTERNAL_set_rotation", NavMeshData_INTERNAL_set_rotation)                                         \
    X("NavMeshPath::.ctor", NavMeshPath_ctor)                                                                          \
    X("NavMeshPath::DestroyNavMeshPath", NavMeshPath_DestroyNavMeshPath)                                               \
    X("NavMeshPath::GetCornersNonAlloc", NavMeshPath_GetCornersNonAlloc)                                               \
    X("NavMeshPath::CalculateCornersInternal", NavMeshPath_CalculateCornersInternal)                                   \
    X("NavMeshPath::ClearCornersInternal", NavMeshPath_ClearCornersInternal)                                           \
    X("NavMeshPath::get_status", NavMeshPath_get_status)                                                               \
    X("NavMeshBuilder::INTERNAL_CALL_CollectSourcesInternal", NavMeshBuilder_INTERNAL_CALL_CollectSourcesInternal)     \
    X("NavMeshBuilder::INTERNAL_CALL_UpdateNavMeshDataListInternal",                                                   \
      NavMeshBuilder_INTERNAL_CALL_UpdateNavMeshDataListInternal)                                                      \
    X("NavMeshBuilder::INTERNAL_CALL_UpdateNavMeshDataAsyncListInternal",                                              \
      NavMeshBuilder_INTERNAL_CALL_UpdateNavMeshDataAsyncListInternal)                                                 \
    X("NavMeshBuilder::Cancel", NavMeshBuilder_Cancel)                                                                 \
    X("NavMeshBuildSource::InternalGetComponent", NavMeshBuildSource_InternalGetComponent)                             \
    X("NavMeshBuildSource::InternalGetObject", NavMeshBuildSource_InternalGetObject)                                   \
    X("NavMeshBuildMarkup::InternalGetRootGO", NavMeshBuildMarkup_InternalGetRootGO)                                   \
    X("NavMeshBuildSettings::INTERNAL_CALL_InternalValidationReport",                                                  \
      NavMeshBuildSettings_INTERNAL_CALL_InternalValidationReport)

// Keeps the first half of a row and drops the second; the macro below does the opposite.
#define SORVI_AI_NAME(name, function) AI name,
// The cast erases the signature, so the compiler cannot notice a mismatch with the managed
// declaration. Parameter order, types and return type have to be compared by hand whenever a
// binding changes.
#define SORVI_AI_FUNCTION(name, function) reinterpret_cast<const void*>(&function),
// Entry i here belongs to entry i of kFunctions, as both come from the same list. The null pointer
// closes the table.
const char* const kNames[] = {SORVI_NAVMESH_QUERY_BINDINGS(SORVI_AI_NAME) nullptr};
const void* const kFunctions[] = {SORVI_NAVMESH_QUERY_BINDINGS(SORVI_AI_FUNCTION) nullptr};
#undef SORVI_AI_FUNCTION
#undef SORVI_AI_NAME
#undef AI
// The terms follow the classes in list order: NavMesh, NavMeshData, NavMeshPath, NavMeshBuilder,
// NavMeshBuildSource, NavMeshBuildMarkup and NavMeshBuildSettings, then the closing null. They add
// up to 60 entries for 59 bindings. Adding or removing a row stops the build until the matching
// term is changed.
static_assert(std::size(kNames) == 39 + 6 + 6 + 4 + 2 + 1 + 1 + 1);
} // namespace

// The only function here visible to other translation units. Managed calls to these methods can be
// resolved only once it has run.
void RegisterNavMeshQueryBindings()
{
    // No length is passed, so the closing null entries must stay at the end of both tables.
    RegisterBindingTable(kNames, kFunctions);
}
