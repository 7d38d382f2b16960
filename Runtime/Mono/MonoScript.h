#pragma once

#include <cstdint>

#include "Runtime/Foundation/Scripting/ScriptingTypes.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Objects/ScriptBehaviourInterface.h" // ScriptTypeStatus
#include "Runtime/Objects/TextAsset.h"

class TypeRegistry;

// A script asset: the managed class a script behaviour is bound to.
// STAND-IN: MonoScript: no serialized fields and no class lookup in assemblies; the class is set by callers
class MonoScript : public TextAsset
{
    SORVI_DECLARE_OBJECT_CLASS(MonoScript, TextAsset)

    static constexpr int32_t kPersistentTypeID = 115;

    MonoScript(MemoryLabel label, ObjectCreationMode mode) : TextAsset(label, mode) {}

    ScriptingClassPtr GetClass() const { return m_Class; }
    ScriptTypeStatus GetScriptTypeStatus() const { return m_Status; }
    // Binds the script to its managed class with the status the class earned.
    void SetClass(ScriptingClassPtr klass, ScriptTypeStatus status);

    const String& GetScriptClassName() const { return m_ClassName; }
    const String& GetNameSpace() const { return m_Namespace; }
    void SetScriptClassName(const char* className, const char* nameSpace);

    bool IsEditorScript() const { return m_IsEditorScript; }
    void SetEditorScript(bool editorScript) { m_IsEditorScript = editorScript; }

    static void RegisterClass(TypeRegistry& registry);

private:
    String m_ClassName;
    String m_Namespace;
    ScriptingClassPtr m_Class = nullptr;
    ScriptTypeStatus m_Status = kScriptTypeNotCompiled;
    bool m_IsEditorScript = false;
};
