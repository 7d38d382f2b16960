#pragma once

#include <cstdint>
#include <map>
#include <string>

#include <utility>
#include <vector>

#include "Runtime/Foundation/Scripting/ScriptingTypes.h"
#include "Runtime/Foundation/Serialize/TransferProtocol.h"
#include "Runtime/Foundation/Serialize/TransferVector.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"

class MonoScript;
struct MonoScriptCache;
namespace MonoShim
{
struct ClassUserDataMap;
}
class TypeRegistry;
struct TypeDescriptor;

// The scripting manager (global manager slot 5): the game's script assets
// and script assemblies, which it loads into the runtime's domain; which
// script asset stands for each managed class, the scripts by class name, and
// the tables between engine types and managed classes.
class MonoManager : public GlobalGameManager
{
    SORVI_DECLARE_OBJECT_CLASS(MonoManager, GlobalGameManager)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    static constexpr int32_t kPersistentTypeID = 116;
    static constexpr int kSerializedVersion = 2;
    // Indices below this are the engine's (the engine assembly, then one
    // reserved empty name).
    static constexpr int kEngineAssemblyCount = 2;

    // Results of the reload steps.
    enum ReloadResult
    {
        kReloadSucceeded = 0,
        kReloadSomeAssembliesFailed = 1,
        kReloadEngineAssemblyFailed = 2,
    };
    struct LoadContext
    {
        std::vector<int32_t> behaviourIDs;
        int64_t startTicks = 0;
    };
    using AssemblyMask = std::vector<bool>;

    MonoManager(MemoryLabel label, ObjectCreationMode mode);
    ~MonoManager() override;

    // The after-load operation: loads every assembly (needs a running runtime).
    void OnCreatedOrLoaded(AwakeMode awakeMode) override;
    void BeforeDestroy() override;

    // The class of an assembly (a listed name, "mscorlib.dll" or a loaded
    // assembly), namespace and name; null without a message.
    ScriptingClassPtr GetScriptingClass(const char* assembly, const char* nameSpace, const char* className) const;
    int GetAssemblyIndexFromImage(ScriptingImagePtr image) const;
    String GetAssemblyPath(int index) const;
    AssemblyMask GetAvailableAssemblyMask() const;
    // True when some assembly of the mask failed.
    bool LoadAssemblies(const AssemblyMask& mask);
    int BeginReloadAssembly(LoadContext& context);
    int EndReloadAssembly(LoadContext& context, const AssemblyMask& mask);
    int ReloadAllAssemblies();
    virtual void AfterAssembliesLoaded();

    // Engine types and managed classes.
    void RebuildClassTables();
    const TypeDescriptor* FindEngineTypeForScriptingClass(ScriptingClassPtr klass) const;

    ScriptingClassCache& GetClassCache() { return m_ClassCache; }
    ScriptingImagePtr GetEngineImage() const { return m_AssemblyImages.empty() ? nullptr : m_AssemblyImages[0]; }
    ScriptingImagePtr GetAssemblyImage(int index) const;
    std::vector<String>& GetAssemblyNames() { return m_AssemblyNames; }
    void SetAssemblyNames(const std::vector<String>& names) { m_AssemblyNames.assign(names.begin(), names.end()); }
    class ScriptSet : public TransferVector<PPtr<MonoScript>>
    {
    };
    ScriptSet& GetScripts() { return m_Scripts; }

    // Enters the script under its managed class and its class name; a later
    // script of the same class or name replaces the earlier one.
    void RegisterScript(const MonoScript& script);
    // The registered script of the class, or null (also once it is destroyed).
    MonoScript* FindScriptClassInCache(ScriptingClassPtr klass) const;
    MonoScript* FindScriptByClassName(const char* className) const;

    // The managed class scripts see for a native type, by its runtime index
    // (rebuilt after every assembly load).
    void SetClassForNativeType(const TypeDescriptor* type, ScriptingClassPtr klass);
    ScriptingClassPtr GetClassForNativeType(const TypeDescriptor* type) const;

    // Script caches by key (the complement of the class handle). The map
    // holds one reference of its own and keeps the first cache of a key.
    MonoScriptCache* FindScriptCache(uintptr_t key) const;
    void RegisterScriptCache(MonoScriptCache* cache);
    // Drops the map's entry of the key when nobody else holds its cache.
    void ReleaseUnusedScriptCache(uintptr_t key);
    void ReleaseAllScriptCaches();

    static void RegisterClass(TypeRegistry& registry);

private:
    ScriptSet m_Scripts;
    ScriptingClassCache m_ClassCache;
    std::vector<ScriptingClassPtr> m_ClassForType;
    std::vector<std::pair<ScriptingClassPtr, const TypeDescriptor*>> m_TypeForClass;
    std::vector<ScriptingImagePtr> m_AssemblyImages;
    TransferVector<String> m_AssemblyNames;
    MonoShim::ClassUserDataMap* m_ClassUserData = nullptr;

    std::map<ScriptingClassPtr, int32_t> m_ScriptsByClass;
    std::map<std::string, int32_t> m_ScriptsByName;
    std::map<uintptr_t, MonoScriptCache*> m_ScriptCaches;
};

// The script list is stored as a "set"; in memory it is the vector.
template <> struct SerializeTraits<MonoManager::ScriptSet> : SerializeTraits<TransferVector<PPtr<MonoScript>>>
{
    static const char* GetTypeString() { return "set"; }
};

// Loads one assembly file through its bytes; null (with a printed line when
// the bytes are no assembly) on failure.
ScriptingAssemblyPtr LoadAssemblyFile(const String& path);
// The runtime's fallback native-library handlers: names are looked up in
// the runtime's native library folder; absolute paths are not handled.
void* FallbackLoadLibrary(const char* name, int flags, char** error, void* userData);
void* FallbackGetSymbol(void* handle, const char* name, char** error, void* userData);
void* FallbackCloseLibrary(void* handle, void* userData);
// Target platforms whose serialized files this player reads.
bool IsSupportedBuildTarget(int targetPlatform);

// The registered script of a managed class through the scripting manager;
// null without a manager.
MonoScript* FindScriptClassInCache(ScriptingClassPtr klass);
