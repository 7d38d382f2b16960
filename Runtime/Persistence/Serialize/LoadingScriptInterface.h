#pragma once

#include <cstdint>

#include "Runtime/Foundation/Registry/Seam.h"

class Object;
class String;
struct TypeDescriptor;

// What loading asks of the scripting layer, which installs it; in each
// method's own body no class overrides its awake bucket, every object has
// execution order 0 and behaviours are not bound to scripts here.
class LoadingScriptInterface
{
public:
    // The class's awake-queue override in the script execution-order table;
    // 16 means none.
    virtual int AwakeQueueOverride(const TypeDescriptor*) = 0;
    // An object's script execution order (a behaviour's comes from its script).
    virtual int ExecutionOrder(Object*) = 0;
    // Stores the script's instance id in a freshly produced behaviour and binds
    // it to the script's managed class; script is the script object, or null
    // when none is at hand.
    virtual void BindBehaviourScript(Object*, int32_t, Object*) = 0;
    // The full class name of a behaviour's loaded script, for the layout
    // mismatch message; false when its script is unknown or not loaded.
    virtual bool ScriptFullClassName(Object*, String&) = 0;

protected:
    ~LoadingScriptInterface() = default;
};

class NullLoadingScriptInterface final : public LoadingScriptInterface
{
public:
    int AwakeQueueOverride(const TypeDescriptor*) override { return 16; }
    int ExecutionOrder(Object*) override { return 0; }
    void BindBehaviourScript(Object*, int32_t, Object*) override {}
    bool ScriptFullClassName(Object*, String&) override { return false; }
};

Seam<LoadingScriptInterface>& LoadingScriptSeam();
