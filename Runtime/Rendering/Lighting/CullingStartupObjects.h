#pragma once

#include "Runtime/Foundation/Containers/DynamicArray.h"

// The culling module's array (label Culling), built by its deferred start-up
// row; null before the first create pass.
// STAND-IN: culling module array: no culling module fills it
DynamicArray<void*>* GetCullingModuleArray();
