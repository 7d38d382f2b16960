#pragma once

#include <cstdint>

#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Rendering/Scene/RendererSet.h"

class Renderer;
class RenderNodeSource;

// What the renderer set reads of the renderers and the baked occlusion data
// above it: the node source of a renderer, the handle a renderer keeps of its
// node, and the loaded scenes' occlusion data. The lights install it.
class RendererSetServicesInterface
{
public:
    // The renderer as a node source.
    virtual RenderNodeSource* GetNodeSource(Renderer& renderer) = 0;
    // Logs that the renderer is not added while culling runs.
    virtual void RefuseRendererDuringCulling(Renderer& renderer) = 0;
    // Tells the source, when it is a scene renderer, the handle of its node.
    virtual void SetRendererSceneHandle(RenderNodeSource& source, SceneHandle handle) = 0;
    // The node handle of the renderer of the instance id (none when it is gone).
    virtual SceneHandle GetRendererSceneHandle(int32_t rendererInstanceID) = 0;
    // The loaded scenes' occlusion data and their renderer table; false without.
    virtual bool GatherSceneOcclusion(OcclusionBindingInput& input) = 0;

protected:
    ~RendererSetServicesInterface() = default;
};

// Without renderers nothing is added and no occlusion data is bound.
class NullRendererSetServicesInterface final : public RendererSetServicesInterface
{
public:
    RenderNodeSource* GetNodeSource(Renderer&) override { return nullptr; }
    void RefuseRendererDuringCulling(Renderer&) override {}
    void SetRendererSceneHandle(RenderNodeSource&, SceneHandle) override {}
    SceneHandle GetRendererSceneHandle(int32_t) override { return kInvalidSceneHandle; }
    bool GatherSceneOcclusion(OcclusionBindingInput&) override { return false; }
};

Seam<RendererSetServicesInterface>& RendererSetServicesSeam();
