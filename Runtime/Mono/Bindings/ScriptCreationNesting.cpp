#include "Runtime/Mono/Bindings/ScriptCreationNesting.h"

#include <pthread.h>

#include <cstddef>
#include <cstdint>

#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"

namespace
{
// Object-making script calls under way on this thread.
thread_local int t_NestedCreations = 0;

// Room the stack keeps below a refused call: the exception, its trace and
// the unwinding of the nested calls run in it.
constexpr size_t kStackReserve = 1024 * 1024;

// The lowest address of this thread's stack; 0 when unknown.
uintptr_t StackLowEnd()
{
    thread_local uintptr_t low = 1;
    if (low == 1)
    {
        low = 0;
        pthread_attr_t attributes;
        if (pthread_getattr_np(pthread_self(), &attributes) == 0)
        {
            void* address = nullptr;
            size_t size = 0;
            if (pthread_attr_getstack(&attributes, &address, &size) == 0)
                low = reinterpret_cast<uintptr_t>(address);
            pthread_attr_destroy(&attributes);
        }
    }
    return low;
}

// Whether the stack below this call is shorter than the reserve (a build
// with larger frames reaches it before the depth limit).
bool StackRunsLow()
{
    const uintptr_t low = StackLowEnd();
    const uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    return low != 0 && here > low && here - low < kStackReserve;
}
} // namespace

ScriptCreationScope::ScriptCreationScope(const char* callName)
{
    m_Allowed = t_NestedCreations < kMaxNestedScriptCreations && !StackRunsLow();
    if (m_Allowed)
        ++t_NestedCreations;
    else
        RaiseInvalidOperationException("%s nested too deep (%d calls): an Awake makes objects whose Awake makes more",
                                       callName, t_NestedCreations + 1);
}

ScriptCreationScope::~ScriptCreationScope()
{
    if (m_Allowed)
        --t_NestedCreations;
}
