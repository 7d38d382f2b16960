/*
 * Binds a component to a script asset and a managed class, and reports the class's names.
 * SetScript goes through SetClass, which stores both together; the name getters prefer the script
 * and fall back to the class.
 */
#include "Runtime/Mono/MonoBehaviour.h"

#include "Runtime/Foundation/Scripting/ScriptingBackend.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Objects/CoreClassRegistration.h"

void MonoBehaviour::SetScript(MonoScript* script)
{
    SetClass(script != nullptr ? script->GetClass() : nullptr, script);
}

void MonoBehaviour::SetClass(ScriptingClassPtr klass, MonoScript* script)
{
    // The class is stored beside the script, so GetClass answers without resolving the script. A
    // null script passed to SetScript clears both.
    m_Script = PPtr<MonoScript>(script);
    m_Class = klass;
}

MonoScript* MonoBehaviour::GetScript() const
{
    return m_Script.Resolve();
}

String MonoBehaviour::GetScriptClassName() const
{
    if (const MonoScript* script = GetScript())
        return script->GetScriptClassName();
    return String(ScriptingClassGetName(m_Class));
}

String MonoBehaviour::GetScriptFullClassName() const
{
    String nameSpace;
    if (const MonoScript* script = GetScript())
        nameSpace = script->GetNameSpace();
    else
        nameSpace.Assign(ScriptingClassGetNamespace(m_Class));
    String className = GetScriptClassName();
    // An empty class name is returned alone, without a dangling "Game."; otherwise "Game" and
    // "Player" give "Game.Player".
    if (nameSpace.Empty() || className.Empty())
        return className;
    nameSpace.Append(".");
    nameSpace.Append(className);
    return nameSpace;
}

void MonoBehaviour::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<MonoBehaviour>(registry, {kPersistentTypeID, "MonoBehaviour"});
}

namespace
{
// The comma expression runs the registration call during static initialization and yields 0 for
// the constant.
[[maybe_unused]] const int s_Provided =
    (ProvideCoreClassRegistration(kCoreClassMonoBehaviour, &MonoBehaviour::RegisterClass), 0);
} // namespace
