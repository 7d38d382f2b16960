#pragma once

#include "Runtime/Persistence/Serialize/SerializedFileRegistry.h"

class ObjectLoader;

// The process's serialized-file registry and the loader of its objects have
// one owner, which makes the two together (only when the start-up calls
// CreateSerializedFileRegistry) and ends them together at quit: the
// registry's files and ids go first, then the objects the loader still holds
// (never entered in the instance-id map), then the registry's type-tree
// conversions, all in one hold of the load lock. The getters never make
// them: a use outside that life is a fault, which asserts and, in a release
// build, logs an error and answers as a registry without files would.
void CreateSerializedFileRegistry();
void DestroySerializedFileRegistry();
SerializedFileRegistry& GetSerializedFileRegistry();
ObjectLoader& GetObjectLoader();
