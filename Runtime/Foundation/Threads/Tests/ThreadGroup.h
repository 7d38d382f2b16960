#pragma once

#include <gtest/gtest.h>

#include "Runtime/Foundation/Threads/Thread.h"

// Starts count threads on one body and joins them all when it goes away.
template <int Count> class ThreadGroup
{
public:
    ThreadGroup(Thread::EntryFunction body, void* data)
    {
        for (Thread& t : m_Threads)
            EXPECT_TRUE(t.Run(body, data));
    }
    ~ThreadGroup() { Join(); }
    void Join()
    {
        for (Thread& t : m_Threads)
            t.WaitForExit();
    }

private:
    Thread m_Threads[Count];
};
