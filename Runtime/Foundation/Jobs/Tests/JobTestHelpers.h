#pragma once

#include <pthread.h>
#include <string>

// The calling thread's name as the system keeps it.
inline std::string CurrentThreadName()
{
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    return name;
}

// Job function that stores the name of the thread running it.
inline void RecordThreadName(void* name)
{
    *static_cast<std::string*>(name) = CurrentThreadName();
}
