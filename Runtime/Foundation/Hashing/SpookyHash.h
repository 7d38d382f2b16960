#pragma once

#include <cstddef>
#include <cstdint>

// SpookyHash V2 (Bob Jenkins), 128-bit form. On entry the two halves are the
// seeds; on return they hold the hash. Inputs shorter than 192 bytes take the
// short form.
void SpookyHash128(const void* data, size_t length, uint64_t* first, uint64_t* second);

// The short form on its own (any length; used below 192 bytes).
void SpookyHashShort(const void* data, size_t length, uint64_t* first, uint64_t* second);
