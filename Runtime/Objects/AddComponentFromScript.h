#pragma once

#include "Runtime/Foundation/Scripting/ScriptingTypes.h"

class GameObject;

// The native body of the script call GameObject.AddComponentInternal: adds a
// component of the named engine or script class and returns its managed
// object. A refused add logs the refusal as a plain entry with the game
// object as context and returns null; nothing is raised into the script.
ScriptingObjectPtr AddComponentFromScript(GameObject& gameObject, const char* className);
