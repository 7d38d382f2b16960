/*
 * Expands the core function list once into enumerators and once into the code that swaps the
 * table's pointers, so that one enumerator is both the index of a counter and the template
 * argument that gives a function its own wrapper. Install has to run on a loaded table first;
 * after that, Reset and Total bracket the calls under test.
 */
#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/opengles/GLApi.h"

// Replaces every entry point of a GLApi table with a wrapper that counts its
// calls and forwards to the driver, so tests see which GL calls happen.
namespace GLCallCounter
{
enum Entry : int
{
#define GL_CORE_ENTRY(name, type) k_##name,
#include "Runtime/GfxDevice/opengles/GLCoreFunctions.def"
#undef GL_CORE_ENTRY
    kEntryCount
};

inline int64_t g_Counts[kEntryCount] = {};

template <int Id, typename F> struct Wrapper;
template <int Id, typename R, typename... A> struct Wrapper<Id, R (*)(A...)>
{
    static inline R (*real)(A...) = nullptr;
    static R Call(A... arguments)
    {
        ++g_Counts[Id];
        return real(arguments...);
    }
};

inline void Install(GLApi& api)
{
// The second condition keeps a repeated Install from storing a wrapper as its own target, which
// would recurse without end. Null entries stay null.
#define GL_CORE_ENTRY(name, type)                                                                                      \
    if (api.name != nullptr && api.name != &Wrapper<k_##name, type>::Call)                                             \
    {                                                                                                                  \
        Wrapper<k_##name, type>::real = api.name;                                                                      \
        api.name = &Wrapper<k_##name, type>::Call;                                                                     \
    }
#include "Runtime/GfxDevice/opengles/GLCoreFunctions.def"
#undef GL_CORE_ENTRY
}

inline void Reset()
{
    for (int64_t& count : g_Counts)
        count = 0;
}

inline int64_t Total()
{
    int64_t total = 0;
    for (int64_t count : g_Counts)
        total += count;
    return total;
}
} // namespace GLCallCounter
