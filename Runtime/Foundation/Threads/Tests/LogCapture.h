/*
 * Registers itself as a log callback for its lifetime and gathers messages under a lock, since
 * logging threads and the reading test may overlap.
 */
#pragma once

#include <string>
#include <vector>

#include "Runtime/Foundation/Threads/CriticalSection.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"

// Collects the messages logged (from any thread) while it exists.
class LogCapture
{
public:
    LogCapture() { GetGlobalCallbacks().logMessage.Register(nullptr, &LogCapture::Receive, this); }
    ~LogCapture() { GetGlobalCallbacks().logMessage.Unregister(&LogCapture::Receive, this); }

    // Returns a copy, so the caller can walk it while other threads keep logging.
    std::vector<std::string> Messages()
    {
        CriticalSection::AutoLock lock(m_Lock);
        return m_Messages;
    }

private:
    static void Receive(const void* self, const char* message, const char*, int, bool)
    {
        LogCapture* capture = static_cast<LogCapture*>(const_cast<void*>(self));
        CriticalSection::AutoLock lock(capture->m_Lock);
        // Stores the text itself, not the caller's pointer.
        capture->m_Messages.push_back(message);
    }

    CriticalSection m_Lock;
    std::vector<std::string> m_Messages;
};
