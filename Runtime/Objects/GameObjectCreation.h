#pragma once

#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Foundation/Scripting/ScriptingTypes.h"

class Component;
class GameObject;
class Object;
class String;
struct TypeDescriptor;

// The engine's game-object creation and its component rules (required
// components, conflicts, duplicates) belong to the player shell, which
// installs them. Without it (the null implementation's answers) a game object is made
// and components are attached directly, without the component rules.
class GameObjectCreationInterface
{
public:
    // An active game object named name with the components of the listed
    // class names (a list ending with null).
    virtual GameObject* CreateGameObject(const char* name, const char* const* componentClassNames) = 0;
    // Adds a component of the class (a script component when scriptClass is
    // set) under the component rules; null with the refusal in error.
    virtual Component* AddComponent(GameObject& gameObject, const TypeDescriptor* type, ScriptingClassPtr scriptClass,
                                    String* error) = 0;
    // Adds a component of the engine or script class of that name under the
    // component rules; null with the refusal in error. The direct path adds
    // engine classes only.
    virtual Component* AddComponentByName(GameObject& gameObject, const char* className, String* error) = 0;
    // Whether the component may be removed (replaced by one of the
    // replacement type when that is set); false with the reason in error.
    // The direct path allows every removal.
    virtual bool CanRemoveComponent(Component& component, const TypeDescriptor* replacement, String* error) = 0;

protected:
    ~GameObjectCreationInterface() = default;
};

class NullGameObjectCreationInterface final : public GameObjectCreationInterface
{
public:
    GameObject* CreateGameObject(const char* name, const char* const* componentClassNames) override;
    Component* AddComponent(GameObject& gameObject, const TypeDescriptor* type, ScriptingClassPtr scriptClass,
                            String* error) override;
    Component* AddComponentByName(GameObject& gameObject, const char* className, String* error) override;
    bool CanRemoveComponent(Component& component, const TypeDescriptor* replacement, String* error) override;
};

Seam<GameObjectCreationInterface>& GameObjectCreationSeam();

// The installed creation, or the direct path without component rules.
inline GameObject* CreateEngineGameObject(const char* name, const char* const* componentClassNames)
{
    return GameObjectCreationSeam()->CreateGameObject(name, componentClassNames);
}
inline Component* AddEngineComponent(GameObject& gameObject, const TypeDescriptor* type, ScriptingClassPtr scriptClass,
                                     String* error)
{
    return GameObjectCreationSeam()->AddComponent(gameObject, type, scriptClass, error);
}
inline Component* AddEngineComponentByName(GameObject& gameObject, const char* className, String* error)
{
    return GameObjectCreationSeam()->AddComponentByName(gameObject, className, error);
}

// Attaches a component of the type without consulting any rule: produced,
// reset, attached, reset again, post-reset and woken with mode 4. Null for a
// type that is not a component or cannot be produced.
Component* AddComponentUnchecked(GameObject& gameObject, const TypeDescriptor* type);

// What script-facing component creation asks of the scripting runtime; the
// scripting layer installs it. Without it (the null implementation's answers) no
// managed type names a class.
class ComponentScriptingInterface
{
public:
    // The scripting class of a managed System.Type, or null.
    virtual ScriptingClassPtr ClassFromSystemType(ScriptingObjectPtr) = 0;
    // The runtime's MonoBehaviour class.
    virtual ScriptingClassPtr GetMonoBehaviourClass() = 0;
    virtual bool IsSubclassOf(ScriptingClassPtr, ScriptingClassPtr) = 0;
    virtual const char* GetClassName(ScriptingClassPtr) = 0;
    // Makes sure the script manager knows a script asset for the class,
    // creating one when it has none.
    virtual void EnsureScriptForClass(ScriptingClassPtr) = 0;
    // The object's managed wrapper, created when missing; without a runtime
    // the wrapper it already has, if any.
    virtual ScriptingObjectPtr GetScriptingWrapper(Object& object) = 0;

protected:
    ~ComponentScriptingInterface() = default;
};

class NullComponentScriptingInterface final : public ComponentScriptingInterface
{
public:
    ScriptingClassPtr ClassFromSystemType(ScriptingObjectPtr) override { return nullptr; }
    ScriptingClassPtr GetMonoBehaviourClass() override { return nullptr; }
    bool IsSubclassOf(ScriptingClassPtr, ScriptingClassPtr) override { return false; }
    const char* GetClassName(ScriptingClassPtr) override { return nullptr; }
    void EnsureScriptForClass(ScriptingClassPtr) override {}
    ScriptingObjectPtr GetScriptingWrapper(Object& object) override;
};

Seam<ComponentScriptingInterface>& ComponentScriptingSeam();

// Script-facing creation. A game object named name ("New Game Object" for
// null) with a Transform (binding GameObject::Internal_CreateGameObject).
GameObject* CreateGameObjectWithTransform(const char* name);
// Adds a component given by a managed System.Type and returns its managed
// wrapper, or null with a message (binding
// GameObject::Internal_AddComponentWithType).
ScriptingObjectPtr AddComponentWithType(GameObject& gameObject, ScriptingObjectPtr managedType);
