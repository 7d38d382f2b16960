#pragma once

#include <cstdint>

#include "Runtime/Objects/Component.h"

class Renderer;
class TypeRegistry;

// The level-of-detail group of its renderers. Registered as "LODGroup", 205.
// STAND-IN: LODGroup: no levels of detail, switching or claimed renderers; no level lists a renderer
class LODGroup : public Component
{
    SORVI_DECLARE_OBJECT_CLASS(LODGroup, Component)

    LODGroup(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

    // The group's index in the LOD group manager and the mask of the levels
    // whose lists hold the renderer; a group without levels gives 0 and 0.
    void GetLODGroupIndexAndMask(const Renderer& renderer, uint32_t& index, uint32_t& mask) const;
    // The renderer leaves the group's claimed renderers.
    void RemoveCachedRenderer(Renderer& renderer);

    static void RegisterClass(TypeRegistry& registry);
};
