#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Strings/String.h"

constexpr size_t kMd5DigestSize = 16;
constexpr size_t kSha1DigestSize = 20;

// The digest of the bytes through the cryptography provider: MD5 (16 bytes)
// or SHA-1 (20 bytes). The output is cleared first and stays cleared when a
// step fails (bytes missing: data null with a size).
bool ComputeDigest(const void* data, size_t size, bool useMd5, uint8_t* out);
bool ComputeMd5(const void* data, size_t size, uint8_t out[kMd5DigestSize]);
// 40 lower-case hexadecimal digits of the SHA-1 digest; a failed step prints
// its message and gives the empty String.
String GenerateHash(const void* data, size_t size);

// SHA-1 (FIPS 180-4) in steps.
struct Sha1Context
{
    uint32_t state[5];
    uint64_t byteCount;
    uint8_t buffer[64];
};
void Sha1Init(Sha1Context* context);
void Sha1Update(Sha1Context* context, const void* data, size_t length);
void Sha1Final(Sha1Context* context, uint8_t digest[kSha1DigestSize]);
