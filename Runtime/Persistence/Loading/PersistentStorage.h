#pragma once

#include "Runtime/Persistence/Serialize/SerializedFileRegistry.h"

class ObjectLoader;

// The process's serialized-file registry and the loader of its objects have
// one owner, which makes the two together (at start-up, or on first use of
// either) and ends them together at quit: the registry's files and ids go
// first, then the objects the loader still holds (never entered in the
// instance-id map), then the registry's type-tree conversions, all in one
// hold of the load lock.
void CreateSerializedFileRegistry();
void DestroySerializedFileRegistry();
SerializedFileRegistry& GetSerializedFileRegistry();
ObjectLoader& GetObjectLoader();
