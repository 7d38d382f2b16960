#pragma once

#include <cstdint>

#include "Runtime/Foundation/Utilities/HandlePool.h"

// The unique ids of mesh data; built by its deferred start-up row
// ("Managers" / "UniqueIDGenerator", label Resource). Its entries use label
// Utility.
// STAND-IN: UniqueIDGenerator: no mesh data takes ids; only the handle pool
struct UniqueIDGenerator
{
    HandlePool ids{kMemUtility};
};

// Null before the first create pass.
UniqueIDGenerator* GetUniqueIDGenerator();
