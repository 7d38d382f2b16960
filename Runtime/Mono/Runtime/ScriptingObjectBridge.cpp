#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"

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

// The word after the header until the engine assembly says otherwise.
size_t s_ScriptingNativePointerOffset = ScriptingObjectHeaderSize();

bool ResolveScriptingNativePointerOffset(ScriptingClassPtr engineObjectClass)
{
    ScriptingFieldPtr field =
        engineObjectClass != nullptr ? ScriptingClassGetFieldFromName(engineObjectClass, "m_CachedPtr") : nullptr;
    if (field == nullptr)
        return false;
    s_ScriptingNativePointerOffset = ScriptingFieldGetOffset(field);
    return true;
}

int32_t ScriptingObjectToInstanceID(ScriptingObjectPtr wrapper)
{
    Object* object = ScriptingObjectGetNativeObject(wrapper);
    return object != nullptr ? object->GetInstanceID() : 0;
}

ScriptingClassPtr GetScriptingClassForType(const TypeDescriptor* type)
{
    const MonoManager* manager = GetMonoManager();
    return manager != nullptr && type != nullptr ? manager->GetClassForNativeType(type) : nullptr;
}

ScriptingClassPtr FindScriptingClassForType(const TypeDescriptor* type)
{
    for (const TypeDescriptor* current = type; current != nullptr && current != TypeOf<Object>();
         current = current->base)
        if (ScriptingClassPtr klass = GetScriptingClassForType(current))
            return klass;
    return nullptr;
}

ScriptingObjectPtr BindScriptingWrapper(ScriptingObjectPtr managedObject, Object* object)
{
    AutoObjectLock lock;
    if (ScriptingObjectPtr existing = object->GetScriptingHandle().GetTarget())
        return existing;
    GetScriptingBackend().SetNativeObjectPointer(managedObject, object);
    object->SetManagedWrapper(managedObject);
    return managedObject;
}

ScriptingObjectPtr GetScriptingWrapper(Object* object)
{
    if (object == nullptr)
        return nullptr;
    if (ScriptingObjectPtr existing = object->GetScriptingHandle().GetTarget())
        return existing;
    if (object->Is<MonoBehaviour>())
        return nullptr;
    ScriptingClassPtr klass = FindScriptingClassForType(object->GetType());
    if (klass == nullptr)
        return nullptr;
    ScriptingObjectPtr wrapper = ScriptingObjectNew(klass);
    return wrapper != nullptr ? BindScriptingWrapper(wrapper, object) : nullptr;
}

// ---- Script operations on objects ------------------------------------------------

Object* ResolveOrLoadInstanceID(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    if (Object* object = Object::FindByInstanceID(instanceID))
        return object;
    return Object::LoadByInstanceID(instanceID);
}

ScriptingObjectPtr PPtrToScriptingWrapper(int32_t instanceID)
{
    return GetScriptingWrapper(ResolveOrLoadInstanceID(instanceID));
}

const TypeDescriptor* GetNativeTypeForScriptingClass(ScriptingClassPtr klass)
{
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    const TypeRegistry* registry = GetTypeRegistry();
    if (registry == nullptr)
        return nullptr;
    for (ScriptingClassPtr current = klass; current != nullptr; current = ScriptingClassGetParent(current))
    {
        if (common.Object == nullptr || !ScriptingClassIsSubclassOf(current, common.Object))
            return nullptr;
        const char* name = ScriptingClassGetName(current);
        if (strcmp(name, "ScriptableObject") == 0 && strcmp(ScriptingClassGetNamespace(current), "SorviEngine") == 0)
            name = "MonoBehaviour";
        const TypeDescriptor* type = registry->FindByName(name);
        const bool scriptLike =
            (common.MonoBehaviour != nullptr && ScriptingClassIsSubclassOf(current, common.MonoBehaviour)) ||
            (common.ScriptableObject != nullptr && ScriptingClassIsSubclassOf(current, common.ScriptableObject));
        if (type != nullptr && type->IsDerivedFrom(TypeOf<MonoBehaviour>()) == scriptLike)
            return type;
    }
    return nullptr;
}

bool IsObjectOfScriptingClass(uint32_t runtimeTypeIndex, Object* object, ScriptingClassPtr klass)
{
    if (object == nullptr || klass == nullptr)
        return false;
    ScriptingClassPtr own = nullptr;
    if (TypeDescriptor::IsRuntimeIndexKindOf(runtimeTypeIndex, TypeOf<MonoBehaviour>()))
        own = static_cast<MonoBehaviour*>(object)->GetClass();
    else
    {
        const MonoManager* manager = GetMonoManager();
        own = manager != nullptr ? manager->GetClassForNativeType(object->GetType()) : nullptr;
    }
    return own != nullptr && ScriptingClassIsSubclassOfWithInterfaces(own, klass);
}

ScriptingArrayPtr ScriptingObjectArrayFromList(ScriptingObjectPtr const* references, size_t count,
                                               ScriptingClassPtr elementClass)
{
    ScriptingArrayPtr array = ScriptingArrayNew(elementClass, count);
    for (size_t i = 0; array != nullptr && i < count; ++i)
        ScriptingArraySetRef(array, i, references[i]);
    return array;
}

ScriptingObjectPtr GetTrackedReferenceWrapper(void* record, ManagedHandle* handle, ScriptingClassPtr klass)
{
    if (record == nullptr || handle == nullptr)
        return nullptr;
    if (ScriptingObjectPtr live = handle->GetTarget())
        return live;
    handle->Release();
    ScriptingObjectPtr made = ScriptingObjectNew(klass);
    if (made == nullptr)
        return nullptr;
    handle->AcquireStrong(made);
    GetScriptingBackend().SetNativeObjectPointer(made, record);
    return made;
}

namespace
{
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
    behaviour->SetScript(script);
    behaviour->ResetAndAwake(true);
    return GetScriptingWrapper(behaviour);
}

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
    if (managedObject == nullptr || ScriptingObjectGetNativeObject(managedObject) != nullptr)
        return;
    ScriptingClassPtr klass = ScriptingObjectGetClass(managedObject);
    const char* nameSpace = ScriptingClassGetNamespace(klass);
    const char* name = ScriptingClassGetName(klass);
    LogMessage(FormatString("%s%s%s must be instantiated using the ScriptableObject.CreateInstance method instead of "
                            "new %s.",
                            nameSpace, nameSpace[0] != '\0' ? "." : "", name, name)
                   .CStr(),
               0, "", 0, kLogModeWarningEntry);
    MonoBehaviour* behaviour = NewScriptableObject();
    if (behaviour == nullptr)
        return;
    behaviour->SetScriptClass(klass, managedObject);
    behaviour->ResetAndAwake(true);
}

namespace
{
bool PassesSceneTest(Object& object)
{
    if (object.IsPersistent())
        return false;
    if (GameObject* gameObject = ObjectCast<GameObject>(&object))
        return gameObject->IsActiveInHierarchy();
    Component* component = ObjectCast<Component>(&object);
    if (component == nullptr)
        return true;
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
        if ((object->GetHideFlags() & kHideAndDontSave) != 0 && mode != 2)
            continue;
        if (mode == 1 && !PassesSceneTest(*object))
            continue;
        ScriptingObjectPtr wrapper = GetScriptingWrapper(object);
        if (wrapper != nullptr && ScriptingClassIsSubclassOfWithInterfaces(ScriptingObjectGetClass(wrapper), klass))
            kept.push_back(wrapper);
    }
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
    const bool scriptAsset = behaviour != nullptr && (behaviour->GetScriptKind() == kScriptKindScriptableObject ||
                                                      behaviour->GetScriptKind() == kScriptKindOther);
    const TypeDescriptor* bundle =
        GetTypeRegistry() != nullptr ? GetTypeRegistry()->FindByName("AssetBundle") : nullptr;
    if (object->Is<GameObject>() || (bundle != nullptr && object->IsKindOf(bundle)) ||
        (object->Is<Component>() && !scriptAsset))
    {
        LogMessage("UnloadAsset may only be used on individual assets and can not be used on GameObject's / "
                   "Components or AssetBundles",
                   0, "", 0, kLogModeErrorEntry, object);
        return;
    }
    if (behaviour != nullptr)
        behaviour->CallOnDisableIfScriptableObject();
    UnloadObjectByInstanceID(object->GetInstanceID());
}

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
    if (delay <= 0.0f)
    {
        if (Behaviour* behaviour = ObjectCast<Behaviour>(object))
            behaviour->SetEnabled(false);
        else if (GameObject* gameObject = ObjectCast<GameObject>(object))
        {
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

void DestroyImmediateFromScripts(Object* object, bool allowAssets)
{
    (void)allowAssets;
    DestroyObjectChecked(object, false);
}
