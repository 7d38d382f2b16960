/*
 * Fills in a script asset's class, status and names, which the scripting manager reads when the
 * script is registered.
 */
#include "Runtime/Mono/MonoScript.h"

#include "Runtime/Objects/CoreClassRegistration.h"

void MonoScript::SetClass(ScriptingClassPtr klass, ScriptTypeStatus status)
{
    m_Class = klass;
    // Without a class the passed status is dropped, so a script with a null class reports not
    // compiled.
    m_Status = klass != nullptr ? status : kScriptTypeNotCompiled;
}

void MonoScript::SetScriptClassName(const char* className, const char* nameSpace)
{
    m_ClassName.Assign(className != nullptr ? className : "");
    m_Namespace.Assign(nameSpace != nullptr ? nameSpace : "");
}

void MonoScript::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<MonoScript>(registry, {kPersistentTypeID, "MonoScript"});
}

namespace
{
[[maybe_unused]] const int s_Provided =
    (ProvideCoreClassRegistration(kCoreClassMonoScript, &MonoScript::RegisterClass), 0);
} // namespace
