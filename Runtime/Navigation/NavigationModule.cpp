#include "Runtime/Navigation/NavigationModule.h"

#include "Runtime/Mono/Bindings/NativeObjectOrRaise.h"
#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Objects/TypeRegistry.h"

namespace
{
NavMeshData* DataOf(ScriptingObjectPtr self)
{
    return NativeObjectOrRaise<NavMeshData>(self);
}

// A new (not loaded) data object bound to the script's object.
void NavMeshData_Internal_Create(ScriptingObjectPtr self, int32_t agentTypeID)
{
    NavMeshData* data = Object::Produce<NavMeshData>();
    if (data == nullptr)
        return;
    data->SetLinkAgentTypeID(agentTypeID);
    BindScriptingWrapper(self, data);
}
void NavMeshData_INTERNAL_get_sourceBounds(ScriptingObjectPtr self, AABB* bounds)
{
    if (NavMeshData* data = DataOf(self))
        *bounds = data->GetSourceBounds();
}
void NavMeshData_INTERNAL_get_position(ScriptingObjectPtr self, Vector3f* position)
{
    if (NavMeshData* data = DataOf(self))
        *position = data->GetPosition();
}
void NavMeshData_INTERNAL_set_position(ScriptingObjectPtr self, const Vector3f* position)
{
    if (NavMeshData* data = DataOf(self))
        data->SetPosition(*position);
}
void NavMeshData_INTERNAL_get_rotation(ScriptingObjectPtr self, Quaternionf* rotation)
{
    if (NavMeshData* data = DataOf(self))
        *rotation = data->GetRotation();
}
void NavMeshData_INTERNAL_set_rotation(ScriptingObjectPtr self, const Quaternionf* rotation)
{
    if (NavMeshData* data = DataOf(self))
        data->SetRotation(*rotation);
}

#define SORVI_NAVMESHDATA_BINDINGS(X)                                                                                  \
    X(Internal_Create)                                                                                                 \
    X(INTERNAL_get_sourceBounds)                                                                                       \
    X(INTERNAL_get_position)                                                                                           \
    X(INTERNAL_set_position)                                                                                           \
    X(INTERNAL_get_rotation)                                                                                           \
    X(INTERNAL_set_rotation)

#define SORVI_NAVMESHDATA_NAME(method) "SorviEngine.AI.NavMeshData::" #method,
#define SORVI_NAVMESHDATA_FUNCTION(method) reinterpret_cast<const void*>(&NavMeshData_##method),
const char* const kNavMeshDataBindingNames[] = {SORVI_NAVMESHDATA_BINDINGS(SORVI_NAVMESHDATA_NAME) nullptr};
const void* const kNavMeshDataBindingFunctions[] = {SORVI_NAVMESHDATA_BINDINGS(SORVI_NAVMESHDATA_FUNCTION) nullptr};
#undef SORVI_NAVMESHDATA_FUNCTION
#undef SORVI_NAVMESHDATA_NAME

void RegisterNavigationBindings()
{
    RegisterBindingTable(kNavMeshDataBindingNames, kNavMeshDataBindingFunctions);
}
} // namespace

void RegisterNavigationClasses(TypeRegistry& registry)
{
    RegisterObjectClass<NavMeshProjectSettings>(registry, {126, "NavMeshProjectSettings"});
    RegisterObjectClass<NavMeshData>(registry, {238, "NavMeshData"});
    RegisterObjectClass<NavMeshAgent>(registry, {195, "NavMeshAgent"});
    RegisterObjectClass<NavMeshSettings>(registry, {196, "NavMeshSettings"});
    RegisterObjectClass<OffMeshLink>(registry, {191, "OffMeshLink"});
    RegisterObjectClass<NavMeshObstacle>(registry, {208, "NavMeshObstacle"});
}

void RegisterNavigationModule(TypeRegistry& registry)
{
    RegisterNavigationClasses(registry);
    AddModuleScriptBindingsStep(&RegisterNavigationBindings);
}

const char* const* GetNavMeshDataBindingNames()
{
    return kNavMeshDataBindingNames;
}
