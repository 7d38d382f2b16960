#pragma once

#include "Runtime/Foundation/Containers/DynamicArray.h"

// The culling module's array (label Culling), built by its deferred start-up
// row; null before the first create pass. It lists the enabled culling
// groups (CullingGroup.h).
DynamicArray<void*>* GetCullingModuleArray();
