#pragma once

#include "Runtime/Foundation/Containers/DynamicArray.h"

class Object;

// The fonts module's array of live fonts (label Utility), built by its
// deferred start-up row; null before the first create pass.
// STAND-IN: font array: no fonts join it
DynamicArray<Object*>* GetFontArray();
