#pragma once

#include "Runtime/Objects/Lifetime/BatchDelete.h"

class Object;

// Destroys an engine object now, or logs why it may not be destroyed and
// leaves it as it is. A component is removed from its game object (after the
// component rules agree, unless skipDependencyCheck is set) and destroyed; a
// game object goes with its children and components through the deletion
// thread (DestroyGameObjectHierarchy); any other object is destroyed at once.
// Null does nothing. Main thread only.
void DestroyObjectChecked(Object* object, bool skipDependencyCheck);
