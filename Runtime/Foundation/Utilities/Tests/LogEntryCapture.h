#pragma once

#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"

#include <mutex>
#include <string>
#include <vector>

// Records every log entry (message and log type) while it lives, through the
// log-message callback list. Entries may arrive from any thread.
class LogEntryCapture
{
public:
    struct Entry
    {
        std::string message;
        int type;
    };

    LogEntryCapture() { GetGlobalCallbacks().logMessage.Register(nullptr, &Record, this); }
    ~LogEntryCapture() { GetGlobalCallbacks().logMessage.Unregister(&Record, this); }
    LogEntryCapture(const LogEntryCapture&) = delete;
    LogEntryCapture& operator=(const LogEntryCapture&) = delete;

    std::vector<Entry> Entries() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Entries;
    }
    size_t Count() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Entries.size();
    }
    std::vector<std::string> Messages() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        std::vector<std::string> messages;
        for (const Entry& e : m_Entries)
            messages.push_back(e.message);
        return messages;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Entries.clear();
    }

private:
    static void Record(const void* self, const char* message, const char*, int type, bool)
    {
        LogEntryCapture* capture = static_cast<LogEntryCapture*>(const_cast<void*>(self));
        std::lock_guard<std::mutex> lock(capture->m_Mutex);
        capture->m_Entries.push_back({message ? message : "", type});
    }

    mutable std::mutex m_Mutex;
    std::vector<Entry> m_Entries;
};
