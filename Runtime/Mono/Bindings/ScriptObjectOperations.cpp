/*
 * Backs the object calls of scripts: making scriptable objects, finding objects by type, unloading
 * assets and destroying. A scriptable object is a MonoBehaviour without a game object, so creation
 * goes through the same steps each time: produce the behaviour, attach a script or class, then run
 * ResetAndAwake. Bad requests are logged as error entries and answered with null or an early
 * return. Destroying and unloading check what kind of object they were given before passing it to
 * the engine's own destroy functions.
 */
#include "Runtime/Mono/Bindings/ScriptObjectOperations.h"

#include <cstring>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Scripting/ScriptingBackend.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Mono/Runtime/CommonScriptingClasses.h"
#include "Runtime/Mono/Behaviours/MonoBehaviour.h"
#include "Runtime/Mono/Scripts/MonoManager.h"
#include "Runtime/Mono/Scripts/MonoScript.h"
#include "Runtime/Mono/Scripts/MonoScriptCache.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Shell/Objects/DestroyObjects.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"

namespace
{
// The result has neither script nor class yet; the caller must attach one before ResetAndAwake,
// and must expect null.
MonoBehaviour* NewScriptableObject()
{
    MonoBehaviour* behaviour = Object::Produce<MonoBehaviour>(0, kMemBaseObject);
    return behaviour;
}

ScriptingObjectPtr InstanceOf(const MonoBehaviour& behaviour)
{
    return behaviour.GetScriptingHandle().GetTarget();
}
} // namespace

ScriptingObjectPtr CreateScriptableObjectByName(const char* className)
{
    // The tests run from general to specific, each with its own message: no such script, a script
    // of another kind, then a script whose class isn't available. The later tests read the script,
    // so the null test has to stay first.
    MonoScript* script = FindMonoScriptByClassName(className);
    if (script == nullptr)
    {
        LogMessage(
            FormatString("Instance of %s couldn't be created because there is no script with that name.", className)
                .CStr(),
            0, "", 0, kLogModeErrorEntry);
        return nullptr;
    }
    if (script->GetScriptKind() != kScriptKindScriptableObject)
    {
        LogMessage(FormatString("Instance of %s couldn't be created. The the script class needs to derive from "
                                "ScriptableObject.",
                                className)
                       .CStr(),
                   0, "", 0, kLogModeErrorEntry);
        return nullptr;
    }
    if (script->GetClass() == nullptr)
    {
        LogMessage(FormatString("Instance of %s couldn't be created. All script needs to successfully compile first!",
                                className)
                       .CStr(),
                   0, "", 0, kLogModeErrorEntry);
        return nullptr;
    }
    MonoBehaviour* behaviour = NewScriptableObject();
    if (behaviour == nullptr)
        return nullptr;
    // The script goes on before ResetAndAwake, which needs to know the class it is waking.
    behaviour->SetScript(script);
    behaviour->ResetAndAwake(true);
    return GetScriptingWrapper(behaviour);
}

// A null or unresolvable type gives null without a log entry. With initialize false the object
// comes back before ResetAndAwake has run, and that step is left to the caller.
ScriptingObjectPtr CreateScriptableObjectFromType(ScriptingObjectPtr systemType, bool initialize)
{
    ScriptingClassPtr klass = systemType != nullptr ? ScriptingClassFromSystemType(systemType) : nullptr;
    if (klass == nullptr)
        return nullptr;
    MonoBehaviour* behaviour = NewScriptableObject();
    if (behaviour == nullptr)
        return nullptr;
    behaviour->SetScriptClass(klass);
    if (initialize)
        behaviour->ResetAndAwake(true);
    return InstanceOf(*behaviour);
}

void CheckScriptableObjectConstruction(ScriptingObjectPtr managedObject)
{
    // An object that already has a native side came through a creation call and needs nothing
    // more.
    if (managedObject == nullptr || ScriptingObjectGetNativeObject(managedObject) != nullptr)
        return;
    ScriptingClassPtr klass = ScriptingObjectGetClass(managedObject);
    const char* nameSpace = ScriptingClassGetNamespace(klass);
    const char* name = ScriptingClassGetName(klass);
    // The dot appears only with a namespace: class Stats in Game reads "Game.Stats must be
    // instantiated ... instead of new Stats.", and without a namespace just "Stats must be ...".
    LogMessage(FormatString("%s%s%s must be instantiated using the ScriptableObject.CreateInstance method instead of "
                            "new %s.",
                            nameSpace, nameSpace[0] != '\0' ? "." : "", name, name)
                   .CStr(),
               0, "", 0, kLogModeWarningEntry);
    MonoBehaviour* behaviour = NewScriptableObject();
    if (behaviour == nullptr)
        return;
    // Passes the existing managed object along with its class, so the native side is joined to the
    // object the script already holds.
    behaviour->SetScriptClass(klass, managedObject);
    behaviour->ResetAndAwake(true);
}

namespace
{
// Decides what mode 1 keeps. Persistent objects fail first, game objects and their components pass
// only while active in the hierarchy, and objects that are neither pass.
bool PassesSceneTest(Object& object)
{
    if (object.IsPersistent())
        return false;
    if (GameObject* gameObject = ObjectCast<GameObject>(&object))
        return gameObject->IsActiveInHierarchy();
    Component* component = ObjectCast<Component>(&object);
    if (component == nullptr)
        return true;
    // A scriptable object is a component by type but has no game object, so the last test would
    // wrongly drop it.
    if (MonoBehaviour* behaviour = ObjectCast<MonoBehaviour>(&object);
        behaviour != nullptr && behaviour->GetScriptKind() == kScriptKindScriptableObject)
        return true;
    return component->GetGameObject() != nullptr && component->GetGameObject()->IsActiveInHierarchy();
}
} // namespace

ScriptingObjectPtr FindAllObjectsOfType(ScriptingObjectPtr systemType, int mode)
{
    ScriptingClassPtr klass = systemType != nullptr ? ScriptingClassFromSystemType(systemType) : nullptr;
    if (klass == nullptr)
    {
        LogMessage("FindAllObjectsOfType: Invalid Type", 0, "", 0, kLogModeErrorEntry);
        return nullptr;
    }
    // The search below works on native types, which can be wider than the requested class, since
    // script classes share MonoBehaviour. The managed class is therefore compared again for each
    // object found.
    const TypeDescriptor* type = GetNativeTypeForScriptingClass(klass);
    if (type == nullptr)
    {
        LogMessage(FormatString("FindAllObjectsOfType: The type has to be derived from SorviEngine.Object. Type is %s.",
                                ScriptingClassGetName(klass))
                       .CStr(),
                   0, "", 0, kLogModeErrorEntry);
        return nullptr;
    }
    DynamicArray<Object*> objects(kMemTempAlloc);
    Object::FindObjectsOfType(type, objects, true);
    constexpr uint32_t kHideAndDontSave = 4;
    std::vector<ScriptingObjectPtr> kept;
    for (Object* object : objects)
    {
        // Modes 0 and 1 skip objects with this flag bit set; mode 2 keeps them.
        if ((object->GetHideFlags() & kHideAndDontSave) != 0 && mode != 2)
            continue;
        if (mode == 1 && !PassesSceneTest(*object))
            continue;
        ScriptingObjectPtr wrapper = GetScriptingWrapper(object);
        if (wrapper != nullptr && ScriptingClassIsSubclassOfWithInterfaces(ScriptingObjectGetClass(wrapper), klass))
            kept.push_back(wrapper);
    }
    // When nothing matches, the script gets an array of length zero; null is the answer for an
    // invalid type only.
    return reinterpret_cast<ScriptingObjectPtr>(ScriptingObjectArrayFromList(kept.data(), kept.size(), klass));
}

void UnloadAssetFromScripts(Object* object)
{
    if (object == nullptr)
        return;
    if (!object->IsPersistent())
    {
        LogMessage("UnloadAsset can only be used on assets;", 0, "", 0, kLogModeErrorEntry, object);
        return;
    }
    MonoBehaviour* behaviour = ObjectCast<MonoBehaviour>(object);
    // Script assets are also MonoBehaviours and so count as components; this exempts them from the
    // component refusal below.
    const bool scriptAsset = behaviour != nullptr && (behaviour->GetScriptKind() == kScriptKindScriptableObject ||
                                                      behaviour->GetScriptKind() == kScriptKindOther);
    // Asset bundles, for one, register that UnloadAsset refuses them.
    const bool refused = object->GetType()->facts.scriptUnloadRefused;
    if (object->Is<GameObject>() || refused || (object->Is<Component>() && !scriptAsset))
    {
        LogMessage("UnloadAsset may only be used on individual assets and can not be used on GameObject's / "
                   "Components or AssetBundles",
                   0, "", 0, kLogModeErrorEntry, object);
        return;
    }
    // The disable callback runs while the object still exists, so it has to come before the
    // unload.
    if (behaviour != nullptr)
        behaviour->CallOnDisableIfScriptableObject();
    UnloadObjectByInstanceID(object->GetInstanceID());
}

// Takes an instance ID, and an ID that leads to no object is ignored without a message.
void DestroyFromScripts(int32_t instanceID, float delay)
{

    if (!IsWorldPlaying())
    {
        LogMessage("Destroy may not be called from edit mode! Use DestroyImmediate instead.\nAlso think twice if you "
                   "really want to destroy something in edit mode. Since this will destroy objects permanently.",
                   0, "", 0, kLogModeErrorEntry);
        return;
    }
    Object* object = ResolveOrLoadInstanceID(instanceID);
    if (object == nullptr)
        return;
    // The destruction itself is queued, so behaviours are switched off now to stop them running
    // until it happens. With a positive delay, say 2 seconds, they stay enabled for that time.
    if (delay <= 0.0f)
    {
        if (Behaviour* behaviour = ObjectCast<Behaviour>(object))
            behaviour->SetEnabled(false);
        else if (GameObject* gameObject = ObjectCast<GameObject>(object))
        {
            // Applied to the game object itself and then to its direct children.
            auto disableBehaviours = [](GameObject& target)
            {
                for (const ComponentPair& pair : target.GetComponentList())
                    if (Behaviour* each = ObjectCast<Behaviour>(pair.component))
                        each->SetEnabled(false);
            };
            disableBehaviours(*gameObject);
            if (Transform* transform = gameObject->GetTransform())
                for (Transform* child : transform->GetChildren())
                    if (child != nullptr && child->GetGameObject() != nullptr)
                        disableBehaviours(*child->GetGameObject());
        }
    }
    DestroyObjectDelayed(object, delay);
}

// Has no play mode test: the edit mode message of DestroyFromScripts sends callers here.
void DestroyImmediateFromScripts(Object* object, bool allowAssets)
{
    (void)allowAssets;
    DestroyObjectChecked(object, false);
}
