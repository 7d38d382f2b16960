#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Scripting/ScriptingTypes.h"
#include "Runtime/Objects/MessageIdentifier.h"

class Component;
class GameObject;
class MonoScript;
class Object;
class Transform;
struct TypeDescriptor;

// Queries over game objects shared by script bindings and engine code. Main
// thread only: the active lists and the instance-id map are not guarded here.

// The built-in tag of the main camera.
constexpr int32_t kMainCameraTag = 5;

// Searches of the active tagged game objects, oldest activation first.
GameObject* FindGameObjectWithTag(int32_t tag);
void FindGameObjectsWithTag(int32_t tag, DynamicArray<GameObject*>& out);

// "<script class> (Script)" for a script behaviour, else the type name.
String GetComponentDisplayName(const Object* object);
// The text of an engine object's ToString: "null", or "<name> (<type>)" with
// the script's full class name for a script behaviour and
// "SorviEngine.<class>" for anything else.
String GetObjectDescription(const Object* object);
// The names from the root down to the game object of a game object or a
// component, joined by "/"; empty for anything else.
String GetTransformPath(const Object* object);
// "Scene hierarchy path \"<path>\"", or empty without a path.
String GetSceneHierarchyPathText(const Object* object);
// A game object's transform or a component's game object's transform.
Transform* GetObjectTransform(Object* object);

// The first component of the type's range on the game object or, failing
// that, on the nearest parent that holds one.
Component* FindComponentInParents(GameObject& gameObject, const TypeDescriptor* type);
// Depth first in child order: the components of the type's range of every
// game object that is active in the hierarchy (of all with includeInactive).
void CollectComponentsInChildren(GameObject& gameObject, bool includeInactive, const TypeDescriptor* type,
                                 DynamicArray<Component*>& out);
// The same without regard to activity.
void CollectComponentsInHierarchy(GameObject& gameObject, const TypeDescriptor* type, DynamicArray<Component*>& out);
// The first component of the type's range; for MonoBehaviour the first
// script behaviour whose managed class is the script's class or derives
// from it (null without a script or class).
Component* FindComponentOfTypeOrScript(GameObject& gameObject, const TypeDescriptor* type, const MonoScript* script);

// Sends the message to every live game object that is active in the
// hierarchy when its turn comes.
void SendMessageToAllActive(const ScriptMessageID& message, MessagePayload argument = MessagePayload::None());
