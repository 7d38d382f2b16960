#pragma once

#include <cstdint>

#include "Runtime/Foundation/Scripting/ScriptingTypes.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Hashing/Hash128.h"
#include "Runtime/Objects/ScriptBehaviourInterface.h" // ScriptTypeStatus
#include "Runtime/Objects/TextAsset.h"

class TypeRegistry;
struct MonoScriptCache;

// A script asset: names one managed class (class name, namespace, assembly)
// and holds the shared cache of that class once it is resolved.
class MonoScript : public TextAsset
{
    SORVI_DECLARE_OBJECT_CLASS(MonoScript, TextAsset)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    static constexpr int32_t kPersistentTypeID = 115;

    MonoScript(MemoryLabel label, ObjectCreationMode mode) : TextAsset(label, mode) {}

    void BeforeDestroy() override;
    // Resolves the class unless the mode has bit 4 (created for a class).
    void OnCreatedOrLoaded(AwakeMode awakeMode) override;
    const char* GetScriptText() const override { return m_ClassName.CStr(); }

    // Looks the class up through the scripting manager and replaces the cache.
    void Rebuild();
    // Replaces the cache by the one of the class and registers the script
    // with the scripting manager (nothing without a runtime).
    void BindScriptClass(ScriptingClassPtr klass);
    // Names the class (its name, namespace and assembly) and enters the
    // script into the scripting manager's list.
    void InitFromClass(ScriptingClassPtr klass);
    void ReleaseCache();
    // Binds a class with a kind of the caller's, without looking up its
    // methods (classes the runtime did not load).
    void SetClass(ScriptingClassPtr klass, ScriptTypeStatus status);

    ScriptingClassPtr GetClass() const;
    // The cache's kind; -1 without a cache.
    int32_t GetScriptKind() const;
    MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }
    ScriptTypeStatus GetScriptTypeStatus() const;

    const String& GetScriptClassName() const { return m_ClassName; }
    const String& GetNameSpace() const { return m_Namespace; }
    const String& GetAssemblyName() const { return m_AssemblyName; }
    String GetScriptFullClassName() const;
    void SetScriptClassName(const char* className, const char* nameSpace);
    void SetAssemblyName(const char* assemblyName) { m_AssemblyName.Assign(assemblyName); }
    int32_t GetExecutionOrder() const { return m_ExecutionOrder; }
    void SetExecutionOrder(int32_t order) { m_ExecutionOrder = order; }

    bool IsEditorScript() const { return m_IsEditorScript; }
    void SetEditorScript(bool editorScript) { m_IsEditorScript = editorScript; }

    static void RegisterClass(TypeRegistry& registry);

private:
    int32_t m_ExecutionOrder = 0;
    Hash128 m_PropertiesHash;
    MonoScriptCache* m_ScriptCache = nullptr;
    String m_ClassName;
    String m_Namespace;
    String m_AssemblyName;
    bool m_IsEditorScript = false;
};

// A new script asset for a class that has none stored.
MonoScript* CreateMonoScriptForClass(ScriptingClassPtr klass);
// The first listed script whose class is the class, or whose class name is
// the name; null when none.
MonoScript* FindMonoScriptForClass(ScriptingClassPtr klass);
MonoScript* FindMonoScriptByClassName(const char* name);
