#pragma once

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

} // namespace GITestSupport
