#pragma once

#include <cstdint>

#include "Runtime/Foundation/Scripting/ScriptingTypes.h"

class Object;

// The native side of the object operations of scripts.
ScriptingObjectPtr CreateScriptableObjectByName(const char* className);
ScriptingObjectPtr CreateScriptableObjectFromType(ScriptingObjectPtr systemType, bool initialize);
void CheckScriptableObjectConstruction(ScriptingObjectPtr managedObject);
// Modes: 0 assets included, 1 scene objects only, 2 hidden objects included.
ScriptingObjectPtr FindAllObjectsOfType(ScriptingObjectPtr systemType, int mode);
void UnloadAssetFromScripts(Object* object);
void DestroyFromScripts(int32_t instanceID, float delay);
void DestroyImmediateFromScripts(Object* object, bool allowAssets);
