#pragma once

#include <cstdint>

class String;

// A globally unique identifier: sixteen bytes, four 32-bit words (the layout
// of Hash128).
struct GUID
{
    uint32_t data[4] = {0, 0, 0, 0};

    // Fills the sixteen bytes with a new random (version 4) identifier.
    // Returns 0 on success, a failure code otherwise (the bytes are then 0).
    int Init();
};
static_assert(sizeof(GUID) == 16);

// 32 lower-case hex digits: each word as 8 digits, most significant first.
String GUIDToString(const GUID& guid);
