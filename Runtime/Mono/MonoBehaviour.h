#pragma once

#include <cstdint>

#include "Runtime/Foundation/Scripting/ScriptingTypes.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"

class MonoScript;
class TypeRegistry;

// A component whose behaviour comes from a managed class, usually through
// its script asset.
// STAND-IN: MonoBehaviour: no script messages, coroutines, update lists or field serialization; binds script and class
class MonoBehaviour : public Behaviour
{
    SORVI_DECLARE_OBJECT_CLASS(MonoBehaviour, Behaviour)

    static constexpr int32_t kPersistentTypeID = 114;

    MonoBehaviour(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    bool IsScriptBacked() const override { return true; }
    void AddToManager() override {}
    void RemoveFromManager() override {}

    // Binds the behaviour to the script and its managed class.
    void SetScript(MonoScript* script);
    // Binds the behaviour to a managed class, through its script when it has one.
    void SetClass(ScriptingClassPtr klass, MonoScript* script);
    // The managed class, or null without a script.
    ScriptingClassPtr GetClass() const { return m_Class; }
    MonoScript* GetScript() const;

    // The script's class name (the managed class's name when the behaviour
    // has no script); empty without either.
    String GetScriptClassName() const;
    // Namespace, ".", class name; just the class name without a namespace.
    String GetScriptFullClassName() const;

    static void RegisterClass(TypeRegistry& registry);

private:
    PPtr<MonoScript> m_Script;
    ScriptingClassPtr m_Class = nullptr;
};
