#pragma once

#include <cstdint>
#include <map>

#include "Runtime/Foundation/Scripting/ScriptingTypes.h"

class MonoBehaviour;
class MonoScript;

// Scripting singletons built by their deferred start-up rows; null before the
// first create pass and after the destroy pass.

// The running coroutines of each behaviour (label Manager).
// STAND-IN: CoroutineMap: no coroutines run; only the empty map
struct CoroutineMap
{
    std::map<const MonoBehaviour*, int32_t> coroutineCounts;
};

// The script serialization code's map from managed class to its cached
// layout (label Serialization).
// STAND-IN: ScriptSerializationMap: no script serialization fills the map
struct ScriptSerializationMap
{
    std::map<ScriptingClassPtr, void*> layouts;
};

// The script class cache (label LazyScriptCache): the script asset of each
// managed class, taken from the scripting manager on first use. Its row hooks
// it to the class caches, so it empties before the scripting domain unloads.
struct ScriptClassCache
{
    std::map<ScriptingClassPtr, int32_t> scriptIDs;
};
ScriptClassCache* GetScriptClassCache();
// The script of the class through the cache (the manager is asked once per
// class while its script lives); without the cache, the manager is asked.
MonoScript* FindCachedScriptClass(ScriptingClassPtr klass);
