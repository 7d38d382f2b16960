#pragma once

#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Foundation/Scripting/ScriptingTypes.h"

struct Collision2DData;

// What the 2D physics script module makes for scripts from native records.
// Without a scripting runtime nothing is made.
class Physics2DScriptingInterface
{
public:
    // The managed "Collision2D" of the fields; null when it cannot be made.
    virtual ScriptingObjectPtr CreateCollision2D(const Collision2DData& data) = 0;

protected:
    ~Physics2DScriptingInterface() = default;
};

class NullPhysics2DScriptingInterface final : public Physics2DScriptingInterface
{
public:
    ScriptingObjectPtr CreateCollision2D(const Collision2DData& data) override
    {
        (void)data;
        return nullptr;
    }
};

Seam<Physics2DScriptingInterface>& Physics2DScriptingSeam();
inline Physics2DScriptingInterface& GetPhysics2DScripting()
{
    return Physics2DScriptingSeam().Get();
}
