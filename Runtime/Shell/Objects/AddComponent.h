#pragma once

#include "Runtime/Foundation/Scripting/ScriptingTypes.h"
#include "Runtime/Objects/GameObjectCreation.h"

class Component;
class GameObject;
class MonoScript;
class String;
struct TypeDescriptor;

// Adds a component of the type (a script behaviour of scriptClass when the
// type is MonoBehaviour) and every component it requires, required ones
// first. Returns the last component created, or null; error, when given,
// receives the refusal and has the creation messages appended.
Component* AddComponent(GameObject& gameObject, const TypeDescriptor* type, ScriptingClassPtr scriptClass,
                        String* error);
// By engine class name (a leading "SorviEngine." is dropped) or by script
// class name.
Component* AddComponentByName(GameObject& gameObject, const char* className, String* error);
// Adds the components named by first and the further names, a list ending
// with null; each refusal is logged as an error and the next name is tried.
// Nothing with a null first name.
void AddComponentsByName(GameObject& gameObject, const char* firstClassName, ...);
// The same over a list of names ending with null.
void AddComponentsByNameList(GameObject& gameObject, const char* const* classNames);

// Whether a script's class may back a new script behaviour; false with the
// reason in error.
bool CheckScriptCanBeAdded(const MonoScript* script, String* error);

// The removal check of destruction: false when the component is its game
// object's Transform or other components depend on it (and no other
// component of the same kind can take its place).
bool CanRemoveComponent(Component& component, const TypeDescriptor* replacement, String* error);
