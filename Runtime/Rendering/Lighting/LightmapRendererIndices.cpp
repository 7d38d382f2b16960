// The renderers' lightmap indices renumbered as scenes' lightmaps join and
// leave the lightmap settings.
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Rendering/Lighting/LightmapSettings.h"
#include "Runtime/Rendering/Renderers/Renderer.h"

namespace
{
// Indices from this value up mark a renderer without a lightmap and must not be renumbered.
constexpr uint32_t kNoLightmap = 0xFFFE;
} // namespace

// Moves a freshly loaded scene's renderers to where its lightmaps will lie in the merged arrays.
// Slot 0 is the baked index and slot 1 the realtime one: with staticOffset 4, index 2 becomes 6.
void OffsetRendererLightmapIndices(const std::vector<Object*>& objects, int32_t staticOffset, int32_t dynamicOffset)
{
    for (Object* object : objects)
    {
        // The list holds objects of any kind; those that are not renderers are passed over.
        Renderer* renderer = dynamic_cast<Renderer*>(object);
        if (renderer == nullptr)
            continue;
        const int staticIndex = renderer->GetLightmapIndex(0);
        if (staticIndex >= 0 && uint32_t(staticIndex) < kNoLightmap)
            renderer->SetLightmapIndex(staticIndex + staticOffset, 0);
        const int dynamicIndex = renderer->GetLightmapIndex(1);
        if (dynamicIndex >= 0 && uint32_t(dynamicIndex) < kNoLightmap)
            renderer->SetLightmapIndex(dynamicIndex + dynamicOffset, 1);
    }
}

// Closes the gap after a scene's lightmaps are removed, for all renderers that exist. Indices
// below the start precede the gap and stay: start 5 with shift -3 turns 5 into 2.
void ShiftRendererLightmapIndices(int32_t staticStart, int32_t staticShift, int32_t dynamicStart, int32_t dynamicShift)
{
    if (staticShift == 0 && dynamicShift == 0)
        return;
    DynamicArray<Object*> renderers(kMemTempAlloc);
    Object::FindObjectsOfType(TypeOf<Renderer>(), renderers);
    for (Object* object : renderers)
    {
        Renderer* renderer = static_cast<Renderer*>(object);
        const int staticIndex = renderer->GetLightmapIndex(0);
        // The unsigned cast turns a negative index into a huge one, so it fails the limit too.
        if (staticShift != 0 && staticIndex >= staticStart && uint32_t(staticIndex) < kNoLightmap)
            renderer->SetLightmapIndex(staticIndex + staticShift, 0);
        const int dynamicIndex = renderer->GetLightmapIndex(1);
        if (dynamicShift != 0 && dynamicIndex >= dynamicStart && uint32_t(dynamicIndex) < kNoLightmap)
            renderer->SetLightmapIndex(dynamicIndex + dynamicShift, 1);
    }
}
