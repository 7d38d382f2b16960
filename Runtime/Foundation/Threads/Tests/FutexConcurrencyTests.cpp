#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <pthread.h>
#include <thread>

#include "Runtime/Foundation/Threads/CriticalSection.h"
#include "Runtime/Foundation/Threads/Semaphore.h"

// A thread asleep in one of our blocking primitives must still run the handler
// of a signal sent to it: the script runtime's collector stops its attached
// threads that way and waits until each one answers from its handler.
namespace
{
std::atomic<int> g_HandledSignals{0};

void CountSignal(int)
{
    g_HandledSignals.fetch_add(1, std::memory_order_relaxed);
}

// Installs the counting handler (restarting interrupted calls, as the
// collector's own handler does) and puts the previous one back.
class ScopedSignalCounter
{
public:
    static int Number() { return SIGRTMIN + 3; }
    ScopedSignalCounter()
    {
        struct sigaction action
        {
        };
        action.sa_handler = &CountSignal;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaction(Number(), &action, &m_Previous);
        g_HandledSignals.store(0);
    }
    ~ScopedSignalCounter() { sigaction(Number(), &m_Previous, nullptr); }

private:
    struct sigaction m_Previous
    {
    };
};

bool HandledWithin(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (g_HandledSignals.load(std::memory_order_relaxed) == 0)
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Sends the signal to a thread once it sleeps in `sleep`, checks that its
// handler ran while it still slept, then lets it go with `release`.
template <typename Sleep, typename Release> void ExpectSleeperAnswersSignal(Sleep sleep, Release release)
{
    ScopedSignalCounter counter;
    std::atomic<bool> asleep{false}, woke{false};
    std::thread sleeper(
        [&]
        {
            asleep.store(true);
            sleep();
            woke.store(true);
        });
    while (!asleep.load())
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // into the futex
    pthread_kill(sleeper.native_handle(), ScopedSignalCounter::Number());
    EXPECT_TRUE(HandledWithin(std::chrono::seconds(5)));
    EXPECT_FALSE(woke.load()) << "the signal must not end the wait";
    release();
    sleeper.join();
    EXPECT_TRUE(woke.load());
}
} // namespace

TEST(FutexConcurrencyTest, ASleeperRunsTheHandlerOfASignalSentToIt)
{
    {
        SCOPED_TRACE("semaphore wait");
        Semaphore semaphore;
        ExpectSleeperAnswersSignal([&] { semaphore.WaitForSignal(); }, [&] { semaphore.Signal(); });
    }
    {
        SCOPED_TRACE("timed semaphore wait");
        Semaphore semaphore; // may end early on the signal, so waits on as its callers do
        ExpectSleeperAnswersSignal(
            [&]
            {
                while (!semaphore.WaitForSignal(60000u))
                {
                }
            },
            [&] { semaphore.Signal(); });
    }
    {
        SCOPED_TRACE("contended lock");
        CriticalSection lock;
        lock.Lock();
        ExpectSleeperAnswersSignal(
            [&]
            {
                lock.Lock();
                lock.Unlock();
            },
            [&] { lock.Unlock(); });
    }
}
