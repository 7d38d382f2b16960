#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"

class Object;
class Component;
class MonoScript;

// A class's field command lists as its cache holds them: the managed field
// serialization builds and reads them (ScriptCommandSet); the cache, which
// owns them, only destroys them.
struct CachedCommandSet
{
    virtual void Destroy() = 0;

protected:
    ~CachedCommandSet() = default;
};

// The built-in message slots of a script class's method table.
enum ScriptMethodSlot
{
    kSlotUpdate = 0,
    kSlotLateUpdate = 1,
    kSlotFixedUpdate = 2,
    kSlotAwake = 3,
    kSlotInternalAwake = 4,
    kSlotStart = 5,
    kSlotMain = 6,
    kSlotRenderObject = 7,
    kSlotOnEnable = 8,
    kSlotOnDisable = 9,
    kSlotOnDisableInternal = 10,
    kSlotCoroutineStart = 11,
    kSlotCoroutineMain = 12,
    kSlotRenderImageFilter = 13,
    kSlotDrawGizmos = 14,
    kSlotGUI = 15,
    kSlotValidateProperties = 16,
    kSlotSerializeNetView = 17,
    kSlotNetworkInstantiate = 18,
    kSlotOnDestroy = 19,
    kSlotAudioFilterRead = 20,
    kSlotDidApplyAnimationProperties = 21,
    kBuiltinScriptSlotCount = 29,
};

// Script kinds of a cache.
enum MonoScriptKind : int32_t
{
    kScriptKindBehaviour = 0,
    kScriptKindScriptableObject = 1,
    kScriptKindOther = 2,
    kScriptKindNotInitialized = -1,
    kScriptKindNotDerived = -2,
    kScriptKindClassMissing = -3,
    kScriptKindAbstract = -4,
    kScriptKindInterface = -5,
    kScriptKindGeneric = -6,
    kScriptKindNoClass = -7,
};
inline bool IsValidScriptKind(int32_t kind)
{
    return kind >= 0 && kind <= 2;
}

// The shared, reference-counted record of one script class: its kind,
// execution order and validated message methods (29 built-in slots, then
// one per registered script message).
struct MonoScriptCache
{
    struct MethodEntry
    {
        ScriptingMethodHandle method = nullptr;
        bool isInstance = false;
    };

    std::atomic<int32_t> refCount{1};
    ScriptingClassPtr klass = nullptr;
    DynamicArray<MethodEntry> methods{kMemScriptManager};
    int32_t kind = kScriptKindNotInitialized;
    uintptr_t key = 0;
    bool editModeFlags[2] = {false, false};
    int32_t executionOrder = 0;
    // The class's field command lists, published once by compare-exchange.
    std::atomic<CachedCommandSet*> commandSet{nullptr};

    bool HasMethod(int slot) const
    {
        return slot >= 0 && static_cast<size_t>(slot) < methods.Size() && methods[slot].method != nullptr;
    }
    ScriptingMethod GetMethod(int slot) const
    {
        if (!HasMethod(slot))
            return ScriptingMethod();
        return ScriptingMethod{methods[slot].method, methods[slot].isInstance};
    }

    MonoScriptCache() = default;
    // Frees the command set with the cache.
    ~MonoScriptCache();
    MonoScriptCache(const MonoScriptCache&) = delete;
    MonoScriptCache& operator=(const MonoScriptCache&) = delete;
    void AddRef();
    void Release();
};

// The scripting manager's cache of the class (its execution order replaced
// when order is not 0), or a new one built now with the context as the
// context of its messages.
MonoScriptCache* GetOrCreateScriptCache(ScriptingClassPtr klass, Object* logContext, int32_t executionOrder);
// The message text of a script kind for the class name ("Unknown" when empty).
String GetScriptKindMessage(int32_t kind, const char* className);

// The instance method of the name in the class or its bases (any parameter
// count), looked up once per (class, name) until script classes unload.
ScriptingMethod FindMethodCached(ScriptingClassPtr klass, const char* name);
void ClearMethodCache();

// Runs the parameterless constructor of the object's own class.
void RunDefaultConstructor(ScriptingObjectPtr object, int32_t contextInstanceID);
