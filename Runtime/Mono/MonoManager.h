#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "Runtime/Foundation/Scripting/ScriptingTypes.h"
#include "Runtime/Objects/GameManager.h"

class MonoScript;
class TypeRegistry;
struct TypeDescriptor;

// The scripting manager (global manager slot 5): which script asset stands
// for each managed class, the scripts by class name, and the managed class
// that scripts see for each native type.
// STAND-IN: MonoManager: no domain or assembly loading, no serialized script list; only script and native-class maps
class MonoManager : public GlobalGameManager
{
    SORVI_DECLARE_OBJECT_CLASS(MonoManager, GlobalGameManager)

    static constexpr int32_t kPersistentTypeID = 116;

    MonoManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

    // Enters the script under its managed class and its class name; a later
    // script of the same class or name replaces the earlier one.
    void RegisterScript(const MonoScript& script);
    // The registered script of the class, or null (also once it is destroyed).
    MonoScript* FindScriptClassInCache(ScriptingClassPtr klass) const;
    MonoScript* FindScriptByClassName(const char* className) const;

    // The managed class scripts see for a native type, by its runtime index.
    void SetClassForNativeType(const TypeDescriptor* type, ScriptingClassPtr klass);
    ScriptingClassPtr GetClassForNativeType(const TypeDescriptor* type) const;

    static void RegisterClass(TypeRegistry& registry);

private:
    std::map<ScriptingClassPtr, int32_t> m_ScriptsByClass;
    std::map<std::string, int32_t> m_ScriptsByName;
    std::map<uint32_t, ScriptingClassPtr> m_NativeClasses;
};

// The registered script of a managed class through the scripting manager;
// null without a manager.
MonoScript* FindScriptClassInCache(ScriptingClassPtr klass);
