/*
 * Supplies the answers callers get while no scripting layer has installed its interface, plus the
 * one test built on top of that interface. Calls go through the seam to the current
 * implementation; the null one holds no state, so its queries give constants: null, empty, false
 * or a status that is not usable.
 */
#include "Runtime/Objects/ScriptBehaviourInterface.h"

#include "Runtime/Objects/BaseObject.h"

SORVI_DEFINE_SEAM(ScriptBehaviourSeam, ScriptBehaviourInterface, NullScriptBehaviourInterface, Objects, kRequired)

ScriptingClassPtr NullScriptBehaviourInterface::GetBehaviourClass(const Object&) const
{
    return nullptr;
}

String NullScriptBehaviourInterface::GetBehaviourScriptClassName(const Object&) const
{
    return String();
}

String NullScriptBehaviourInterface::GetBehaviourFullClassName(const Object&) const
{
    return String();
}

void NullScriptBehaviourInterface::BindBehaviour(Component&, MonoScript*, ScriptingClassPtr) const {}

ScriptingClassPtr NullScriptBehaviourInterface::GetClassForNativeType(const TypeDescriptor*) const
{
    return nullptr;
}

MonoScript* NullScriptBehaviourInterface::FindScriptOfClass(ScriptingClassPtr) const
{
    return nullptr;
}

MonoScript* NullScriptBehaviourInterface::FindScriptByClassName(const char*) const
{
    return nullptr;
}

ScriptingClassPtr NullScriptBehaviourInterface::GetScriptClass(const MonoScript&) const
{
    return nullptr;
}

String NullScriptBehaviourInterface::GetScriptClassName(const MonoScript&) const
{
    return String();
}

ScriptTypeStatus NullScriptBehaviourInterface::GetScriptTypeStatus(const MonoScript&) const
{
    // Zero means usable, so the neutral answer has to be one of the negative values.
    return kScriptTypeNotCompiled;
}

bool NullScriptBehaviourInterface::IsEditorScript(const MonoScript&) const
{
    return false;
}

const char* NullScriptBehaviourInterface::GetScriptName(const MonoScript&) const
{
    return "";
}

bool IsScriptBehaviour(const Object* object)
{
    // With the null interface the type is null, and the test below gives false before IsKindOf is
    // reached.
    const TypeDescriptor* type = GetScriptBehaviourInterface().GetBehaviourType();
    return object != nullptr && type != nullptr && object->IsKindOf(type);
}
