/*
 * Builds three script-related singletons through deferred start-up rows, which a static
 * initialiser registers, and answers class-to-script lookups from one of them. A lookup tries the
 * cache first, then the scripting manager, and stores what the manager found. The cache holds
 * instance ids instead of pointers, so a destroyed script is noticed when its id no longer
 * resolves.
 */
#include "Runtime/Mono/Scripts/MonoStartupObjects.h"

#include "Runtime/Foundation/StaticInit/DeferredStaticRecord.h"
#include "Runtime/Mono/Scripts/MonoManager.h"
#include "Runtime/Mono/Scripts/MonoScript.h"
#include "Runtime/Objects/ModuleRegistration.h"

namespace
{
DeferredStaticRecord s_Coroutines = MakeDeferredStaticRecord(kMemManager);
DeferredStaticRecord s_Serialization = MakeDeferredStaticRecord(kMemSerialization);
ScriptClassCache* s_ClassCache = nullptr;
bool s_ClassCacheHooked = false;

void ClearScriptClassCache()
{
    if (s_ClassCache != nullptr)
        s_ClassCache->scriptIDs.clear();
}

void CreateClassCache(void*)
{
    CreateLabelledGlobal(s_ClassCache, kMemLazyScriptCache);
    // The class-cache callbacks cannot be removed, so they are registered
    // once; clearing finds no cache after the destroy pass.
    if (!s_ClassCacheHooked)
    {
        s_ClassCacheHooked = true;
        // The callback reaches the cache through the global pointer, so it clears whichever cache
        // exists at that time, also after a destroy pass and a new create pass.
        RegisterScriptingClassCacheCallbacks(nullptr, &ClearScriptClassCache);
    }
}

void DestroyClassCache(void*)
{
    DeleteLabelledObject(s_ClassCache, kMemLazyScriptCache);
}

int RegisterRows()
{
    RegisterDeferredStaticRecord<CoroutineMap>(s_Coroutines);
    RegisterDeferredStaticRecord<ScriptSerializationMap>(s_Serialization);
    RegisterDeferredStaticFunction(&CreateClassCache, &DestroyClassCache, kDeferredOrderNormal, nullptr);
    return 0;
}

[[maybe_unused]] const int s_Rows = RegisterRows();
} // namespace

ScriptClassCache* GetScriptClassCache()
{
    return s_ClassCache;
}

MonoScript* FindCachedScriptClass(ScriptingClassPtr klass)
{
    if (s_ClassCache == nullptr || klass == nullptr)
        return FindScriptClassInCache(klass);
    auto found = s_ClassCache->scriptIDs.find(klass);
    if (found != s_ClassCache->scriptIDs.end())
    {
        // Only scripts are entered; a destroyed one is looked up again.
        if (Object* script = Object::FindByInstanceID(found->second))
            return static_cast<MonoScript*>(script);
        s_ClassCache->scriptIDs.erase(found);
    }
    MonoScript* script = FindScriptClassInCache(klass);
    // A miss is not stored, so a class whose script appears later is still found by a later call.
    if (script != nullptr)
        s_ClassCache->scriptIDs[klass] = script->GetInstanceID();
    return script;
}
