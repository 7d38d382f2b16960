// The least of the navigation script API: the agent's destination and path
// state, and sampling the nearest point of the mesh.
#include "Runtime/Foundation/Registry/AreaRegistry.h"
#include "Runtime/Mono/Bindings/NativeObjectOrRaise.h"
#include "Runtime/Navigation/System/NavMeshAgent.h"
#include "Runtime/Navigation/System/NavigationSystem.h"
#include "Runtime/Objects/ModuleRegistration.h"

namespace
{
// The agent calls below all resolve their object here and test for null, answering 0, false or
// nothing when there is no native agent.
NavMeshAgent* AgentOf(ScriptingObjectPtr self)
{
    return NativeObjectOrRaise<NavMeshAgent>(self);
}

bool NavMeshAgent_INTERNAL_CALL_SetDestination(ScriptingObjectPtr self, const Vector3f* target)
{
    NavMeshAgent* agent = AgentOf(self);
    // The null test comes first, so the target is read only when there is an agent to receive it.
    return agent != nullptr && agent->SetDestination(*target);
}

float NavMeshAgent_get_remainingDistance(ScriptingObjectPtr self)
{
    NavMeshAgent* agent = AgentOf(self);
    return agent != nullptr ? agent->GetRemainingDistance() : 0.0f;
}

bool NavMeshAgent_get_pathPending(ScriptingObjectPtr self)
{
    NavMeshAgent* agent = AgentOf(self);
    // False therefore stands both for no pending path and for no agent.
    return agent != nullptr && agent->IsPathPending();
}

float NavMeshAgent_get_speed(ScriptingObjectPtr self)
{
    NavMeshAgent* agent = AgentOf(self);
    return agent != nullptr ? agent->GetSpeed() : 0.0f;
}

void NavMeshAgent_set_speed(ScriptingObjectPtr self, float speed)
{
    if (NavMeshAgent* agent = AgentOf(self))
        agent->SetSpeed(speed);
}

// Any agent type, the given areas.
bool NavMesh_INTERNAL_CALL_SamplePosition(const Vector3f* position, QueryHit* hit, float maxDistance, int32_t areaMask)
{
    *hit = QueryHit();
    const NavigationSystem* system = GetNavigationSystem();
    // The caller's record was already reset above, so without a navigation system the script sees
    // a default hit and not its old contents.
    if (system == nullptr)
        return false;
    AreaFilter filter;
    // The cast keeps the bits: a script's -1 becomes 0xFFFFFFFF, which has the bit of each area
    // set.
    filter.areaMask = uint32_t(areaMask);
    filter.agentTypeId = -1;
    return system->SamplePosition(*hit, *position, filter, maxDistance);
}

// One list feeds both tables below, so a name and its function share the same index. A new binding
// is one more X line here.
#define SORVI_AI_BINDINGS(X)                                                                                           \
    X("SorviEngine.AI.NavMeshAgent::INTERNAL_CALL_SetDestination", NavMeshAgent_INTERNAL_CALL_SetDestination)          \
    X("SorviEngine.AI.NavMeshAgent::get_remainingDistance", NavMeshAgent_get_remainingDistance)                        \
    X("SorviEngine.AI.NavMeshAgent::get_pathPending", NavMeshAgent_get_pathPending)                                    \
    X("SorviEngine.AI.NavMeshAgent::get_speed", NavMeshAgent_get_speed)                                                \
    X("SorviEngine.AI.NavMeshAgent::set_speed", NavMeshAgent_set_speed)                                                \
    X("SorviEngine.AI.NavMesh::INTERNAL_CALL_SamplePosition", NavMesh_INTERNAL_CALL_SamplePosition)

#define SORVI_AI_NAME(name, function) name,
// The cast drops the function's signature, so the compiler cannot check it against the managed
// declaration; parameters and return type must be kept in step by hand.
#define SORVI_AI_FUNCTION(name, function) reinterpret_cast<const void*>(&function),
// Each entry brings its own comma, so the nullptr lands as the last element: six names and then
// the terminator.
const char* const kBindingNames[] = {SORVI_AI_BINDINGS(SORVI_AI_NAME) nullptr};
const void* const kBindingFunctions[] = {SORVI_AI_BINDINGS(SORVI_AI_FUNCTION) nullptr};
#undef SORVI_AI_FUNCTION
#undef SORVI_AI_NAME

void RegisterAIBindings()
{
    // No count is passed along with the tables, only the two null-terminated arrays.
    RegisterBindingTable(kBindingNames, kBindingFunctions);
}
} // namespace

void RegisterAIModuleArea(RegistrationLevel level)
{
    // The function takes the level as an argument and acts on one of them only, so being called
    // for several levels adds the step once.
    if (level != RegistrationLevel::kCore)
        return;
    AddModuleScriptBindingsStep(&RegisterAIBindings);
}
