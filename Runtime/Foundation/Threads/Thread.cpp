#include "Runtime/Foundation/Threads/Thread.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <sys/resource.h>
#include <unistd.h>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemorySystem.h"
#include "Runtime/Foundation/Threads/Futex.h"

namespace
{
// Niceness added to the thread's starting value for each priority, five
// steps per level.
bool NiceOffsetForPriority(int priority, int* offset)
{
    static const int kOffsets[] = {10, 5, 0, -5, -10};
    if (priority < Thread::kLowPriority || priority > Thread::kHighPriority)
        return false;
    *offset = kOffsets[priority];
    return true;
}

void SetSystemThreadName(const char* name)
{
    char cut[Thread::kMaxSystemNameLength + 1];
    strncpy(cut, name, Thread::kMaxSystemNameLength);
    cut[Thread::kMaxSystemNameLength] = '\0';
    pthread_setname_np(pthread_self(), cut);
}

// What the system takes from a thread's stack before its code runs: the
// static thread-local blocks of the program and of every library loaded with
// them (glibc places them inside the stack), plus its own minimum. A thread
// asked to run on N bytes gets N bytes for its own frames on top of that;
// otherwise a large thread-local surplus (libraries loaded later, a tuned
// loader) leaves a small stack nearly empty, and the first signal delivered
// to the thread cannot push its frame.
size_t SystemStackReserve(const pthread_attr_t& attributes)
{
    using MinimumStackFunction = size_t (*)(const pthread_attr_t*);
    static const MinimumStackFunction minimum =
        reinterpret_cast<MinimumStackFunction>(dlsym(RTLD_DEFAULT, "__pthread_get_minstack"));
    return minimum != nullptr ? minimum(&attributes) : static_cast<size_t>(PTHREAD_STACK_MIN);
}

int CurrentNice()
{
    errno = 0;
    int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(GetCurrentThreadID()));
    return errno == 0 ? nice : 0;
}
} // namespace

void Thread::ApplyPriority(int priority) const
{
    int offset = 0;
    ThreadId id = GetThreadId();
    if (id == 0 || !NiceOffsetForPriority(priority, &offset))
        return;
    // Raising a priority needs a privilege the process may lack; the thread
    // then keeps the priority it has.
    int nice = std::clamp(m_BaseNice.load(std::memory_order_relaxed) + offset, -20, 19);
    setpriority(PRIO_PROCESS, static_cast<id_t>(id), nice);
}

void* Thread::StartRoutine(void* param)
{
    Thread* self = static_cast<Thread*>(param);
    // Named before Run returns: callers may look the thread up by its name.
    if (self->m_Name)
        SetSystemThreadName(self->m_Name);
    self->m_ThreadId.store(static_cast<int32_t>(GetCurrentThreadID()), std::memory_order_release);
    FutexWake(&self->m_ThreadId, INT_MAX);

    MemorySystem::ThreadInitialize(self->m_TempAllocatorSize);
    int priority = self->m_Priority.load(std::memory_order_relaxed);
    if (priority != kNormalPriority)
        self->ApplyPriority(priority);

    void* result = self->m_Entry(self->m_UserData);

    self->m_Running.store(false, std::memory_order_seq_cst);
    MemorySystem::ThreadCleanup();
    return result;
}

bool Thread::Run(EntryFunction entry, void* userData, size_t stackSize, int affinityMask)
{
    if (!Start(entry, userData, stackSize, affinityMask))
        return false;
    WaitUntilStarted();
    return true;
}

bool Thread::Start(EntryFunction entry, void* userData, size_t stackSize, int /*affinityMask*/)
{
    if (m_HasHandle)
    {
        // One object drives one system thread at a time: a finished thread
        // that was never joined is released first; a running one is refused.
        if (IsRunning())
            return false;
        WaitForExit();
    }
    m_Entry = entry;
    m_UserData = userData;
    m_QuitRequested.store(false, std::memory_order_seq_cst);
    m_Running.store(true, std::memory_order_seq_cst);
    m_ThreadId.store(0, std::memory_order_relaxed);
    // New threads inherit the creator's niceness; priorities are relative to it.
    m_BaseNice.store(CurrentNice(), std::memory_order_relaxed);

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    if (stackSize != 0)
    {
        size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        size_t size = stackSize + SystemStackReserve(attributes);
        pthread_attr_setstacksize(&attributes, (size + page - 1) / page * page);
    }
    int error = pthread_create(&m_Handle, &attributes, &Thread::StartRoutine, this);
    pthread_attr_destroy(&attributes);
    if (error != 0)
    {
        m_Running.store(false, std::memory_order_seq_cst);
        return false;
    }
    m_HasHandle = true;
    return true;
}

void Thread::WaitUntilStarted()
{
    if (!m_HasHandle)
        return;
    // Callers may ask for the thread's id as soon as Run returns.
    while (m_ThreadId.load(std::memory_order_acquire) == 0)
        FutexWait(&m_ThreadId, 0);
}

Thread::~Thread()
{
    if (!m_HasHandle)
        return;
    // A thread ending its own object cannot join itself: it is let go.
    if (IsCurrentThread())
    {
        pthread_detach(m_Handle);
        return;
    }
    WaitForExit();
}

void Thread::SignalQuit()
{
    m_QuitRequested.store(true, std::memory_order_seq_cst);
}

void Thread::WaitForExit(bool signalQuit)
{
    if (IsRunning() && signalQuit)
        SignalQuit();
    if (IsCurrentThread())
    {
        char message[512];
        snprintf(message, sizeof(message), "***Thread '%s' tried to join itself!***", m_Name ? m_Name : "");
        ErrorString(message);
        return;
    }
    if (m_HasHandle)
    {
        // Joined even when the entry function already returned, so the
        // system thread is always released.
        pthread_join(m_Handle, nullptr);
        m_HasHandle = false;
        m_Handle = pthread_t{};
        m_ThreadId.store(0, std::memory_order_relaxed);
    }
    m_Running.store(false, std::memory_order_seq_cst);
}

void Thread::SetPriority(int priority)
{
    if (m_Priority.exchange(priority, std::memory_order_relaxed) == priority)
        return;
    if (IsRunning())
        ApplyPriority(priority);
}
