#pragma once

#include <cstdint>

#include "Runtime/Foundation/Utilities/HandlePool.h"

// Hands out the unique ids of meshes; built by its deferred start-up row
// ("Managers" / "UniqueIDGenerator", label Resource). Its entries use label
// Utility.
struct UniqueIDGenerator
{
    HandlePool ids{kMemUtility};
};

// Null before the first create pass.
UniqueIDGenerator* GetUniqueIDGenerator();
