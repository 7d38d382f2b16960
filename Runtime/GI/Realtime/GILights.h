#pragma once

#include <cstdint>

#include "Runtime/GI/Realtime/Hash128SortedSet.h"
#include "Runtime/GI/RadiosityKit/CpuSystem.h"

class SharedLightData;

// One light of the manager's light list: its key (also its kit identifier)
// and its instance id.
struct GILightEntry
{
    Hash128 key;
    int32_t instanceID = 0;
    int32_t unused = 0;
};
static_assert(sizeof(GILightEntry) == 24);
using GILightList = SortedHashSet<GILightEntry>;

// The hash of everything that changes a light's lighting, continued with its
// bake-type word. Matrix elements are quantised to thousandths, and a
// directional light's position is left out.
Hash128 ComputeGILightHash(const SharedLightData& light, bool linearIntensity, bool useCCT);
// The engine's attenuation curve sampled for the kit.
void FillGILightFalloffTable(Enlighten::FalloffTable& table);
// The kit light of a light; false for area lights and lights without bounce.
bool MakeGILight(const SharedLightData& light, bool linearIntensity, const Enlighten::FalloffTable* falloff,
                 Enlighten::InputLight& out);
uint64_t GILightKitId(const Hash128& key);
