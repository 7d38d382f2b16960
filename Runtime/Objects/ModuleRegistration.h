#pragma once

#include <cstdint>

#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/Mono/ScriptingTypes.h"

// The glue through which an optional module plugs into the core: lifecycle
// callback lists, native binding tables and lazily built caches of the
// managed classes and methods it calls back into.

// The module lifecycle lists used by module registration.
struct ModuleCallbacks
{
    GlobalCallbackList<> initialize;     // once, while the engine starts without graphics
    GlobalCallbackList<> scriptBindings; // when native bindings are registered
    GlobalCallbackList<> cleanup;        // at engine shutdown
};
ModuleCallbacks& GetModuleCallbacks();

typedef struct _MonoMethod MonoMethod;
using ScriptingMethodPtr = MonoMethod*;

// What the scripting runtime answers for the lookups of this glue. Without a
// runtime every lookup finds nothing.
class ScriptingLookup
{
public:
    virtual ~ScriptingLookup() = default;
    virtual ScriptingClassPtr FindClass(const char* assembly, const char* nameSpace, const char* className) = 0;
    virtual ScriptingMethodPtr FindMethod(ScriptingClassPtr klass, const char* methodName) = 0;
    virtual void AddInternalCall(const char* name, const void* function) = 0;
};
// Installs the runtime's lookups (null removes them); returns the previous.
ScriptingLookup* SetScriptingLookup(ScriptingLookup* lookup);

// Registers every (name, function) pair of a null-terminated name table.
void ScriptingAddInternalCall(const char* name, const void* function);
void RegisterBindingTable(const char* const* names, const void* const* functions);

// Lookups that log "Unable to find type [%s]%s.%s" or "Unable to find method
// %s in [%s]%s.%s" when the name is missing, and answer null.
ScriptingClassPtr GetScriptingType(const char* assembly, const char* nameSpace, const char* className);
ScriptingClassPtr GetScriptingTypeChecked(const char* assembly, const char* nameSpace, const char* className);
ScriptingMethodPtr GetScriptingMethodChecked(const char* assembly, const char* nameSpace, const char* className,
                                             const char* methodName);

// Caches drop their entries before the scripting domain unloads and rebuild
// after it reloads.
using ScriptingClassCacheFunction = void (*)();
void RegisterScriptingClassCacheCallbacks(ScriptingClassCacheFunction build, ScriptingClassCacheFunction clear);
void ClearScriptingClassCaches();
void RebuildScriptingClassCaches();

// One entry of a module's managed callback cache: a class, or a method of a
// class. Class lookups may log when missing or stay quiet.
struct ManagedCacheEntryDescription
{
    const char* className;
    const char* methodName; // null for a class entry
    bool logWhenMissing;
};

struct ManagedCacheEntry
{
    ScriptingClassPtr klass;
    ScriptingMethodPtr method;
    uint8_t flag;
};

// The managed classes and methods of one module. Built on first use; the
// first build also registers the cache's rebuild and clear with the domain.
class ManagedCallbackCache
{
public:
    static constexpr int kMaxEntries = 16;

    ManagedCallbackCache(const char* assembly, const char* nameSpace, const ManagedCacheEntryDescription* entries,
                         int count);

    // The cache, built when it is not.
    ManagedCallbackCache& Get();
    const ManagedCacheEntry& Entry(int index) const { return m_Entries[index]; }
    int GetEntryCount() const { return m_Count; }
    bool IsBuilt() const { return m_Built; }

    void Build();
    void Clear();

private:
    const char* m_Assembly;
    const char* m_Namespace;
    const ManagedCacheEntryDescription* m_Descriptions;
    int m_Count;
    bool m_Built = false;
    bool m_CallbacksRegistered = false;
    ManagedCacheEntry m_Entries[kMaxEntries] = {};
};

// The caches of the modules that call managed code.
enum ManagedCacheModule
{
    kManagedCacheCloth,
    kManagedCacheNavigation,
    kManagedCacheAudio,
    kManagedCacheIMGUI,
    kManagedCacheVideo,
    kManagedCacheExperimentalInput,
    kManagedCacheModuleCount
};
ManagedCallbackCache& GetManagedCallbackCache(ManagedCacheModule module);
