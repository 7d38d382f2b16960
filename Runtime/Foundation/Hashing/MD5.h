#pragma once

#include <cstddef>
#include <cstdint>

// MD5 message digest (RFC 1321).
struct Md5Context
{
    uint32_t state[4];
    uint64_t bitCount;
    uint8_t buffer[64];
};

// The compression function alone: one 64-byte block into the state (for
// formats that pad their last block their own way).
void Md5Transform(uint32_t state[4], const uint8_t block[64]);

void Md5Init(Md5Context* context);
void Md5Update(Md5Context* context, const void* data, size_t length);
// Writes the 16-byte digest; the context must be initialised again before reuse.
void Md5Final(Md5Context* context, uint8_t digest[16]);
