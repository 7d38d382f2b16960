#pragma once

#include <cstddef>
#include <cstdint>

// CityHash64 v1.1 (Pike and Alakuijala), 64-bit form without seed.
uint64_t CityHash64(const void* data, size_t length);
