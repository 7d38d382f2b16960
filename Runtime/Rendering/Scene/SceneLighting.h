#pragma once

#include <cstdint>

#include "Runtime/Foundation/Registry/Seam.h"

class Projector;
struct RenderNode;
class RenderNodeQueue;

// What the scene's records read of the lights above them: the render-node
// queue the scene's light probes and proxy volumes and the projectors that
// add their own nodes, the camera registry the projectors' queue keys. The
// lights install it.
class SceneLightingInterface
{
public:
    // The number of projectors a preparation makes room for.
    virtual int32_t GetProjectorCount() = 0;
    // Each projector adds its node from index first on while the queue has
    // room; answers the index after the last added.
    virtual int32_t AddProjectorNodes(RenderNodeQueue& queue, int32_t first) = 0;
    // The scene's probe cell at the node's bounds centre, from the renderer's
    // search hint (nothing without light probes in the scene).
    virtual void FindLightProbeCell(RenderNode& node) = 0;
    // The frame index of the node's light probe proxy volume, or -1.
    virtual int16_t FindLightProbeProxyVolumeIndex(const RenderNode& node) = 0;
    virtual int32_t GetProjectorRenderQueueKey(const Projector& projector) = 0;

protected:
    ~SceneLightingInterface() = default;
};

// Without lights: no projectors, no probes, no proxy volumes.
class NullSceneLightingInterface final : public SceneLightingInterface
{
public:
    int32_t GetProjectorCount() override { return 0; }
    int32_t AddProjectorNodes(RenderNodeQueue&, int32_t first) override { return first; }
    void FindLightProbeCell(RenderNode&) override {}
    int16_t FindLightProbeProxyVolumeIndex(const RenderNode&) override { return -1; }
    int32_t GetProjectorRenderQueueKey(const Projector&) override { return 0; }
};

Seam<SceneLightingInterface>& SceneLightingSeam();
