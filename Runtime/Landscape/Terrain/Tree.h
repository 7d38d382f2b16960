#pragma once

#include "Runtime/Objects/Component.h"
#include "Runtime/Landscape/Wind/SpeedTreeWindAsset.h"
#include "Runtime/Landscape/Wind/WindManager.h"
#include "Runtime/Objects/PPtr.h"

class Renderer;
class TypeRegistry;

// The component a tree's game object carries to receive wind, naming its
// wind asset. Registered as "Tree", 193. Serialized (version 1): the
// Component fields, then "m_SpeedTreeWindAsset". Before one of its game
// object's renderers draws ("OnWillRenderObject") it writes the wind into
// that renderer's property block: the asset's wind through the wind manager,
// or without an asset the zones' plain "_Wind" vector.
class Tree : public Component
{
    SORVI_DECLARE_OBJECT_CLASS(Tree, Component)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    Tree(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    ~Tree() override;

    static void RegisterClass(TypeRegistry& registry);
    // Its game object's renderers are told before they draw.
    uint32_t QueryHandledMessages() const override;

    // The wind update of the renderer about to draw; true when its wind
    // shader values are on.
    bool UpdateWind();
    float GetLastWindTime() const { return m_LastWindTime; }

    SpeedTreeWindAsset* GetWindAsset() const { return m_SpeedTreeWindAsset.Resolve(); }
    void SetWindAsset(PPtr<SpeedTreeWindAsset> asset) { m_SpeedTreeWindAsset = asset; }
    // Whether the wind asset resolves.
    bool HasSpeedTreeWind() const { return GetWindAsset() != nullptr; }

private:
    bool UpdateAssetWind(Renderer& renderer, SpeedTreeWindAsset& asset);

    PPtr<SpeedTreeWindAsset> m_SpeedTreeWindAsset;
    float m_LastWindTime = -1.0f;
    SpeedTreeLocalWind* m_LocalWind = nullptr;
    TreeWindRecord m_WindRecord;
};
