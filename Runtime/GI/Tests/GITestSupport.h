#pragma once

#include <string>
#include <vector>

#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/GI/Enlighten/Kit/GeoAllocator.h"

namespace GITestSupport
{
// Installs a counting kit allocator for one test and puts back the old one.
class KitAllocatorScope
{
public:
    KitAllocatorScope() : m_Previous(Geo::GetMemoryAllocator()) { Geo::SetMemoryAllocator(&m_Allocator); }
    ~KitAllocatorScope() { Geo::SetMemoryAllocator(m_Previous); }
    int64_t Live() const { return m_Allocator.GetLiveAllocationCount(); }

private:
    Geo::AnsiAllocator m_Allocator;
    Geo::IGeoMemoryAllocator* m_Previous;
};

// The log messages made while it lives.
class LogRecorder
{
public:
    LogRecorder() { GetGlobalCallbacks().logMessage.Register(nullptr, &Record, this); }
    ~LogRecorder() { GetGlobalCallbacks().logMessage.Unregister(&Record, this); }
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;
    std::vector<std::string> messages;

private:
    static void Record(const void* self, const char* message, const char*, int, bool)
    {
        static_cast<LogRecorder*>(const_cast<void*>(self))->messages.push_back(message ? message : "");
    }
};
} // namespace GITestSupport
