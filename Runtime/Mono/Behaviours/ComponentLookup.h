#pragma once

#include "Runtime/Mono/Runtime/ScriptingAPI.h"

class GameObject;

// A search of components by a managed type (a System.Type object).
struct ComponentSearch
{
    GameObject* gameObject = nullptr;
    ScriptingObjectPtr type = nullptr;
    ScriptingObjectPtr resultList = nullptr;
    bool recursive = false;
    bool singleResult = false;
    bool includeInactive = false;
    int32_t direction = 0; // 0 descendants, 1 ancestors
    bool typedArray = false;
};

// The first match's wrapper, a new array of the matches, or null after
// filling the list. A null type raises ArgumentException into the script.
ScriptingObjectPtr GetComponentsOfManagedType(const ComponentSearch& search);
ScriptingObjectPtr GetComponentFastPath(GameObject& gameObject, ScriptingObjectPtr systemType);
// The first component of the engine type or script class of that name.
ScriptingObjectPtr GetComponentByTypeName(GameObject& gameObject, const char* name);
