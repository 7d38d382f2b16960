#pragma once

#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"

class MonoScript;

// Hooks modules install (from their initialise callbacks) into the building
// of a script class's cache.

// The module slots of the script cache's message table.
constexpr int kFirstScriptCacheModuleSlot = 22;
constexpr int kLastScriptCacheModuleSlot = 28;
// Receives the found method, its class and the script; returns the method
// to keep, or an empty one.
using ScriptCacheMessageValidator = ScriptingMethod (*)(const ScriptingMethod& method, ScriptingClassPtr klass,
                                                        MonoScript* script);
struct ScriptCacheMessageSlot
{
    const char* methodName = nullptr;
    ScriptCacheMessageValidator validate = nullptr;
};
// A slot outside 22..28 is refused (logged).
void RegisterScriptCacheMessageSlot(int slot, ScriptCacheMessageValidator validate, const char* methodName);
// The registration of the slot; empty when none.
ScriptCacheMessageSlot GetScriptCacheMessageSlot(int slot);

// Receives the name of every method marked with the engine's RPC attribute
// when a script cache is built (the networking module); while none is
// installed the methods are not even looked at.
class RPCNameInterface
{
public:
    virtual void AddRPCName(const char* methodName) = 0;

protected:
    ~RPCNameInterface() = default;
};

class NullRPCNameInterface final : public RPCNameInterface
{
public:
    void AddRPCName(const char*) override {}
};

Seam<RPCNameInterface>& RPCNameSeam();
