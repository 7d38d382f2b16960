/*
 * Ties a script asset to the managed class named by its stored class name, namespace and assembly.
 * Loading ends in Rebuild, which looks the class up through the scripting manager and hands it to
 * BindScriptClass; there the script takes a reference on the shared cache of the class. The
 * queries for class, kind and status read that cache, so they depend on an earlier bind. The find
 * functions go through the manager's script list before its lookup tables.
 */
#include "Runtime/Mono/Scripts/MonoScript.h"

#include <algorithm>

#include "Runtime/Foundation/Scripting/ScriptingBackend.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Mono/Scripts/MonoManager.h"
#include "Runtime/Mono/Scripts/MonoScriptCache.h"
#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/Shell/Settings/SettingsTransfer.h"

void MonoScript::BeforeDestroy()
{
    ReleaseCache();
    Super::BeforeDestroy();
}

void MonoScript::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    Super::OnCreatedOrLoaded(awakeMode);
    // Mode 4 (made here for a class) keeps the caller's binding.
    if ((awakeMode & 4) == 0)
        Rebuild();
}

// With a runtime, a failed lookup still binds null, which gives a cache of kind
// kScriptKindNoClass; without one the script ends with no cache at all.
void MonoScript::Rebuild()
{
    MonoManager* manager = GetMonoManager();
    ScriptingClassPtr klass = nullptr;
    if (manager != nullptr && GetScriptingBackend().IsRuntimeLoaded())
        klass = manager->GetScriptingClass(m_AssemblyName.CStr(), m_Namespace.CStr(), m_ClassName.CStr());
    BindScriptClass(klass);
}

void MonoScript::BindScriptClass(ScriptingClassPtr klass)
{
    MonoManager* manager = GetMonoManager();
    // Released before the early return, so a script bound without a runtime does not keep its old
    // class.
    ReleaseCache();
    if (manager == nullptr || !GetScriptingBackend().IsRuntimeLoaded())
        return;
    m_ScriptCache = GetOrCreateScriptCache(klass, this, m_ExecutionOrder);
    // The script already holds its own reference here; the map takes another. RegisterScript comes
    // last because the script's class can be read only once m_ScriptCache is set.
    manager->RegisterScriptCache(m_ScriptCache);
    manager->RegisterScript(*this);
}

// The cache made here is not registered with the manager and its method table stays unfilled. A
// null class overrides the caller's status.
void MonoScript::SetClass(ScriptingClassPtr klass, ScriptTypeStatus status)
{
    ReleaseCache();
    m_ScriptCache = new MonoScriptCache();
    m_ScriptCache->klass = klass;
    m_ScriptCache->key = ~reinterpret_cast<uintptr_t>(klass);
    m_ScriptCache->kind = klass == nullptr ? static_cast<int32_t>(kScriptKindNoClass) : static_cast<int32_t>(status);
}

void MonoScript::InitFromClass(ScriptingClassPtr klass)
{
    SetText("", true);
    m_ClassName.Assign(ScriptingClassGetName(klass));
    m_Namespace.Assign(ScriptingClassGetNamespace(klass));
    m_AssemblyName.Assign(ScriptingClassGetImageName(klass));
    m_IsEditorScript = false;
    m_PropertiesHash = Hash128();
    if (MonoManager* manager = GetMonoManager())
    {
        MonoManager::ScriptSet& scripts = manager->GetScripts();
        const PPtr<MonoScript> self(this);
        // The list is searched by instance ID first, so a repeated call does not enter the script
        // twice.
        if (std::none_of(scripts.begin(), scripts.end(),
                         [&](const PPtr<MonoScript>& p) { return p.GetInstanceID() == GetInstanceID(); }))
            scripts.push_back(self);
    }
}

void MonoScript::ReleaseCache()
{
    if (m_ScriptCache == nullptr)
        return;
    MonoScriptCache* cache = m_ScriptCache;
    // The member is cleared first because Release can delete the cache.
    m_ScriptCache = nullptr;
    cache->Release();
}

ScriptingClassPtr MonoScript::GetClass() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->klass : nullptr;
}

int32_t MonoScript::GetScriptKind() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->kind : kScriptKindNotInitialized;
}

// The kind is passed on by its number, except that kScriptKindNoClass is reported as not compiled.
ScriptTypeStatus MonoScript::GetScriptTypeStatus() const
{
    const int32_t kind = GetScriptKind();
    if (kind == kScriptKindNoClass)
        return kScriptTypeNotCompiled;
    return static_cast<ScriptTypeStatus>(kind);
}

String MonoScript::GetScriptFullClassName() const
{
    if (m_Namespace.Empty())
        return m_ClassName;
    String name(m_Namespace);
    name.Append(".");
    name.Append(m_ClassName);
    return name;
}

// Null is stored as an empty string. The bound cache stays as it is until the next Rebuild or
// bind.
void MonoScript::SetScriptClassName(const char* className, const char* nameSpace)
{
    m_ClassName.Assign(className != nullptr ? className : "");
    m_Namespace.Assign(nameSpace != nullptr ? nameSpace : "");
}

namespace
{
// Scripts stored before version 2 name their assembly by an identifier.
void ConvertAssemblyIdentifier(const String& identifier, String& assemblyName, String& nameSpace)
{
    if (identifier == "Sorvi Engine Special")
    {
        assemblyName.Assign("SorviEngine.dll");
        nameSpace.Assign("SorviEngine");
    }
    else if (identifier == "Sorvi Editor Special")
    {
        assemblyName.Assign("SorviEditor.dll");
        nameSpace.Assign("SorviEditor");
    }
    else
    {
        // The identifier "Tools" becomes "Assembly - Tools.dll". The namespace is left alone here,
        // while the two special identifiers replace it.
        assemblyName.Assign("Assembly - ");
        assemblyName.Append(identifier.CStr());
        assemblyName.Append(".dll");
    }
}
} // namespace

template <class TransferFunction> void MonoScript::Transfer(TransferFunction& transfer)
{
    // The text-asset strings are not part of a script.
    NamedObject::Transfer(transfer);
    transfer.SetVersion(4);
    // The order of these calls is the order of the stored fields. Strings vary in length, hence
    // the Align after each.
    transfer.Transfer(m_ExecutionOrder, "m_ExecutionOrder", 16);
    transfer.Transfer(m_PropertiesHash, "m_PropertiesHash", 16);
    transfer.Transfer(m_ClassName, "m_ClassName", 16);
    transfer.Align();
    transfer.Transfer(m_Namespace, "m_Namespace", 16);
    transfer.Align();
    transfer.Transfer(m_AssemblyName, "m_AssemblyName", 16);
    transfer.Align();
    // In version 1 data the identifier decides the assembly name, replacing what was read above;
    // other kinds of transfer compile without this branch.
    if constexpr (IsTypeTreeReadTransfer<TransferFunction>())
        if (transfer.IsVersionAtMost(1))
        {
            String identifier;
            transfer.Transfer(identifier, "m_AssemblyIdentifier");
            ConvertAssemblyIdentifier(identifier, m_AssemblyName, m_Namespace);
        }
    transfer.Transfer(m_IsEditorScript, "m_IsEditorScript", 1);
    transfer.Align();
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(MonoScript)

void MonoScript::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{kPersistentTypeID, "MonoScript"};
    info.facts.scriptRole = kScriptRoleAsset;
    info.facts.collector = kCollectorHoldsNoReferences;
    RegisterObjectClass<MonoScript>(registry, info);
}

MonoScript* CreateMonoScriptForClass(ScriptingClassPtr klass)
{
    MonoScript* script = Object::Produce<MonoScript>();
    if (script == nullptr)
        return nullptr;
    script->Reset();
    script->InitFromClass(klass);
    // The class is known already: bound here, the script is found for it.
    script->BindScriptClass(klass);
    // Mode 4 keeps this call from running Rebuild, which would replace the binding just made by a
    // lookup by name.
    script->OnCreatedOrLoaded(4);
    return script;
}

namespace
{
// Gives the first match in list order; entries that resolve to no object are passed over.
template <class Predicate> MonoScript* FindListedScript(Predicate matches)
{
    MonoManager* manager = GetMonoManager();
    if (manager == nullptr)
        return nullptr;
    for (const PPtr<MonoScript>& pointer : manager->GetScripts())
        if (MonoScript* script = pointer.Resolve(); script != nullptr && matches(*script))
            return script;
    return nullptr;
}
} // namespace

MonoScript* FindMonoScriptForClass(ScriptingClassPtr klass)
{
    // GetClass is null for a script that is not bound, so a null class would otherwise match the
    // first such script.
    if (klass == nullptr)
        return nullptr;
    if (MonoScript* script = FindListedScript([&](const MonoScript& s) { return s.GetClass() == klass; }))
        return script;
    return FindScriptClassInCache(klass);
}

MonoScript* FindMonoScriptByClassName(const char* name)
{
    if (name == nullptr)
        return nullptr;
    // Only the bare class name is compared: with Game.Player and Menu.Player listed, "Player"
    // finds whichever comes first.
    if (MonoScript* script = FindListedScript([&](const MonoScript& s) { return s.GetScriptClassName() == name; }))
        return script;
    const MonoManager* manager = GetMonoManager();
    return manager != nullptr ? manager->FindScriptByClassName(name) : nullptr;
}
