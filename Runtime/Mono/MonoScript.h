#pragma once

#include <cstdint>

#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/Objects/TextAsset.h"

class TypeRegistry;

// Whether a script's class can back a script behaviour. Every negative value
// not named here means the class does not derive from MonoBehaviour.
enum ScriptTypeStatus : int32_t
{
    kScriptTypeUsable = 0,
    kScriptTypeNotCompiled = -1, // not compiled yet, or no type information
    kScriptTypeNotMonoBehaviour = -2,
    kScriptTypeClassNameMismatch = -3, // the file name does not match the class
    kScriptTypeAbstract = -4,
    kScriptTypeInterface = -5,
    kScriptTypeGeneric = -6,
};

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
