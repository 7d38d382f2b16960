#pragma once

#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"

#include <string>
#include <vector>

// Records every log entry (message and log type) while it lives, through the
// log-message callback list.
class LogCapture
{
public:
    struct Entry
    {
        std::string message;
        int type;
    };

    LogCapture() { GetGlobalCallbacks().logMessage.Register(nullptr, &Record, this); }
    ~LogCapture() { GetGlobalCallbacks().logMessage.Unregister(&Record, this); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<Entry>& Entries() const { return m_Entries; }
    size_t Count() const { return m_Entries.size(); }
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> messages;
        for (const Entry& e : m_Entries)
            messages.push_back(e.message);
        return messages;
    }
    void Clear() { m_Entries.clear(); }

private:
    static void Record(const void* self, const char* message, const char*, int type, bool)
    {
        static_cast<LogCapture*>(const_cast<void*>(self))->m_Entries.push_back({message ? message : "", type});
    }

    std::vector<Entry> m_Entries;
};
