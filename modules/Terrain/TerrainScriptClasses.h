#pragma once

#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Objects/ModuleRegistration.h"

// The managed classes and methods the terrain bindings use to make arrays
// and to call back into scripts, looked up in "SorviEngine.dll". Built on
// first use, cleared before each domain unload and filled again after each
// load; a missing entry stays null.
struct TerrainScriptClasses
{
    ScriptingClassPtr detailPrototype = nullptr;
    ScriptingClassPtr splatPrototype = nullptr;
    ScriptingClassPtr terrain = nullptr;
    ScriptingMethod createTerrainGameObject;
    ScriptingMethodPtr getTerrainDataInternal = nullptr;
    ScriptingMethodPtr getAlphamapResolutionInternal = nullptr;
    ScriptingClassPtr treeInstance = nullptr;
    ScriptingClassPtr treePrototype = nullptr;
    // Placed trees cross by value: the managed record's size and field
    // offsets, as Mono lays them out, against the native mirror's.
    bool treeInstanceLayoutMatches = false;

    static void Fill();
    static void Clear();
};

// The cache, filled when it is not (the domain callbacks registered once).
const TerrainScriptClasses& GetTerrainScriptClasses();
// Whether the cache is filled (the callbacks clear it at a domain unload).
bool HasTerrainScriptClasses();
