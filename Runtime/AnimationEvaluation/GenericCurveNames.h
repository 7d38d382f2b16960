#pragma once

#include <cstdint>

// The fixed table of the 161 humanoid curve attributes a curve on the
// Animator may carry (motion and root transforms, goals, muscles, finger
// muscles, bone translations), looked up by the CRC-32 of the name.
constexpr int32_t kGenericCurveNameCount = 161;

// Builds the names and their id-sorted pairs; a second call does nothing.
void BuildGenericCurveNameTables();
// Releases the names (the table is rebuilt on the next use).
void FreeGenericCurveNames();
// The name at index (0-160); "" out of range. Builds the table when needed.
const char* GetGenericCurveName(int32_t index);
// Index of the first entry with the id, or -1.
int32_t FindGenericCurveIndex(uint32_t id);
// The id of "GravityWeight".
uint32_t GetGravityWeightId();
