#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"

// The common-string block: the names of the most frequent serialized types and
// fields, each followed by its NUL, in a fixed order, then one empty string.
// Interned strings equal to one of them point straight into the block and are
// never copied or counted.
constexpr size_t kCommonStringBlockSize = 1058;
// The 101 names and the final empty string.
constexpr int kCommonStringCount = 102;
constexpr int kCommonStringBucketCount = 20;

extern const char kCommonStringBlock[kCommonStringBlockSize];

// True when p lies inside the block (the final empty string included).
inline bool IsCommonString(const char* p)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(p);
    const uintptr_t first = reinterpret_cast<uintptr_t>(kCommonStringBlock);
    return address >= first && address < first + kCommonStringBlockSize;
}

// The block's final empty string: the empty value of interned strings.
inline const char* GetCommonEmptyString()
{
    return kCommonStringBlock + kCommonStringBlockSize - 1;
}

struct CommonStringEntry
{
    uint32_t hash;
    const char* text;
};

// Lookup table of the block, built once at start-up and only read afterwards.
// An entry sits in bucket hash % kCommonStringBucketCount.
struct CommonStringTable
{
    MemoryLabel label;
    // The length of the block's longest string: no longer text can be one.
    size_t longest = 0;
    DynamicArray<CommonStringEntry> buckets[kCommonStringBucketCount];
};

// 32-bit FNV-1a over the bytes of a NUL-terminated text.
uint32_t HashCommonString(const char* text);
// The same hash over length bytes.
uint32_t HashCommonString(const char* text, size_t length);

// Null for null; text itself when it lies in the block; otherwise the block's
// equal string, or null (also while the table does not exist).
const char* FindCommonString(const char* text);
// The block's string equal to the length bytes at text (which hold no NUL
// and need not end with one), or null; longer texts than the block's longest
// are not hashed.
const char* FindCommonString(const char* text, size_t length);

// Build and free the process-wide table. Creating it twice keeps the first;
// destroying it when absent does nothing.
void CreateCommonStringTable();
void DestroyCommonStringTable();
// The table, or null outside the window between the two calls.
const CommonStringTable* GetCommonStringTable();
