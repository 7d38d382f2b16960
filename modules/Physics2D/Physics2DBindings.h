#pragma once

#include "Runtime/Physics2D/Physics2DScripting.h"

// The script side of 2D physics: the managed "Collision2D" built from the
// native record, and the "SorviEngine.Physics2D" bindings.
class Physics2DScriptObjects final : public Physics2DScriptingInterface
{
public:
    ScriptingObjectPtr CreateCollision2D(const Collision2DData& data) override;
};
Physics2DScriptObjects& GetPhysics2DScriptObjects();

// Registers the module's binding table with the scripting runtime.
void RegisterPhysics2DBindings();
// The binding names, ending with a null entry.
const char* const* GetPhysics2DBindingNames();
