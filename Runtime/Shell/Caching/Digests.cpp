/*
 * Computes MD5 and SHA-1 digests of a block of bytes, as raw bytes or as hexadecimal text.
 * ComputeDigest and GenerateHash both go through RunProvider, which takes one HashObject through
 * acquire, create, hash and value steps and stops at the first that fails. SHA-1 is implemented
 * here: Sha1Init, then any number of Sha1Update calls, then Sha1Final, with Sha1Block folding 64
 * bytes at a time into the state.
 */
#include "Runtime/Shell/Caching/Digests.h"

#include <cerrno>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Hashing/MD5.h"

// ---------------------------------------------------------------------------
// SHA-1

namespace
{
// n must lie between 1 and 31: with 0 the right shift would be by 32, which is undefined for a
// 32-bit value.
inline uint32_t RotateLeft(uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

// Builds the word byte by byte, so neither the host's byte order nor the alignment of p matters:
// 01 02 03 04 gives 0x01020304.
inline uint32_t LoadBE32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

void Sha1Block(uint32_t state[5], const uint8_t block[64])
{
    uint32_t w[80];
    for (int t = 0; t < 16; ++t)
        w[t] = LoadBE32(block + 4 * t);
    // Stretches the 16 message words to 80, one for each round below.
    for (int t = 16; t < 80; ++t)
        w[t] = RotateLeft(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);

    uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    for (int t = 0; t < 80; ++t)
    {
        uint32_t f, k;
        if (t < 20)
        {
            f = (b & c) | (~b & d);
            k = 0x5A827999;
        }
        else if (t < 40)
        {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1;
        }
        else if (t < 60)
        {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDC;
        }
        else
        {
            f = b ^ c ^ d;
            k = 0xCA62C1D6;
        }
        const uint32_t temp = RotateLeft(a, 5) + f + e + k + w[t];
        e = d;
        d = c;
        c = RotateLeft(b, 30);
        b = a;
        a = temp;
    }
    // The block's result is added to the old state, not stored over it, so the digest depends on
    // all earlier blocks.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}
} // namespace

void Sha1Init(Sha1Context* context)
{
    context->state[0] = 0x67452301;
    context->state[1] = 0xEFCDAB89;
    context->state[2] = 0x98BADCFE;
    context->state[3] = 0x10325476;
    context->state[4] = 0xC3D2E1F0;
    context->byteCount = 0;
}

void Sha1Update(Sha1Context* context, const void* data, size_t length)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // The fill of the buffer follows from the byte count, so it must be read before the count
    // grows. With 60 bytes buffered, 70 more go in as pieces of 4, 64 and 2, and two blocks are
    // processed.
    size_t filled = size_t(context->byteCount % 64);
    context->byteCount += length;
    while (length > 0)
    {
        const size_t piece = length < 64 - filled ? length : 64 - filled;
        memcpy(context->buffer + filled, bytes, piece);
        filled += piece;
        bytes += piece;
        length -= piece;
        if (filled == 64)
        {
            Sha1Block(context->state, context->buffer);
            filled = 0;
        }
    }
}

void Sha1Final(Sha1Context* context, uint8_t digest[kSha1DigestSize])
{
    // Taken before the padding, because Sha1Update counts the padding bytes too.
    const uint64_t bitCount = context->byteCount * 8;
    const uint8_t one = 0x80;
    Sha1Update(context, &one, 1);
    const uint8_t zero = 0;
    // Stops 8 bytes short of a block so the length fills it exactly. A 3-byte message gets 0x80
    // and 52 zeros; a 60-byte one has no room left and runs on to byte 120, in a second block.
    while (context->byteCount % 64 != 56)
        Sha1Update(context, &zero, 1);
    uint8_t length[8];
    for (int i = 0; i < 8; ++i)
        length[i] = uint8_t(bitCount >> (56 - 8 * i));
    Sha1Update(context, length, 8);
    for (int i = 0; i < 5; ++i)
    {
        digest[4 * i] = uint8_t(context->state[i] >> 24);
        digest[4 * i + 1] = uint8_t(context->state[i] >> 16);
        digest[4 * i + 2] = uint8_t(context->state[i] >> 8);
        digest[4 * i + 3] = uint8_t(context->state[i]);
    }
}

// ---------------------------------------------------------------------------
// The cryptography provider: a context, a hash object of one algorithm, the
// data and the value. Each step answers 0 or the system error it failed with.

namespace
{
// Only the context that md5 selects is initialised; the other must not be read.
struct HashObject
{
    bool md5;
    Md5Context md5Context;
    Sha1Context sha1Context;
};

int AcquireContext()
{
    return 0; // the algorithms are built in: there is no provider to load
}

int CreateHasher(bool md5, HashObject& hasher)
{
    hasher.md5 = md5;
    if (md5)
        Md5Init(&hasher.md5Context);
    else
        Sha1Init(&hasher.sha1Context);
    return 0;
}

int HashData(HashObject& hasher, const void* data, size_t size)
{
    if (!data && size > 0)
        return EINVAL;
    // Empty input is valid even with a null pointer and gives the digest of zero bytes.
    if (size == 0)
        return 0;
    if (hasher.md5)
        Md5Update(&hasher.md5Context, data, size);
    else
        Sha1Update(&hasher.sha1Context, data, size);
    return 0;
}

int GetHashValue(HashObject& hasher, uint8_t* out)
{
    if (hasher.md5)
        Md5Final(&hasher.md5Context, out);
    else
        Sha1Final(&hasher.sha1Context, out);
    return 0;
}

// The digest in a local buffer; on failure the step's message (when
// reporting) and false.
bool RunProvider(const void* data, size_t size, bool md5, uint8_t* digest, bool report)
{
    // Each step's message carries the system error in hexadecimal.
    auto failed = [report](int error, const char* message)
    {
        if (error != 0 && report)
            PrintfConsole(message, unsigned(error));
        return error != 0;
    };
    HashObject hasher;
    // The digest is written by the last step alone, so after a false result its contents are
    // indeterminate.
    return !failed(AcquireContext(), "GenerateHash: failed to acquire context, err=%x\n") &&
           !failed(CreateHasher(md5, hasher), "GenerateHash: failed to create hasher, err=%x\n") &&
           !failed(HashData(hasher, data, size), "GenerateHash: failed to hash data, err=%x\n") &&
           !failed(GetHashValue(hasher, digest), "GenerateHash: failed to get hash value, err=%x\n");
}
} // namespace

bool ComputeDigest(const void* data, size_t size, bool useMd5, uint8_t* out)
{
    const size_t digestSize = useMd5 ? kMd5DigestSize : kSha1DigestSize;
    if (!out)
        return false;
    memset(out, 0, digestSize);
    // Sized for the longer digest, so it serves both algorithms; MD5 uses the first 16 bytes.
    uint8_t digest[kSha1DigestSize];
    if (!RunProvider(data, size, useMd5, digest, false))
        return false;
    memcpy(out, digest, digestSize);
    return true;
}

bool ComputeMd5(const void* data, size_t size, uint8_t out[kMd5DigestSize])
{
    return ComputeDigest(data, size, true, out);
}

String GenerateHash(const void* data, size_t size)
{
    uint8_t digest[kSha1DigestSize];
    if (!RunProvider(data, size, false, digest, true))
        return String();
    return BytesToHexText(digest, sizeof(digest));
}
