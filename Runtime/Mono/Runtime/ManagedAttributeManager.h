#pragma once

#include "Runtime/Mono/Runtime/ScriptingAPI.h"

// Asks the engine assembly (SorviEngine.AttributeHelperEngine) about the
// attributes of script classes. Answers are null or 0 when the method is
// missing or threw (the exception is logged).
class ManagedAttributeManager
{
public:
    // The System.Type objects of the components the class requires.
    ScriptingArrayPtr GetRequiredComponents(ScriptingClassPtr klass) const;
    // The class in the ancestry that may occur once per game object.
    ScriptingClassPtr GetParentTypeDisallowingMultipleInclusion(ScriptingClassPtr klass) const;
    int32_t GetDefaultExecutionOrderFor(ScriptingClassPtr klass) const;
};

// The process-wide instance while the scripting runtime is installed; null
// outside that span.
ManagedAttributeManager* GetManagedAttributeManager();
void CreateManagedAttributeManager();
void DestroyManagedAttributeManager();
