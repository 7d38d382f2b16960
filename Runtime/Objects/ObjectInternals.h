#pragma once

#include <cstdint>

class InstanceIDMap;
class Object;

// Shared between the object model's own source files.

// The process-wide instance-id map; null outside the type system's lifetime.
InstanceIDMap* GetInstanceIDMap();
// The map's entry for the id under the object lock, without loading.
Object* FindInstanceIDInMap(int32_t instanceID);
// False when no object was ever entered in the instance-id map under the id
// or a higher one, so that FindInstanceIDInMap would give null; a quick test
// without the object lock for ids handed out recently.
bool MayBeInInstanceIDMap(int32_t instanceID);
