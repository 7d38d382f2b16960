#include "Runtime/Navigation/NavigationModule.h"
#include "Runtime/Navigation/System/NavigationSystem.h"

#include <vector>

#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Mono/Bindings/NativeObjectOrRaise.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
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

// SorviEngine.AI.NavMesh: areas and agent types of the project settings.
// A lookup that finds no agent type answers a default record with id -1.
NavMeshBuildSettings SettingsOrNone(const NavMeshBuildSettings* settings)
{
    if (settings != nullptr)
        return *settings;
    NavMeshBuildSettings none;
    none.agentTypeID = -1;
    return none;
}
void NavMesh_INTERNAL_CALL_CreateSettings(NavMeshBuildSettings* value)
{
    NavMeshProjectSettings* project = GetNavMeshProjectSettings();
    *value = project != nullptr ? project->CreateSettings() : SettingsOrNone(nullptr);
}
void NavMesh_RemoveSettings(int32_t agentTypeID)
{
    if (NavMeshProjectSettings* project = GetNavMeshProjectSettings())
        project->RemoveSettings(agentTypeID);
}
void NavMesh_INTERNAL_CALL_GetSettingsByID(int32_t agentTypeID, NavMeshBuildSettings* value)
{
    const NavMeshProjectSettings* project = GetNavMeshProjectSettings();
    *value = SettingsOrNone(project != nullptr ? project->GetSettingsByID(agentTypeID) : nullptr);
}
void NavMesh_INTERNAL_CALL_GetSettingsByIndex(int32_t index, NavMeshBuildSettings* value)
{
    const NavMeshProjectSettings* project = GetNavMeshProjectSettings();
    *value = SettingsOrNone(project != nullptr ? project->GetSettingsByIndex(index) : nullptr);
}
int32_t NavMesh_GetSettingsCount()
{
    const NavMeshProjectSettings* project = GetNavMeshProjectSettings();
    return project != nullptr ? project->GetSettingsCount() : 0;
}
ScriptingStringPtr NavMesh_GetSettingsNameFromID(int32_t agentTypeID)
{
    const NavMeshProjectSettings* project = GetNavMeshProjectSettings();
    const String* name = project != nullptr ? project->GetSettingsNameFromID(agentTypeID) : nullptr;
    return name != nullptr ? ScriptingStringNewLength(name->CStr(), int32_t(name->Length()))
                           : ScriptingStringNewLength("", 0);
}
int32_t NavMesh_GetAreaFromName(ScriptingStringPtr name)
{
    const NavMeshProjectSettings* project = GetNavMeshProjectSettings();
    return project != nullptr ? project->GetAreaFromName(ScriptingStringToUTF8(name)) : -1;
}
void NavMesh_SetAreaCost(int32_t index, float cost)
{
    if (NavMeshProjectSettings* project = GetNavMeshProjectSettings())
        project->SetAreaCost(uint32_t(index), cost);
}
float NavMesh_GetAreaCost(int32_t index)
{
    const NavMeshProjectSettings* project = GetNavMeshProjectSettings();
    return project != nullptr ? project->GetAreaCost(uint32_t(index)) : 0.0f;
}

const char* const kNavMeshBindingNames[] = {"SorviEngine.AI.NavMesh::INTERNAL_CALL_CreateSettings",
                                            "SorviEngine.AI.NavMesh::RemoveSettings",
                                            "SorviEngine.AI.NavMesh::INTERNAL_CALL_GetSettingsByID",
                                            "SorviEngine.AI.NavMesh::INTERNAL_CALL_GetSettingsByIndex",
                                            "SorviEngine.AI.NavMesh::GetSettingsCount",
                                            "SorviEngine.AI.NavMesh::GetSettingsNameFromID",
                                            "SorviEngine.AI.NavMesh::GetAreaFromName",
                                            "SorviEngine.AI.NavMesh::GetNavMeshLayerFromName",
                                            "SorviEngine.AI.NavMesh::SetAreaCost",
                                            "SorviEngine.AI.NavMesh::SetLayerCost",
                                            "SorviEngine.AI.NavMesh::GetAreaCost",
                                            "SorviEngine.AI.NavMesh::GetLayerCost",
                                            nullptr};
const void* const kNavMeshBindingFunctions[] = {
    reinterpret_cast<const void*>(&NavMesh_INTERNAL_CALL_CreateSettings),
    reinterpret_cast<const void*>(&NavMesh_RemoveSettings),
    reinterpret_cast<const void*>(&NavMesh_INTERNAL_CALL_GetSettingsByID),
    reinterpret_cast<const void*>(&NavMesh_INTERNAL_CALL_GetSettingsByIndex),
    reinterpret_cast<const void*>(&NavMesh_GetSettingsCount),
    reinterpret_cast<const void*>(&NavMesh_GetSettingsNameFromID),
    reinterpret_cast<const void*>(&NavMesh_GetAreaFromName),
    reinterpret_cast<const void*>(&NavMesh_GetAreaFromName),
    reinterpret_cast<const void*>(&NavMesh_SetAreaCost),
    reinterpret_cast<const void*>(&NavMesh_SetAreaCost),
    reinterpret_cast<const void*>(&NavMesh_GetAreaCost),
    reinterpret_cast<const void*>(&NavMesh_GetAreaCost),
    nullptr};

// SorviEngine.AI.NavMeshBuildSettings: the validation advice as a string array.
ScriptingArrayPtr NavMeshBuildSettings_INTERNAL_CALL_InternalValidationReport(const NavMeshBuildSettings* settings,
                                                                              const AABB* bounds)
{
    NavMeshBuildSettings corrected;
    std::vector<String> messages;
    ValidateBuildSettings(corrected, &messages, *settings, *bounds);
    const ScriptingClassCache* cache = GetScriptingClassCache();
    ScriptingArrayPtr array = ScriptingArrayNew(cache != nullptr ? cache->String : nullptr, messages.size());
    for (size_t i = 0; i < messages.size(); ++i)
        ScriptingArraySetRef(array, i,
                             reinterpret_cast<ScriptingObjectPtr>(
                                 ScriptingStringNewLength(messages[i].CStr(), int32_t(messages[i].Length()))));
    return array;
}
const char* const kBuildSettingsBindingNames[] = {
    "SorviEngine.AI.NavMeshBuildSettings::INTERNAL_CALL_InternalValidationReport", nullptr};
const void* const kBuildSettingsBindingFunctions[] = {
    reinterpret_cast<const void*>(&NavMeshBuildSettings_INTERNAL_CALL_InternalValidationReport), nullptr};

void RegisterNavigationBindings()
{
    RegisterBindingTable(kNavMeshDataBindingNames, kNavMeshDataBindingFunctions);
    RegisterBindingTable(kNavMeshBindingNames, kNavMeshBindingFunctions);
    RegisterBindingTable(kBuildSettingsBindingNames, kBuildSettingsBindingFunctions);
}
} // namespace

void RegisterNavigationClasses(TypeRegistry& registry)
{
    RegisterObjectClass<NavMeshProjectSettings>(registry, {126, "NavMeshProjectSettings"});
    RegisterObjectClass<NavMeshData>(registry, {238, "NavMeshData"});
    // The agent's class carries the module's lifetime: the navigation system
    // and its player-loop phases.
    ObjectClassInfo agent{195, "NavMeshAgent"};
    agent.initCallback = &InitializeNavigationModule;
    agent.cleanupCallback = &CleanupNavigationModule;
    RegisterObjectClass<NavMeshAgent>(registry, agent);
    RegisterObjectClass<NavMeshSettings>(registry, {196, "NavMeshSettings"});
    RegisterObjectClass<OffMeshLink>(registry, {191, "OffMeshLink"});
    ObjectClassInfo obstacle{208, "NavMeshObstacle"};
    obstacle.initCallback = &NavMeshObstacle::InitializeClass;
    RegisterObjectClass<NavMeshObstacle>(registry, obstacle);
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
