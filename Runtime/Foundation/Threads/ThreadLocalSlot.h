#pragma once

#include <pthread.h>

// A thread-local slot: one pointer per thread, null in every thread until that
// thread sets it. The slot is taken when the object is made and given back
// when it is destroyed.
class ThreadLocalSlot
{
public:
    ThreadLocalSlot() { m_Valid = pthread_key_create(&m_Key, nullptr) == 0; }
    ~ThreadLocalSlot()
    {
        if (m_Valid)
            pthread_key_delete(m_Key);
    }
    ThreadLocalSlot(const ThreadLocalSlot&) = delete;
    ThreadLocalSlot& operator=(const ThreadLocalSlot&) = delete;

    void* GetValue() const { return m_Valid ? pthread_getspecific(m_Key) : nullptr; }
    // False when the system had no slot to give.
    bool SetValue(void* value) { return m_Valid && pthread_setspecific(m_Key, value) == 0; }

private:
    pthread_key_t m_Key;
    bool m_Valid;
};
