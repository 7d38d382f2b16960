#include "Runtime/Foundation/Utilities/LogMessageOnce.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/LabelledStlAllocator.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Threads/CriticalSection.h"

#include <new>
#include <set>

namespace
{
struct OnceKey
{
    String message;
    uint32_t mode;
    const Object* context;

    // By context object, then mode, then message.
    bool operator<(const OnceKey& other) const
    {
        if (context != other.context)
            return context < other.context;
        if (mode != other.mode)
            return mode < other.mode;
        return message < other.message;
    }
};

// Set nodes live under the label Utility.
template <typename T> using UtilityAllocator = LabelledStlAllocator<T, kMemUtility>;

using OnceSet = std::set<OnceKey, std::less<OnceKey>, UtilityAllocator<OnceKey>>;

CriticalSection s_OnceLock;
OnceSet* s_OnceSet = nullptr;

// True when the key is new (or there is no set): the caller logs.
bool RememberOnce(const char* message, uint32_t mode, const Object* context)
{
    CriticalSection::AutoLock lock(s_OnceLock);
    if (s_OnceSet == nullptr)
        return true;
    return s_OnceSet->insert(OnceKey{String(message, kMemUtility), mode, context}).second;
}
} // namespace

void LogMessageOnce(const char* message, uint32_t mode, const Object* context)
{
    if (message == nullptr)
        message = "";
    // The lock is not held while logging: a log callback may log once too.
    if (RememberOnce(message, mode, context))
        LogMessage(message, 0, "", 0, mode, context);
}

void ClearLogMessageOnceSet()
{
    CriticalSection::AutoLock lock(s_OnceLock);
    if (s_OnceSet)
        s_OnceSet->clear();
}

void CreateLogMessageOnceSet()
{
    CriticalSection::AutoLock lock(s_OnceLock);
    if (s_OnceSet != nullptr)
        return;
    void* p =
        LabelAlloc(sizeof(OnceSet), alignof(OnceSet) < 16 ? 16 : alignof(OnceSet), kMemUtility, 0, __FILE__, __LINE__);
    if (p)
        s_OnceSet = new (p) OnceSet();
}

void DestroyLogMessageOnceSet()
{
    OnceSet* set;
    {
        CriticalSection::AutoLock lock(s_OnceLock);
        set = s_OnceSet;
        s_OnceSet = nullptr;
    }
    if (set)
    {
        set->~OnceSet();
        LabelFree(set, kMemUtility);
    }
}
