#pragma once

#include <cstdint>
#include <map>

// Maps of the serialization code built by their deferred start-up rows (label
// Serialization); null before the first create pass.
using SerializationMap = std::map<int32_t, void*>;
