#pragma once

#include "Runtime/GI/RadiosityKit/GeoAllocator.h"
#include "Runtime/Rendering/Lighting/LightmapSettings.h"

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

// Adds to the mapping one system of the two hashes holding the one renderer,
// and rebuilds its lookup.
inline void AddOneRendererSystem(EnlightenSceneMapping& mapping, const Hash128& inputHash, const Hash128& radiosityHash,
                                 const EnlightenRendererInformation& renderer)
{
    EnlightenSystemInformation system;
    system.inputSystemHash = inputHash;
    system.radiositySystemHash = radiosityHash;
    system.rendererSize = 1;
    mapping.m_Systems.push_back(system);
    mapping.m_Renderers.push_back(renderer);
    mapping.RebuildLookup();
}
} // namespace GITestSupport
