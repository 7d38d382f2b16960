#pragma once

#include <cstdint>

#include "Runtime/Objects/Behaviour.h"

class Renderer;
class TypeRegistry;

// The sorting unit of the renderers below its game object. Registered as
// "SortingGroup", 210. Serialized: the Behaviour fields, then the sorting
// layer (its index relative to the default layer) and the order in it.
// STAND-IN: SortingGroup: no sorting of the renderers below it; only the serialized layer and order and a dirty mark
class SortingGroup : public Behaviour
{
    SORVI_DECLARE_OBJECT_CLASS(SortingGroup, Behaviour)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    SortingGroup(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    void AddToManager() override {}
    void RemoveFromManager() override {}

    int16_t GetSortingLayer() const { return m_SortingLayer; }
    int16_t GetSortingOrder() const { return m_SortingOrder; }

    // Marks the nearest enabled group above the renderer's game object for
    // recomputation; without one the renderer belongs to no group.
    static void MarkEnclosingGroupDirty(Renderer& renderer);
    bool IsDirty() const { return m_Dirty; }

    static void RegisterClass(TypeRegistry& registry);

private:
    bool m_Dirty = false;
    int16_t m_SortingLayer = 0;
    int16_t m_SortingOrder = 0;
};
