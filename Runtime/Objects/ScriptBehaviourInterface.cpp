#include "Runtime/Objects/ScriptBehaviourInterface.h"

#include "Runtime/Objects/BaseObject.h"

SORVI_DEFINE_SEAM(ScriptBehaviourSeam, ScriptBehaviourInterface, NullScriptBehaviourInterface, Objects, kRequired)

ScriptingClassPtr ScriptBehaviourInterface::GetBehaviourClass(const Object&) const
{
    return nullptr;
}

String ScriptBehaviourInterface::GetBehaviourScriptClassName(const Object&) const
{
    return String();
}

String ScriptBehaviourInterface::GetBehaviourFullClassName(const Object&) const
{
    return String();
}

void ScriptBehaviourInterface::BindBehaviour(Component&, MonoScript*, ScriptingClassPtr) const {}

ScriptingClassPtr ScriptBehaviourInterface::GetClassForNativeType(const TypeDescriptor*) const
{
    return nullptr;
}

MonoScript* ScriptBehaviourInterface::FindScriptOfClass(ScriptingClassPtr) const
{
    return nullptr;
}

MonoScript* ScriptBehaviourInterface::FindScriptByClassName(const char*) const
{
    return nullptr;
}

ScriptingClassPtr ScriptBehaviourInterface::GetScriptClass(const MonoScript&) const
{
    return nullptr;
}

String ScriptBehaviourInterface::GetScriptClassName(const MonoScript&) const
{
    return String();
}

ScriptTypeStatus ScriptBehaviourInterface::GetScriptTypeStatus(const MonoScript&) const
{
    return kScriptTypeNotCompiled;
}

bool ScriptBehaviourInterface::IsEditorScript(const MonoScript&) const
{
    return false;
}

const char* ScriptBehaviourInterface::GetScriptName(const MonoScript&) const
{
    return "";
}

bool IsScriptBehaviour(const Object* object)
{
    const TypeDescriptor* type = GetScriptBehaviourInterface().GetBehaviourType();
    return object != nullptr && type != nullptr && object->IsKindOf(type);
}
