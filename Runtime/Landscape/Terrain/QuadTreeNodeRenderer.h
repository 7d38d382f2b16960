#pragma once

#include <cstdint>

#include "Runtime/Rendering/Renderers/IntermediateRenderer.h"

class Camera;
class PropertyValueSheet;
class TerrainRenderer;
struct QuadTreeNode;

// One drawn terrain patch with one material for one camera render: its
// render node draws the patch's vertex and index buffers directly. The
// camera destroys it after drawing.
class QuadTreeNodeRenderer final : public IntermediateRenderer
{
public:
    QuadTreeNodeRenderer() = default;
    ~QuadTreeNodeRenderer() override = default;

    void Setup(TerrainRenderer* renderer, QuadTreeNode* node) { m_Renderer = renderer, m_Node = node; }
    // -1 without its renderer or node.
    int32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddRequest& request) override;

    TerrainRenderer* GetTerrainRenderer() const { return m_Renderer; }
    QuadTreeNode* GetNode() const { return m_Node; }

private:
    TerrainRenderer* m_Renderer = nullptr;
    QuadTreeNode* m_Node = nullptr;
};

// What the per-camera pass draws a terrain's patches with.
struct TerrainPatchDrawSettings
{
    Camera* camera = nullptr;
    int layer = 0;
    bool castShadows = false;
    int reflectionProbeUsage = 0;
    int32_t probeAnchorID = 0;
    const int32_t* splatMaterialIDs = nullptr;
    int splatMaterialCount = 0;
    int32_t baseMapMaterialID = 0;
    PropertyValueSheet* propertyBlock = nullptr;
};

// The render pass of one terrain renderer: one node renderer per drawn patch
// and material, handed to the camera (or the global list). Returns how many
// were emitted.
int RenderTerrainPatches(TerrainRenderer& renderer, const TerrainPatchDrawSettings& settings);
