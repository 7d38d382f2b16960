/*
 * Keeps the process-wide list of crash callbacks between the deferred create and destroy passes;
 * registering and counting take the same lock and answer false or 0 while there is no list.
 */
#include "Runtime/Shell/Crash/CrashHandlerEntries.h"

#include <new>

#include "Runtime/Foundation/StaticInit/StartupGlobals.h"
#include "Runtime/Foundation/Utilities/DeferredCreateDestroy.h"

namespace
{
CrashHandlerEntryList* s_List = nullptr;

CriticalSection& Lock()
{
    return StartupGlobals::GetGlobalLock(StartupGlobals::kLockCrashHandler);
}

void CreateList(void*)
{
    CriticalSection::AutoLock lock(Lock());
    if (s_List == nullptr)
        s_List = new (std::nothrow) CrashHandlerEntryList();
}

void DestroyList(void*)
{
    CriticalSection::AutoLock lock(Lock());
    if (s_List == nullptr)
        return;
    // The list holds plain pointers that it owns, so the entries are deleted before it. Clearing
    // s_List afterwards makes later registrations fail cleanly.
    for (CrashHandlerEntry* entry : s_List->entries)
        delete entry;
    delete s_List;
    s_List = nullptr;
}

// The comma expression registers the pair during static initialisation and yields the 0 stored
// here.
[[maybe_unused]] const int s_Row =
    (RegisterDeferredStaticFunction(&CreateList, &DestroyList, kDeferredOrderNormal, nullptr), 0);
} // namespace

CrashHandlerEntryList* GetCrashHandlerEntryList()
{
    return s_List;
}

bool RegisterCrashHandlerEntry(CrashCallback callback)
{
    CriticalSection::AutoLock lock(Lock());
    if (s_List == nullptr || callback == nullptr)
        return false;
    CrashHandlerEntry* entry = new (std::nothrow) CrashHandlerEntry{callback};
    if (entry == nullptr)
        return false;
    s_List->entries.push_back(entry);
    return true;
}

int GetCrashHandlerEntryCount()
{
    CriticalSection::AutoLock lock(Lock());
    return s_List != nullptr ? static_cast<int>(s_List->entries.size()) : 0;
}
