/*
 * Registers a static callback for log messages with the object's own address as its data, so
 * entries are recorded from construction until destruction. The callback and the readers share one
 * list under a mutex, and the readers work on a copy of it.
 */
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"

// Collects the messages of log entries, from any thread, while it lives.
class LogCapture
{
public:
    LogCapture() { GetGlobalCallbacks().logMessage.Register(nullptr, &Record, this); }
    ~LogCapture() { GetGlobalCallbacks().logMessage.Unregister(&Record, this); }
    // A copy would have an address of its own, which was never registered but would be
    // unregistered by its destructor.
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> Messages()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Messages;
    }
    size_t Count(const std::string& message)
    {
        size_t count = 0;
        for (const std::string& m : Messages())
            count += m == message ? 1 : 0;
        return count;
    }

private:
    static void Record(const void* self, const char* message, const char*, int, bool)
    {
        LogCapture* capture = const_cast<LogCapture*>(static_cast<const LogCapture*>(self));
        std::lock_guard<std::mutex> lock(capture->m_Mutex);
        // Null becomes an empty string, since std::string cannot be built from null.
        capture->m_Messages.push_back(message ? message : "");
    }

    std::mutex m_Mutex;
    std::vector<std::string> m_Messages;
};
