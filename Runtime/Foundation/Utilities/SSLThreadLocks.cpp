/*
 * Supplies OpenSSL's locking callback with an array of critical sections held in a single
 * allocation behind their count. Installing publishes the finished block before registering the
 * callback, and removing undoes this in the opposite order, so the callback finds either a
 * complete block or none. Install and remove do not lock against each other, and removal must wait
 * until no thread is using the library.
 */
#include "Runtime/Foundation/Utilities/SSLThreadLocks.h"

#include <new>

#include <openssl/crypto.h>

#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Threads/CriticalSection.h"

namespace
{
// The block: the count, then the sections.
struct SSLLockBlock
{
    int count;
    CriticalSection* Sections() { return reinterpret_cast<CriticalSection*>(this + 1); }
};
// The sections start right behind the header, so its size must keep them aligned.
static_assert(sizeof(SSLLockBlock) % alignof(CriticalSection) == 0);

SSLLockBlock* s_Locks;
} // namespace

void SSLThreadLockingCallback(int mode, int index, const char*, int)
{
    SSLLockBlock* locks = s_Locks;
    if (locks == nullptr || index < 0 || index >= locks->count)
        return;
    if (mode & CRYPTO_LOCK)
        locks->Sections()[index].Lock();
    else
        locks->Sections()[index].Unlock();
}

void InstallSSLThreadLocks()
{
    // A second install keeps the existing block, whose locks may be held.
    if (s_Locks != nullptr)
        return;
    const int count = CRYPTO_num_locks();
    // A count of zero or less still gives a block, with no sections in it.
    const size_t size = sizeof(SSLLockBlock) + sizeof(CriticalSection) * static_cast<size_t>(count > 0 ? count : 0);
    void* memory =
        LabelAlloc(size, alignof(SSLLockBlock) > 16 ? alignof(SSLLockBlock) : 16, kMemThread, 0, __FILE__, __LINE__);
    SSLLockBlock* locks = new (memory) SSLLockBlock{count > 0 ? count : 0};
    for (int i = 0; i < locks->count; ++i)
        new (&locks->Sections()[i]) CriticalSection();
    s_Locks = locks;
    CRYPTO_set_locking_callback(&SSLThreadLockingCallback);
}

void RemoveSSLThreadLocks()
{
    SSLLockBlock* locks = s_Locks;
    if (locks == nullptr)
        return;
    // Unregistered before the sections go, so that the library starts no new call into locks being
    // destroyed.
    CRYPTO_set_locking_callback(nullptr);
    s_Locks = nullptr;
    for (int i = locks->count - 1; i >= 0; --i)
    {
        locks->Sections()[i].Destroy();
        locks->Sections()[i].~CriticalSection();
    }
    LabelFree(locks, kMemThread);
}

int GetSSLThreadLockCount()
{
    return s_Locks != nullptr ? s_Locks->count : 0;
}
