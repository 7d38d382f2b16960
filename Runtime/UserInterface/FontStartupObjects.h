#pragma once

#include "Runtime/Foundation/Containers/DynamicArray.h"

class Object;

// The fonts module's array of live fonts (label Utility), built by its
// deferred start-up row; null before the first create pass. Every Font joins
// it when constructed and leaves it when destroyed.
DynamicArray<Object*>* GetFontArray();
