#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/Strings/String.h"

// Shader keywords: names of variant switches turned into indices 0..255,
// handed out densely in order of first registration and never removed.
constexpr int kMaxShaderKeywords = 256;
using ShaderKeyword = int32_t;

// Indices the 32 built-in keywords always own (registered first at start-up).
enum : ShaderKeyword
{
    kKeywordSpot = 0,
    kKeywordDirectional = 1,
    kKeywordFogLinear = 16,
    kKeywordFogExp = 17,
    kKeywordFogExp2 = 18,
    kKeywordEmission = 19,
    kKeywordHDROn = 22,
    kKeywordInstancingOn = 25,
    kKeywordBuiltinCount = 32
};

// 256 keyword bits in eight 32-bit words; index i is bit i % 32 of word i / 32.
struct KeywordBitSet
{
    uint32_t words[kMaxShaderKeywords / 32] = {};

    void Set(ShaderKeyword index) { words[Word(index)] |= Bit(index); }
    void Clear(ShaderKeyword index) { words[Word(index)] &= ~Bit(index); }
    void Set(ShaderKeyword index, bool enable) { enable ? Set(index) : Clear(index); }
    bool Test(ShaderKeyword index) const { return (words[Word(index)] & Bit(index)) != 0; }
    void ClearAll() { memset(words, 0, sizeof(words)); }
    bool IsEmpty() const;
    int Count() const;
    KeywordBitSet& operator|=(const KeywordBitSet& other);
    friend bool operator==(const KeywordBitSet& a, const KeywordBitSet& b)
    {
        return memcmp(a.words, b.words, sizeof(a.words)) == 0;
    }

private:
    static int Word(ShaderKeyword index) { return (static_cast<uint32_t>(index) & 255u) >> 5; }
    static uint32_t Bit(ShaderKeyword index) { return 1u << (static_cast<uint32_t>(index) & 31u); }
};
static_assert(sizeof(KeywordBitSet) == 32);

namespace KeywordRegistry
{
// The index of a name, registering it when new. Past 256 names it logs the
// overflow (once per text) and returns 255. Any thread.
ShaderKeyword GetOrCreate(const char* name);
// The name registered under an index; empty when no name has it.
const char* GetName(ShaderKeyword index);
// Number of registered names.
int GetCount();
} // namespace KeywordRegistry

// The registry with the 32 built-in keywords, and its release. The shader
// module's start-up creates it together with the shader tag table.
void CreateKeywordRegistry();
void DestroyKeywordRegistry();

// Fills the set from names separated by spaces; empty tokens are skipped.
void ParseKeywordString(const char* text, KeywordBitSet& keywords);
// The names joined by single spaces.
void JoinKeywordNames(const std::vector<const char*>& names, String& text);
// The names of the set bits in index order.
std::vector<const char*> GetKeywordNames(const KeywordBitSet& keywords);
