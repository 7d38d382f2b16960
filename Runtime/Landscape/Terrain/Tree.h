#pragma once

#include "Runtime/Objects/Component.h"
#include "Runtime/Landscape/Wind/SpeedTreeWindAsset.h"
#include "Runtime/Objects/PPtr.h"

class TypeRegistry;

// The component a tree's game object carries to receive wind, naming its
// wind asset. Registered as "Tree", 193. Serialized (version 1): the
// Component fields, then "m_SpeedTreeWindAsset".
// STAND-IN: Tree: keeps its wind asset only; no wind is computed or written to its renderers
class Tree : public Component
{
    SORVI_DECLARE_OBJECT_CLASS(Tree, Component)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    Tree(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

    static void RegisterClass(TypeRegistry& registry);

    SpeedTreeWindAsset* GetWindAsset() const { return m_SpeedTreeWindAsset.Resolve(); }
    void SetWindAsset(PPtr<SpeedTreeWindAsset> asset) { m_SpeedTreeWindAsset = asset; }
    // Whether the wind asset resolves.
    bool HasSpeedTreeWind() const { return GetWindAsset() != nullptr; }

private:
    PPtr<SpeedTreeWindAsset> m_SpeedTreeWindAsset;
};
