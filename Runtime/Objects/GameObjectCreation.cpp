/*
 * Builds game objects and attaches components, both for engine code and for script calls. The null
 * creation implementation ends in AddComponentUnchecked, which runs the fixed create, reset,
 * attach and wake sequence, while the script-facing functions go through the creation seam, so an
 * installed implementation can apply its rules. AddComponentWithType first asks the scripting seam
 * to turn a managed type into a class, then decides between a script component and an engine type.
 * Failures come back as null, so callers must check the result.
 */
#include "Runtime/Objects/GameObjectCreation.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/TypeRegistry.h"

class MonoBehaviour;

SORVI_DEFINE_SEAM(GameObjectCreationSeam, GameObjectCreationInterface, NullGameObjectCreationInterface, Objects,
                  kRequired)

GameObject* NullGameObjectCreationInterface::CreateGameObject(const char* name, const char* const* componentClassNames)
{
    GameObject* gameObject = Object::Produce<GameObject>(0, kMemBaseObject, kCreateObjectDefault);
    if (gameObject == nullptr)
        return nullptr;
    gameObject->Reset();
    gameObject->SetName(name);
    gameObject->OnCreatedOrLoaded(kAwakeModeCloned);
    // Activation comes before the component loop, so components are attached to a game object that
    // is already active.
    gameObject->Activate();
    const TypeRegistry* registry = GetTypeRegistry();
    for (const char* const* className = componentClassNames; className != nullptr && *className != nullptr; ++className)
    {
        // An unknown name gives a null type, which the direct path turns into no component; the
        // result is ignored and the loop goes on. For {"Transform", "NoSuchClass", nullptr} the
        // object ends up with the Transform alone.
        const TypeDescriptor* type = registry != nullptr ? registry->FindByName(*className) : nullptr;
        AddEngineComponent(*gameObject, type, nullptr, nullptr);
    }
    return gameObject;
}

Component* AddComponentUnchecked(GameObject& gameObject, const TypeDescriptor* type)
{
    // The null test must come first, since IsKindOf is called through the pointer.
    if (type == nullptr || !type->IsKindOf(TypeOf<Component>()))
        return nullptr;
    Component* component =
        ObjectCast<Component>(Object::ProduceFromType(type, 0, kMemBaseObject, kCreateObjectDefault));
    if (component == nullptr)
        return nullptr;
    component->Reset();
    gameObject.AttachComponent(*component);
    // The first Reset ran on a detached component; this one runs after the attach, when the
    // component has its game object. Waking comes last, so it sees the reset values.
    component->Reset();
    component->PostReset();
    component->OnCreatedOrLoaded(kAwakeModeCloned);
    return component;
}

SORVI_DEFINE_SEAM(ComponentScriptingSeam, ComponentScriptingInterface, NullComponentScriptingInterface, Objects,
                  kRequired)

ScriptingObjectPtr NullComponentScriptingInterface::GetScriptingWrapper(Object& object)
{
    return object.GetScriptingHandle().GetTarget();
}

Component* NullGameObjectCreationInterface::AddComponent(GameObject& gameObject, const TypeDescriptor* type,
                                                         ScriptingClassPtr, String*)
{
    // The script class and the error text are ignored here, so a null result from this path leaves
    // the caller's string as it was.
    return AddComponentUnchecked(gameObject, type);
}

Component* NullGameObjectCreationInterface::AddComponentByName(GameObject& gameObject, const char* className, String*)
{
    const TypeRegistry* registry = GetTypeRegistry();
    const TypeDescriptor* type =
        registry != nullptr && className != nullptr ? registry->FindByName(className) : nullptr;
    return AddComponentUnchecked(gameObject, type);
}

bool NullGameObjectCreationInterface::CanRemoveComponent(Component&, const TypeDescriptor*, String*)
{
    return true;
}

GameObject* CreateGameObjectWithTransform(const char* name)
{
    static const char* const kComponents[] = {"Transform", nullptr};
    return CreateEngineGameObject(name != nullptr ? name : "New Game Object", kComponents);
}

ScriptingObjectPtr AddComponentWithType(GameObject& gameObject, ScriptingObjectPtr managedType)
{
    ComponentScriptingInterface& scripting = ComponentScriptingSeam().Get();
    // The null scripting implementation answers null for every managed type, so without a
    // scripting layer each call ends in the warning below.
    ScriptingClassPtr scriptClass = managedType != nullptr ? scripting.ClassFromSystemType(managedType) : nullptr;
    if (scriptClass == nullptr)
    {
        WarningStringObject("AddComponent asking for invalid type", &gameObject);
        return nullptr;
    }
    ScriptingClassPtr monoBehaviour = scripting.GetMonoBehaviourClass();
    // Only the base class itself is refused; classes derived from it take the script branch below.
    if (monoBehaviour != nullptr && scriptClass == monoBehaviour)
    {
        ErrorStringObject("AddComponent with MonoBehaviour is not allowed. Create a class that derives from "
                          "MonoBehaviour and add it instead.",
                          &gameObject);
        return nullptr;
    }

    const TypeDescriptor* type = nullptr;
    ScriptingClassPtr componentScript = nullptr;
    if (monoBehaviour != nullptr && scripting.IsSubclassOf(scriptClass, monoBehaviour))
    {
        // The script is ensured before the component is created. The engine type is then
        // MonoBehaviour for every script class, and componentScript alone tells which class is
        // meant.
        scripting.EnsureScriptForClass(scriptClass);
        type = TypeOf<MonoBehaviour>();
        componentScript = scriptClass;
    }
    else
    {
        const char* name = scripting.GetClassName(scriptClass);
        const TypeRegistry* registry = GetTypeRegistry();
        type = name != nullptr && registry != nullptr ? registry->FindByName(name) : nullptr;
        if (type == nullptr)
        {
            WarningStringObject(
                FormatString("AddComponent asking for \"%s\" which is not a Sorvi engine type.", name ? name : ""),
                &gameObject);
            return nullptr;
        }
    }

    String error;
    Component* component = AddEngineComponent(gameObject, type, componentScript, &error);
    if (component == nullptr)
    {
        // Logged only when the refusal came with a reason; an empty string means none was given.
        if (!error.Empty())
            LogStringObject(error, &gameObject);
        return nullptr;
    }
    return scripting.GetScriptingWrapper(*component);
}
