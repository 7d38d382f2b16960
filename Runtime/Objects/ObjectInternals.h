#pragma once

#include <cstdint>

class InstanceIDMap;
class Object;

// Shared between the object model's own source files.

// The process-wide instance-id map; null outside the type system's lifetime.
InstanceIDMap* GetInstanceIDMap();
// The map's entry for the id under the object lock, without loading.
Object* FindInstanceIDInMap(int32_t instanceID);
