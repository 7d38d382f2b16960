#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Objects/ModuleRegistration.h"

// The navigation module's managed classes, from "SorviEngine.dll", namespace
// "SorviEngine.AI": built on first use, freed before each domain unload and
// built again after each load. The records that cross by value are checked
// against their native mirrors when the cache fills (sizes and field offsets
// as Mono lays them out); arrays of build sources are indexed by the managed
// element size.
struct NavMeshScriptingClasses
{
    ScriptingMethodPtr internalCallOnNavMeshPreUpdate = nullptr;
    ScriptingClassPtr navMeshBuildSource = nullptr;
    ScriptingClassPtr navMeshTriangulation = nullptr;
    int32_t buildSourceElementSize = 0;
    bool queryHitLayoutMatches = false;
    bool offMeshLinkDataLayoutMatches = false;
    bool buildSettingsLayoutMatches = false;
    bool buildSourceLayoutMatches = false;
};

const NavMeshScriptingClasses& GetNavMeshScriptingClasses();
void FillNavMeshScriptingClasses();
void ClearNavMeshScriptingClasses();

// The navigation module's binding tables, in registration order.
void RegisterNavMeshComponentBindings();
void RegisterNavMeshQueryBindings();
