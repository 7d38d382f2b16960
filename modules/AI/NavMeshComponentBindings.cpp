// The navigation components as scripts drive them: each binding finds its
// component (the null-reference exception when the managed object has none)
// and calls the component, which logs what needs a placed agent itself.
#include <iterator>

#include "Runtime/Mono/Bindings/ManagedRecordHandles.h"
#include "Runtime/Mono/Bindings/NativeObjectOrRaise.h"
#include "Runtime/Navigation/System/NavMeshAgent.h"
#include "Runtime/Navigation/System/NavMeshObstacle.h"
#include "Runtime/Navigation/System/NavigationSystem.h"
#include "Runtime/Navigation/System/OffMeshLink.h"
#include "Runtime/Objects/Lifetime/InstanceIDMap.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "modules/AI/NavMeshScriptingClasses.h"

namespace
{
// Positive infinity, the remaining distance given when there is no agent: a script comparing it
// with a finite stopping distance does not take a missing agent for one that has arrived.
constexpr float kNoDistance = __builtin_huge_valf();

// Turns the managed self into its native component of class T, or raises the exception and returns
// null. Raising does not leave the binding: control comes back to the caller, so each one tests
// the pointer and then does nothing or returns a neutral value of its own.
template <class T> T* Of(ScriptingObjectPtr self)
{
    return NativeObjectOrRaise<T>(self);
}

// A plain property: the getter gives the type's zero after the exception.
#define SORVI_NAV_VALUE(Class, property, Type, getter, setter)                                                         \
    Type Class##_get_##property(ScriptingObjectPtr self)                                                               \
    {                                                                                                                  \
        Class* component = Of<Class>(self);                                                                            \
        return component != nullptr ? Type(component->getter) : Type();                                                \
    }                                                                                                                  \
    void Class##_set_##property(ScriptingObjectPtr self, Type value)                                                   \
    {                                                                                                                  \
        if (Class* component = Of<Class>(self))                                                                        \
            component->setter;                                                                                         \
    }
// For properties that scripts can only read. The getter argument is pasted after component->, so
// it may be a longer expression, and Type(...) converts the result: hasPath becomes
// NavMeshAgent_get_hasPath, returning bool(component->HasPath()).
#define SORVI_NAV_GETTER(Class, property, Type, getter)                                                                \
    Type Class##_get_##property(ScriptingObjectPtr self)                                                               \
    {                                                                                                                  \
        Class* component = Of<Class>(self);                                                                            \
        return component != nullptr ? Type(component->getter) : Type();                                                \
    }
// A vector property through the reference forms.
#define SORVI_NAV_VECTOR_GETTER(Class, property, getter)                                                               \
    void Class##_INTERNAL_get_##property(ScriptingObjectPtr self, Vector3f* value)                                     \
    {                                                                                                                  \
        Class* component = Of<Class>(self);                                                                            \
        *value = component != nullptr ? Vector3f(component->getter) : Vector3f();                                      \
    }
// Adds a setter to the getter above. Here the setter argument is a bare method name, called with
// (*value), whereas SORVI_NAV_VALUE takes a full call that mentions value itself. Vectors cross by
// pointer in both directions; without a component the getter still writes a default vector, so the
// script's variable is filled, and the setter does nothing.
#define SORVI_NAV_VECTOR(Class, property, getter, setter)                                                              \
    SORVI_NAV_VECTOR_GETTER(Class, property, getter)                                                                   \
    void Class##_INTERNAL_set_##property(ScriptingObjectPtr self, const Vector3f* value)                               \
    {                                                                                                                  \
        if (Class* component = Of<Class>(self))                                                                        \
            component->setter(*value);                                                                                 \
    }

// ---------------------------------------------------------------------------
// NavMeshAgent

bool NavMeshAgent_SetDestination(ScriptingObjectPtr self, const Vector3f* target)
{
    // Serves two table entries, the SetDestination call and the setter of destination, so both
    // take the same way into the agent. False covers a missing agent as well as a target the agent
    // refused.
    NavMeshAgent* agent = Of<NavMeshAgent>(self);
    return agent != nullptr && agent->SetDestination(*target);
}
// destination gets only a getter here, its setter being the function above. steeringTarget and
// desiredVelocity have no setter at all, so scripts can only read them.
SORVI_NAV_VECTOR_GETTER(NavMeshAgent, destination, GetDestination())
SORVI_NAV_VALUE(NavMeshAgent, stoppingDistance, float, GetStoppingDistance(), SetStoppingDistance(value))
SORVI_NAV_VECTOR(NavMeshAgent, velocity, GetVelocity(), SetVelocity)
SORVI_NAV_VECTOR(NavMeshAgent, nextPosition, GetNextPosition(), SetNextPosition)
SORVI_NAV_VECTOR_GETTER(NavMeshAgent, steeringTarget, GetSteeringTarget())
SORVI_NAV_VECTOR_GETTER(NavMeshAgent, desiredVelocity, GetDesiredVelocity())
float NavMeshAgent_get_remainingDistance(ScriptingObjectPtr self)
{
    // Written out because the fallback of SORVI_NAV_GETTER is zero, which would read as an agent
    // already at its goal.
    NavMeshAgent* agent = Of<NavMeshAgent>(self);
    return agent != nullptr ? agent->GetRemainingDistance() : kNoDistance;
}
// The word value in the setter argument is the parameter of the generated function, so the body
// becomes component->SetBaseOffset(value). Renaming that parameter in the macro would break each
// of these lines.
SORVI_NAV_VALUE(NavMeshAgent, baseOffset, float, GetBaseOffset(), SetBaseOffset(value))
SORVI_NAV_GETTER(NavMeshAgent, isOnOffMeshLink, bool, IsOnOffMeshLink())
void NavMeshAgent_ActivateCurrentOffMeshLink(ScriptingObjectPtr self, bool activated)
{
    if (NavMeshAgent* agent = Of<NavMeshAgent>(self))
        agent->ActivateCurrentOffMeshLink(activated);
}
// The whole record, zero when there is no such link.
OffMeshLinkData NavMeshAgent_GetCurrentOffMeshLinkDataInternal(ScriptingObjectPtr self)
{
    // On a false return the record is replaced as a whole, so nothing the call may have written
    // before failing reaches the script. It goes back by value, so its layout has to agree with
    // the managed struct that receives it.
    OffMeshLinkData data;
    if (NavMeshAgent* agent = Of<NavMeshAgent>(self); agent != nullptr && !agent->GetCurrentOffMeshLinkData(data))
        data = OffMeshLinkData();
    return data;
}
// Works as the binding for the current link does: a false return from the agent again replaces the
// whole record.
OffMeshLinkData NavMeshAgent_GetNextOffMeshLinkDataInternal(ScriptingObjectPtr self)
{
    OffMeshLinkData data;
    if (NavMeshAgent* agent = Of<NavMeshAgent>(self); agent != nullptr && !agent->GetNextOffMeshLinkData(data))
        data = OffMeshLinkData();
    return data;
}
void NavMeshAgent_CompleteOffMeshLink(ScriptingObjectPtr self)
{
    if (NavMeshAgent* agent = Of<NavMeshAgent>(self))
        agent->CompleteOffMeshLink();
}
// The state of these switches lives in the agent and the bindings cache nothing, so a read after a
// write shows what the agent holds, not a copy of the value passed.
SORVI_NAV_VALUE(NavMeshAgent, autoTraverseOffMeshLink, bool, GetAutoTraverseOffMeshLink(),
                SetAutoTraverseOffMeshLink(value))
SORVI_NAV_VALUE(NavMeshAgent, autoBraking, bool, GetAutoBraking(), SetAutoBraking(value))
SORVI_NAV_VALUE(NavMeshAgent, autoRepath, bool, GetAutoRepath(), SetAutoRepath(value))
SORVI_NAV_GETTER(NavMeshAgent, hasPath, bool, HasPath())
SORVI_NAV_GETTER(NavMeshAgent, pathPending, bool, IsPathPending())
SORVI_NAV_GETTER(NavMeshAgent, isPathStale, bool, IsPathStale())
SORVI_NAV_GETTER(NavMeshAgent, pathStatus, int32_t, GetPathStatus())
SORVI_NAV_VECTOR_GETTER(NavMeshAgent, pathEndPosition, GetPathEndPosition())
bool NavMeshAgent_INTERNAL_CALL_Warp(ScriptingObjectPtr self, const Vector3f* position)
{
    // The position is read only once the agent is found, and false stands both for a missing agent
    // and for a warp the agent turned down.
    NavMeshAgent* agent = Of<NavMeshAgent>(self);
    return agent != nullptr && agent->Warp(*position);
}
void NavMeshAgent_INTERNAL_CALL_Move(ScriptingObjectPtr self, const Vector3f* offset)
{
    if (NavMeshAgent* agent = Of<NavMeshAgent>(self))
        agent->Move(*offset);
}
// StopInternal, Resume and the setter of isStopped all end in SetStopped: the first passes true,
// the second false, the third the script's value. A change to what stopping does belongs in the
// agent, where it reaches all three.
void NavMeshAgent_StopInternal(ScriptingObjectPtr self)
{
    if (NavMeshAgent* agent = Of<NavMeshAgent>(self))
        agent->SetStopped(true);
}
void NavMeshAgent_Resume(ScriptingObjectPtr self)
{
    if (NavMeshAgent* agent = Of<NavMeshAgent>(self))
        agent->SetStopped(false);
}
SORVI_NAV_VALUE(NavMeshAgent, isStopped, bool, IsStopped(), SetStopped(value))
void NavMeshAgent_ResetPath(ScriptingObjectPtr self)
{
    if (NavMeshAgent* agent = Of<NavMeshAgent>(self))
        agent->ResetPath();
}
// A null path is the null-reference exception "(null)".
NavMeshPath* PathArgument(ScriptingObjectPtr path)
{
    // Tested before the record is looked up, so ManagedRecordOf is given only a non-null managed
    // object. The null result tells the callers to stop, the exception being raised already.
    if (path == nullptr)
    {
        RaiseNullReferenceExceptionFormat("(null)");
        return nullptr;
    }
    // The pointer is borrowed from the managed object's record: the bindings use it within the
    // call and do not free it.
    return ManagedRecordOf<NavMeshPath>(path);
}
// The agent is looked up first, and the path only if there is an agent, so a call with both
// missing raises one exception, the one for self. path stays null when either is missing, which is
// why the single test of path also guards the use of agent.
bool NavMeshAgent_SetPath(ScriptingObjectPtr self, ScriptingObjectPtr managedPath)
{
    NavMeshAgent* agent = Of<NavMeshAgent>(self);
    NavMeshPath* path = agent != nullptr ? PathArgument(managedPath) : nullptr;
    return path != nullptr && agent->SetPath(*path);
}
// Keeps the order of checks of SetPath, but here the managed path receives the data. A missing
// agent or path leaves everything as it was.
void NavMeshAgent_CopyPathTo(ScriptingObjectPtr self, ScriptingObjectPtr managedPath)
{
    NavMeshAgent* agent = Of<NavMeshAgent>(self);
    if (NavMeshPath* path = agent != nullptr ? PathArgument(managedPath) : nullptr)
        agent->CopyPathTo(*path);
}
// The hit is cleared before the agent is looked up, so the script's structure does not keep an
// earlier result when the agent is missing. Raycast and SamplePathPosition do the same.
bool NavMeshAgent_FindClosestEdge(ScriptingObjectPtr self, QueryHit* hit)
{
    *hit = QueryHit();
    NavMeshAgent* agent = Of<NavMeshAgent>(self);
    return agent != nullptr && agent->FindClosestEdge(*hit);
}
// Only the target comes from the script; the rest of the ray is left to the agent. The agent's
// result is passed on unchanged, so a missing agent differs from a false result only by the
// exception.
bool NavMeshAgent_INTERNAL_CALL_Raycast(ScriptingObjectPtr self, const Vector3f* target, QueryHit* hit)
{
    *hit = QueryHit();
    NavMeshAgent* agent = Of<NavMeshAgent>(self);
    return agent != nullptr && agent->Raycast(*target, *hit);
}
bool NavMeshAgent_INTERNAL_CALL_CalculatePathInternal(ScriptingObjectPtr self, const Vector3f* target,
                                                      ScriptingObjectPtr managedPath)
{
    NavMeshAgent* agent = Of<NavMeshAgent>(self);
    NavMeshPath* path = agent != nullptr ? PathArgument(managedPath) : nullptr;
    // The agent answers with a number and only one above zero counts as success: 1 gives true, 0
    // gives false.
    return path != nullptr && agent->CalculatePathInternal(*target, *path) > 0;
}
// The mask arrives signed, as scripts hold it; -1 has all 32 bits set.
bool NavMeshAgent_SamplePathPosition(ScriptingObjectPtr self, int32_t areaMask, float maxDistance, QueryHit* hit)
{
    *hit = QueryHit();
    NavMeshAgent* agent = Of<NavMeshAgent>(self);
    return agent != nullptr && agent->SamplePathPosition(areaMask, maxDistance, *hit);
}
// Also registered as GetLayerCost, so scripts using either name read the same cost. The area index
// goes on as it came, its range being the agent's concern.
float NavMeshAgent_GetAreaCost(ScriptingObjectPtr self, int32_t area)
{
    NavMeshAgent* agent = Of<NavMeshAgent>(self);
    return agent != nullptr ? agent->GetAreaCost(area) : 0.0f;
}
// Also registered as SetLayerCost. Limits on area or cost have to be enforced in the agent, as the
// binding applies none.
void NavMeshAgent_SetAreaCost(ScriptingObjectPtr self, int32_t area, float cost)
{
    if (NavMeshAgent* agent = Of<NavMeshAgent>(self))
        agent->SetAreaCost(area, cost);
}
// The agent gives its owner as a native object, while scripts need the managed one, hence the
// wrapper. Without an agent no wrapper is asked for.
ScriptingObjectPtr NavMeshAgent_GetOwnerInternal(ScriptingObjectPtr self)
{
    NavMeshAgent* agent = Of<NavMeshAgent>(self);
    return agent != nullptr ? GetScriptingWrapper(agent->GetOwnerInternal()) : nullptr;
}
// The script's signed value is cast to unsigned bits for the agent, so -1 becomes 0xffffffff. The
// same pair of functions is registered as walkableMask too. Further down, the three update
// properties read one shared GetSyncFlags() value, each testing its own flag; the conversion to
// bool makes a nonzero result true, while each setter is a call of its own.
SORVI_NAV_VALUE(NavMeshAgent, areaMask, int32_t, GetAreaMask(), SetAreaMask(uint32_t(value)))
SORVI_NAV_VALUE(NavMeshAgent, speed, float, GetSpeed(), SetSpeed(value))
SORVI_NAV_VALUE(NavMeshAgent, angularSpeed, float, GetAngularSpeed(), SetAngularSpeed(value))
SORVI_NAV_VALUE(NavMeshAgent, acceleration, float, GetAcceleration(), SetAcceleration(value))
SORVI_NAV_VALUE(NavMeshAgent, updatePosition, bool, GetSyncFlags() & kAgentSyncPosition, SetUpdatePosition(value))
SORVI_NAV_VALUE(NavMeshAgent, updateRotation, bool, GetSyncFlags() & kAgentSyncRotation, SetUpdateRotation(value))
SORVI_NAV_VALUE(NavMeshAgent, updateUpAxis, bool, GetSyncFlags() & kAgentSyncUpAxis, SetUpdateUpAxis(value))
SORVI_NAV_VALUE(NavMeshAgent, radius, float, GetRadius(), SetRadius(value))
SORVI_NAV_VALUE(NavMeshAgent, height, float, GetHeight(), SetHeight(value))
SORVI_NAV_VALUE(NavMeshAgent, obstacleAvoidanceType, int32_t, GetObstacleAvoidanceType(),
                SetObstacleAvoidanceType(value))
SORVI_NAV_VALUE(NavMeshAgent, avoidancePriority, int32_t, GetAvoidancePriority(), SetAvoidancePriority(value))
SORVI_NAV_GETTER(NavMeshAgent, isOnNavMesh, bool, IsOnNavMesh())

// ---------------------------------------------------------------------------
// NavMeshObstacle: scripts see the full size, the obstacle keeps half extents.

SORVI_NAV_VALUE(NavMeshObstacle, height, float, GetExtents().y * 2.0f, SetHeight(value))
SORVI_NAV_VALUE(NavMeshObstacle, radius, float, GetExtents().x, SetRadius(value))
SORVI_NAV_VECTOR(NavMeshObstacle, velocity, GetVelocity(), SetVelocity)
SORVI_NAV_VALUE(NavMeshObstacle, carving, bool, GetCarving(), SetCarving(value))
SORVI_NAV_VALUE(NavMeshObstacle, carveOnlyStationary, bool, GetCarveOnlyStationary(), SetCarveOnlyStationary(value))
SORVI_NAV_VALUE(NavMeshObstacle, carvingMoveThreshold, float, GetMoveThreshold(), SetMoveThreshold(value))
SORVI_NAV_VALUE(NavMeshObstacle, carvingTimeToStationary, float, GetTimeToStationary(), SetTimeToStationary(value))
SORVI_NAV_VALUE(NavMeshObstacle, shape, int32_t, GetShape(), SetShape(value))
SORVI_NAV_VECTOR(NavMeshObstacle, center, GetCenter(), SetCenter)
SORVI_NAV_VECTOR_GETTER(NavMeshObstacle, size, GetExtents() * 2.0f)
void NavMeshObstacle_INTERNAL_set_size(ScriptingObjectPtr self, const Vector3f* size)
{
    // With extents (1, 2, 3) the size getter gives (2, 4, 6) and the height getter 4, while the
    // radius getter gives extents.x as it is, 1. The three are views of one stored vector, so
    // setting one can change what the others read.
    if (NavMeshObstacle* obstacle = Of<NavMeshObstacle>(self))
        obstacle->SetSize(*size); // stores half the size as the extents
}
void NavMeshObstacle_FitExtents(ScriptingObjectPtr self)
{
    if (NavMeshObstacle* obstacle = Of<NavMeshObstacle>(self))
        obstacle->FitExtents();
}

// ---------------------------------------------------------------------------
// OffMeshLink

SORVI_NAV_VALUE(OffMeshLink, activated, bool, GetActivated(), SetActivated(value))
SORVI_NAV_GETTER(OffMeshLink, occupied, bool, IsOccupied())
SORVI_NAV_VALUE(OffMeshLink, costOverride, float, GetCostOverride(), SetCostOverride(value))
SORVI_NAV_VALUE(OffMeshLink, biDirectional, bool, GetBiDirectional(), SetBiDirectional(value))
SORVI_NAV_VALUE(OffMeshLink, area, int32_t, GetArea(), SetArea(uint32_t(value)))
SORVI_NAV_VALUE(OffMeshLink, autoUpdatePositions, bool, GetAutoUpdatePositions(), SetAutoUpdatePositions(value))
ScriptingObjectPtr OffMeshLink_get_startTransform(ScriptingObjectPtr self)
{
    // The two transform properties are written out because they convert between native and managed
    // objects, which the property macros do not do.
    OffMeshLink* link = Of<OffMeshLink>(self);
    return link != nullptr ? GetScriptingWrapper(link->GetStartTransform()) : nullptr;
}
void OffMeshLink_set_startTransform(ScriptingObjectPtr self, ScriptingObjectPtr transform)
{
    // The link itself must exist, but the transform may be missing: it is looked up with
    // NativeObjectOrNull rather than Of, and the result goes to the link even when it is null.
    if (OffMeshLink* link = Of<OffMeshLink>(self))
        link->SetStartTransform(NativeObjectOrNull<Transform>(transform));
}
ScriptingObjectPtr OffMeshLink_get_endTransform(ScriptingObjectPtr self)
{
    OffMeshLink* link = Of<OffMeshLink>(self);
    return link != nullptr ? GetScriptingWrapper(link->GetEndTransform()) : nullptr;
}
// Treats a missing transform as the start does. Neither setter calls RebuildConnection from here;
// scripts have UpdatePositions to ask for that.
void OffMeshLink_set_endTransform(ScriptingObjectPtr self, ScriptingObjectPtr transform)
{
    if (OffMeshLink* link = Of<OffMeshLink>(self))
        link->SetEndTransform(NativeObjectOrNull<Transform>(transform));
}
void OffMeshLink_UpdatePositions(ScriptingObjectPtr self)
{
    // The binding does not look at autoUpdatePositions, so an explicit call asks for the rebuild
    // whether or not automatic updating is on.
    if (OffMeshLink* link = Of<OffMeshLink>(self))
        link->RebuildConnection();
}

// There is no self here, only an instance ID, so Of and its exception play no part. The object is
// looked up afresh on each call, not through a kept pointer, and ObjectCast narrows it to
// OffMeshLink before a wrapper is asked for.
ScriptingObjectPtr OffMeshLinkData_GetOffMeshLinkInternal(int32_t instanceID)
{
    return GetScriptingWrapper(ObjectCast<OffMeshLink>(FindInstanceIDInMap(instanceID)));
}

#undef SORVI_NAV_VECTOR
#undef SORVI_NAV_VECTOR_GETTER
#undef SORVI_NAV_GETTER
#undef SORVI_NAV_VALUE

// Each class's bindings in its table order; a property Name of Class stands
// for its get_ and set_ entries.
#define SORVI_PROPERTY(X, Class, name, function)                                                                       \
    X(#Class "::get_" #name, Class##_get_##function)                                                                   \
    X(#Class "::set_" #name, Class##_set_##function)
// Takes one name for both the entry and the function, so unlike SORVI_PROPERTY it cannot register
// a second name for the same pair. The prefix is part of both: size on NavMeshObstacle gives
// "NavMeshObstacle::INTERNAL_get_size" with NavMeshObstacle_INTERNAL_get_size, then the set_ pair.
#define SORVI_VECTOR(X, Class, name)                                                                                   \
    X(#Class "::INTERNAL_get_" #name, Class##_INTERNAL_get_##name)                                                     \
    X(#Class "::INTERNAL_set_" #name, Class##_INTERNAL_set_##name)
// The one list that yields both the names and the functions, depending on the macro passed as X. A
// binding left out of it is not registered under a name. Some functions appear twice to serve two
// names: SORVI_PROPERTY(X, OffMeshLink, navMeshLayer, area) registers
// "OffMeshLink::get_navMeshLayer" with OffMeshLink_get_area, so both properties reach the same
// stored area.
#define SORVI_NAVMESH_COMPONENT_BINDINGS(X)                                                                            \
    X("NavMeshAgent::INTERNAL_CALL_SetDestination", NavMeshAgent_SetDestination)                                       \
    X("NavMeshAgent::INTERNAL_set_destination", NavMeshAgent_SetDestination)                                           \
    X("NavMeshAgent::INTERNAL_get_destination", NavMeshAgent_INTERNAL_get_destination)                                 \
    SORVI_PROPERTY(X, NavMeshAgent, stoppingDistance, stoppingDistance)                                                \
    SORVI_VECTOR(X, NavMeshAgent, velocity)                                                                            \
    SORVI_VECTOR(X, NavMeshAgent, nextPosition)                                                                        \
    X("NavMeshAgent::INTERNAL_get_steeringTarget", NavMeshAgent_INTERNAL_get_steeringTarget)                           \
    X("NavMeshAgent::INTERNAL_get_desiredVelocity", NavMeshAgent_INTERNAL_get_desiredVelocity)                         \
    X("NavMeshAgent::get_remainingDistance", NavMeshAgent_get_remainingDistance)                                       \
    SORVI_PROPERTY(X, NavMeshAgent, baseOffset, baseOffset)                                                            \
    X("NavMeshAgent::get_isOnOffMeshLink", NavMeshAgent_get_isOnOffMeshLink)                                           \
    X("NavMeshAgent::ActivateCurrentOffMeshLink", NavMeshAgent_ActivateCurrentOffMeshLink)                             \
    X("NavMeshAgent::GetCurrentOffMeshLinkDataInternal", NavMeshAgent_GetCurrentOffMeshLinkDataInternal)               \
    X("NavMeshAgent::GetNextOffMeshLinkDataInternal", NavMeshAgent_GetNextOffMeshLinkDataInternal)                     \
    X("NavMeshAgent::CompleteOffMeshLink", NavMeshAgent_CompleteOffMeshLink)                                           \
    SORVI_PROPERTY(X, NavMeshAgent, autoTraverseOffMeshLink, autoTraverseOffMeshLink)                                  \
    SORVI_PROPERTY(X, NavMeshAgent, autoBraking, autoBraking)                                                          \
    SORVI_PROPERTY(X, NavMeshAgent, autoRepath, autoRepath)                                                            \
    X("NavMeshAgent::get_hasPath", NavMeshAgent_get_hasPath)                                                           \
    X("NavMeshAgent::get_pathPending", NavMeshAgent_get_pathPending)                                                   \
    X("NavMeshAgent::get_isPathStale", NavMeshAgent_get_isPathStale)                                                   \
    X("NavMeshAgent::get_pathStatus", NavMeshAgent_get_pathStatus)                                                     \
    X("NavMeshAgent::INTERNAL_get_pathEndPosition", NavMeshAgent_INTERNAL_get_pathEndPosition)                         \
    X("NavMeshAgent::INTERNAL_CALL_Warp", NavMeshAgent_INTERNAL_CALL_Warp)                                             \
    X("NavMeshAgent::INTERNAL_CALL_Move", NavMeshAgent_INTERNAL_CALL_Move)                                             \
    X("NavMeshAgent::StopInternal", NavMeshAgent_StopInternal)                                                         \
    X("NavMeshAgent::Resume", NavMeshAgent_Resume)                                                                     \
    SORVI_PROPERTY(X, NavMeshAgent, isStopped, isStopped)                                                              \
    X("NavMeshAgent::ResetPath", NavMeshAgent_ResetPath)                                                               \
    X("NavMeshAgent::SetPath", NavMeshAgent_SetPath)                                                                   \
    X("NavMeshAgent::CopyPathTo", NavMeshAgent_CopyPathTo)                                                             \
    X("NavMeshAgent::FindClosestEdge", NavMeshAgent_FindClosestEdge)                                                   \
    X("NavMeshAgent::INTERNAL_CALL_Raycast", NavMeshAgent_INTERNAL_CALL_Raycast)                                       \
    X("NavMeshAgent::INTERNAL_CALL_CalculatePathInternal", NavMeshAgent_INTERNAL_CALL_CalculatePathInternal)           \
    X("NavMeshAgent::SamplePathPosition", NavMeshAgent_SamplePathPosition)                                             \
    X("NavMeshAgent::GetAreaCost", NavMeshAgent_GetAreaCost)                                                           \
    X("NavMeshAgent::GetLayerCost", NavMeshAgent_GetAreaCost)                                                          \
    X("NavMeshAgent::SetAreaCost", NavMeshAgent_SetAreaCost)                                                           \
    X("NavMeshAgent::SetLayerCost", NavMeshAgent_SetAreaCost)                                                          \
    X("NavMeshAgent::GetOwnerInternal", NavMeshAgent_GetOwnerInternal)                                                 \
    X("NavMeshAgent::get_areaMask", NavMeshAgent_get_areaMask)                                                         \
    X("NavMeshAgent::get_walkableMask", NavMeshAgent_get_areaMask)                                                     \
    X("NavMeshAgent::set_areaMask", NavMeshAgent_set_areaMask)                                                         \
    X("NavMeshAgent::set_walkableMask", NavMeshAgent_set_areaMask)                                                     \
    SORVI_PROPERTY(X, NavMeshAgent, speed, speed)                                                                      \
    SORVI_PROPERTY(X, NavMeshAgent, angularSpeed, angularSpeed)                                                        \
    SORVI_PROPERTY(X, NavMeshAgent, acceleration, acceleration)                                                        \
    SORVI_PROPERTY(X, NavMeshAgent, updatePosition, updatePosition)                                                    \
    SORVI_PROPERTY(X, NavMeshAgent, updateRotation, updateRotation)                                                    \
    SORVI_PROPERTY(X, NavMeshAgent, updateUpAxis, updateUpAxis)                                                        \
    SORVI_PROPERTY(X, NavMeshAgent, radius, radius)                                                                    \
    SORVI_PROPERTY(X, NavMeshAgent, height, height)                                                                    \
    SORVI_PROPERTY(X, NavMeshAgent, obstacleAvoidanceType, obstacleAvoidanceType)                                      \
    SORVI_PROPERTY(X, NavMeshAgent, avoidancePriority, avoidancePriority)                                              \
    X("NavMeshAgent::get_isOnNavMesh", NavMeshAgent_get_isOnNavMesh)                                                   \
    SORVI_PROPERTY(X, NavMeshObstacle, height, height)                                                                 \
    SORVI_PROPERTY(X, NavMeshObstacle, radius, radius)                                                                 \
    SORVI_VECTOR(X, NavMeshObstacle, velocity)                                                                         \
    SORVI_PROPERTY(X, NavMeshObstacle, carving, carving)                                                               \
    SORVI_PROPERTY(X, NavMeshObstacle, carveOnlyStationary, carveOnlyStationary)                                       \
    SORVI_PROPERTY(X, NavMeshObstacle, carvingMoveThreshold, carvingMoveThreshold)                                     \
    SORVI_PROPERTY(X, NavMeshObstacle, carvingTimeToStationary, carvingTimeToStationary)                               \
    SORVI_PROPERTY(X, NavMeshObstacle, shape, shape)                                                                   \
    SORVI_VECTOR(X, NavMeshObstacle, center)                                                                           \
    SORVI_VECTOR(X, NavMeshObstacle, size)                                                                             \
    X("NavMeshObstacle::FitExtents", NavMeshObstacle_FitExtents)                                                       \
    SORVI_PROPERTY(X, OffMeshLink, activated, activated)                                                               \
    X("OffMeshLink::get_occupied", OffMeshLink_get_occupied)                                                           \
    SORVI_PROPERTY(X, OffMeshLink, costOverride, costOverride)                                                         \
    SORVI_PROPERTY(X, OffMeshLink, biDirectional, biDirectional)                                                       \
    SORVI_PROPERTY(X, OffMeshLink, area, area)                                                                         \
    SORVI_PROPERTY(X, OffMeshLink, navMeshLayer, area)                                                                 \
    SORVI_PROPERTY(X, OffMeshLink, autoUpdatePositions, autoUpdatePositions)                                           \
    SORVI_PROPERTY(X, OffMeshLink, startTransform, startTransform)                                                     \
    SORVI_PROPERTY(X, OffMeshLink, endTransform, endTransform)                                                         \
    X("OffMeshLink::UpdatePositions", OffMeshLink_UpdatePositions)                                                     \
    X("OffMeshLinkData::GetOffMeshLinkInternal", OffMeshLinkData_GetOffMeshLinkInternal)

// Adjacent string literals join, so "NavMeshAgent::Resume" is stored as
// "SorviEngine.AI.NavMeshAgent::Resume". The comma at the end separates the entries and lets
// nullptr follow the last one.
#define SORVI_AI_NAME(name, function) "SorviEngine.AI." name,
// The functions have different signatures, so the cast brings them to one pointer type for the
// array. The signature is lost there: parameters and return type have to match the script's
// declaration without the compiler comparing them.
#define SORVI_AI_FUNCTION(name, function) reinterpret_cast<const void*>(&function),
const char* const kNames[] = {SORVI_NAVMESH_COMPONENT_BINDINGS(SORVI_AI_NAME) nullptr};
// Expanded from the same list as kNames, so index i holds the function for name i, and both end in
// nullptr. Building either array in another way would put that pairing at risk.
const void* const kFunctions[] = {SORVI_NAVMESH_COMPONENT_BINDINGS(SORVI_AI_FUNCTION) nullptr};
#undef SORVI_AI_FUNCTION
#undef SORVI_AI_NAME
#undef SORVI_VECTOR
#undef SORVI_PROPERTY
// Counts the agent, obstacle, link and link data entries in that order, 114 with the terminator. A
// property counts twice, for get_ and set_, so one more on the agent turns 73 into 75. An entry
// dropped or repeated by mistake stops the build. Only kNames is measured, which suffices because
// kFunctions comes from the same list.
static_assert(std::size(kNames) == 73 + 21 + 18 + 1 + 1); // and the terminator
} // namespace

// RegisterAIBindings runs this before the query bindings. The functions are local to this file, so
// the table is what makes them reachable by name. Both arrays live as long as the program, so
// pointers into them stay valid after the call.
void RegisterNavMeshComponentBindings()
{
    RegisterBindingTable(kNames, kFunctions);
}
