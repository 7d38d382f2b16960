#include "Runtime/Objects/ScriptBehaviourInterface.h"

#include "Runtime/Objects/BaseObject.h"

namespace
{
class NoScriptBehaviours final : public ScriptBehaviourInterface
{
};

const NoScriptBehaviours s_None;
const ScriptBehaviourInterface* s_Installed = nullptr;
} // namespace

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

void SetScriptBehaviourInterface(const ScriptBehaviourInterface* scripts)
{
    s_Installed = scripts;
}

const ScriptBehaviourInterface& GetScriptBehaviourInterface()
{
    return s_Installed != nullptr ? *s_Installed : s_None;
}

bool IsScriptBehaviour(const Object* object)
{
    const TypeDescriptor* type = GetScriptBehaviourInterface().GetBehaviourType();
    return object != nullptr && type != nullptr && object->IsKindOf(type);
}
