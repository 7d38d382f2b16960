/*
 * Keeps three lookups: from managed class to script, from class name to script, and from native
 * type to managed class. The script maps hold instance IDs and each hit is resolved to an object
 * at lookup time, so no script pointer is kept here. A script needs its class and name set before
 * it is registered, because later changes to it do not reach the maps. The class registers itself
 * through a static initializer that hands over RegisterClass.
 */
#include "Runtime/Mono/MonoManager.h"

#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Foundation/Scripting/ScriptingBackend.h"
#include "Runtime/Objects/CoreClassRegistration.h"

namespace
{
MonoScript* ResolveScript(int32_t instanceID)
{
    return ObjectCast<MonoScript>(Object::FindByInstanceID(instanceID));
}
} // namespace

void MonoManager::RegisterScript(const MonoScript& script)
{
    if (script.GetClass() != nullptr)
        m_ScriptsByClass[script.GetClass()] = script.GetInstanceID();
    if (!script.GetScriptClassName().Empty())
        m_ScriptsByName[script.GetScriptClassName().CStr()] = script.GetInstanceID();
}

MonoScript* MonoManager::FindScriptClassInCache(ScriptingClassPtr klass) const
{
    auto found = m_ScriptsByClass.find(klass);
    return klass != nullptr && found != m_ScriptsByClass.end() ? ResolveScript(found->second) : nullptr;
}

MonoScript* MonoManager::FindScriptByClassName(const char* className) const
{
    if (className == nullptr)
        return nullptr;
    auto found = m_ScriptsByName.find(className);
    return found != m_ScriptsByName.end() ? ResolveScript(found->second) : nullptr;
}

void MonoManager::SetClassForNativeType(const TypeDescriptor* type, ScriptingClassPtr klass)
{
    if (type != nullptr && type->runtimeIndex != kRuntimeTypeIndexUnassigned)
        m_NativeClasses[type->runtimeIndex] = klass;
}

ScriptingClassPtr MonoManager::GetClassForNativeType(const TypeDescriptor* type) const
{
    if (type == nullptr)
        return nullptr;
    // The setter does not store unassigned indexes, so a type that still has one finds nothing
    // here and yields null.
    auto found = m_NativeClasses.find(type->runtimeIndex);
    return found != m_NativeClasses.end() ? found->second : nullptr;
}

void MonoManager::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<MonoManager>(registry, {kPersistentTypeID, "MonoManager"});
}

MonoScript* FindScriptClassInCache(ScriptingClassPtr klass)
{
    const MonoManager* manager = GetMonoManager();
    return manager != nullptr ? manager->FindScriptClassInCache(klass) : nullptr;
}

namespace
{
[[maybe_unused]] const int s_Provided =
    (ProvideCoreClassRegistration(kCoreClassMonoManager, &MonoManager::RegisterClass), 0);
} // namespace
