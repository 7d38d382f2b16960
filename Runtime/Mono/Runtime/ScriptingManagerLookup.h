#pragma once

#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Foundation/Scripting/ScriptingTypes.h"

struct ScriptingClassCache;

// What the runtime's class lookups ask of the scripting manager, which stands
// above them (Scripts) and installs this when the area registers; without it,
// or without a manager, every answer is null.
class ScriptingManagerLookupInterface
{
public:
    // The class of an assembly (a listed name, "mscorlib.dll" or a loaded
    // assembly), namespace and name; null without a message.
    virtual ScriptingClassPtr GetScriptingClass(const char* assembly, const char* nameSpace,
                                                const char* className) const = 0;
    // The manager's table of core library classes.
    virtual ScriptingClassCache* GetClassCache() const = 0;

protected:
    ~ScriptingManagerLookupInterface() = default;
};

class NullScriptingManagerLookup final : public ScriptingManagerLookupInterface
{
public:
    ScriptingClassPtr GetScriptingClass(const char*, const char*, const char*) const override { return nullptr; }
    ScriptingClassCache* GetClassCache() const override { return nullptr; }
};

Seam<ScriptingManagerLookupInterface>& ScriptingManagerLookupSeam();
