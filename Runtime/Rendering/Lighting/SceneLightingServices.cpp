// The lights' answers to the scene's records below them: projector nodes and
// keys, light probe cells and proxy volumes.
#include <cstring>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/Lifetime/InstanceIDMap.h"
#include "Runtime/Rendering/Lighting/LightProbeProxyVolume.h"
#include "Runtime/Rendering/Lighting/LightProbes.h"
#include "Runtime/Rendering/Lighting/LightmapSettings.h"
#include "Runtime/Rendering/Lighting/Projector.h"
#include "Runtime/Rendering/Lighting/ReflectionProbeRegistry.h"
#include "Runtime/Rendering/Renderers/Renderer.h"
#include "Runtime/Rendering/RenderingInstalls.h"
#include "Runtime/Rendering/Scene/CameraRegistry.h"
#include "Runtime/Rendering/Scene/RenderNodeQueue.h"
#include "Runtime/Rendering/Scene/SceneLighting.h"

namespace
{
// The scene's probe cell at the node's bounds centre, from the renderer's search hint.
void FindNodeProbeCell(RenderNode& node)
{
    // The cast gives null when the slot is empty or holds another type, and the next line carries
    // that null on to the probes.
    auto* lightmaps = dynamic_cast<LightmapSettings*>(GlobalManagerSlots::GetManager(kLightmapSettingsSlot));
    const LightProbes* probes = lightmaps != nullptr ? lightmaps->GetLightProbes() : nullptr;
    // Without probes or cells the node's tetrahedron and weights stay as they were, so the caller
    // has to give them their defaults beforehand.
    if (probes == nullptr || probes->GetCellCount() == 0)
        return;
    // The search works on a local copy of the hint, and nothing here writes a new one back to the
    // node.
    int32_t start = node.nodeData.lightProbeSearchHint;
    TetrahedronWeights weights;
    probes->FindTetrahedron(node.nodeData.worldAABB.m_Center, start, weights);
    node.lightProbeWeights.tetrahedron = weights.tetrahedronIndex;
    // The byte count comes from the node's array, so the weights array in TetrahedronWeights must
    // be at least as large.
    memcpy(node.lightProbeWeights.weights, weights.weights, sizeof(node.lightProbeWeights.weights));
}

// The volume index of a game object's first proxy volume; none (and -2 for
// a game object without one, so the caller looks further).
int32_t VolumeIndexOf(int32_t gameObjectInstanceID)
{
    GameObject* gameObject = ObjectCast<GameObject>(FindInstanceIDInMap(gameObjectInstanceID));
    const LightProbeProxyVolume* volume =
        gameObject != nullptr ? gameObject->FindComponent<LightProbeProxyVolume>() : nullptr;
    // -2 is kept apart from the -1 that FindProxyVolumeIndex returns for no volume: any other
    // value ends the caller's search, even if the volume's own index is negative.
    return volume != nullptr ? volume->GetFrameIndex() : -2;
}

// Tries the renderer's own game object, then the override object that the node's source names, and
// returns the index of the first volume found. The result is narrowed to 16 bits, so frame indices
// must fit in an int16_t.
int16_t FindProxyVolumeIndex(const RenderNode& node)
{
    const LightProbeProxyVolumeManager* manager = GetLightProbeProxyVolumeManager();
    const uint32_t flags = node.nodeData.flags;
    // Only nodes whose light probe field equals 2 go on. The null test on source also guards the
    // override lookup further down.
    if (manager == nullptr || !manager->IsSupported() || node.source == nullptr ||
        ((flags & RendererFlags::kLightProbeMask) >> RendererFlags::kLightProbeShift) != 2)
        return -1;
    // Renderers of the lower kinds look at their own game object first.
    if (node.nodeData.GetKind() < 9 && node.rendererInstanceID != 0)
        if (const Renderer* renderer = ObjectCast<Renderer>(FindInstanceIDInMap(node.rendererInstanceID)))
            if (const GameObject* own = renderer->GetGameObject())
                if (const int32_t index = VolumeIndexOf(own->GetInstanceID()); index != -2)
                    return int16_t(index);
    const PPtr<GameObject> other = node.source->GetLightProbeProxyVolumeOverride();
    if (!other.IsNull())
        if (const int32_t index = VolumeIndexOf(other.GetInstanceID()); index != -2)
            return int16_t(index);
    return -1;
}

class SceneLighting final : public SceneLightingInterface
{
public:
    // Counts the registered projectors, which is an upper limit: AddProjectorNodes may fill fewer
    // nodes when a projector declines.
    int32_t GetProjectorCount() override
    {
        CameraRegistry* registry = GetCameraRegistry();
        return registry != nullptr ? static_cast<int32_t>(registry->GetProjectors().size()) : 0;
    }

    // Fills nodes from first onwards and returns the index after the last one filled. The index
    // moves only when AddRenderNode succeeds, so a declined projector leaves no gap: with first 10
    // and three projectors of which the second declines, nodes 10 and 11 are filled and 12 is
    // returned. The queue must already be sized, since projectors beyond its node count are passed
    // over.
    int32_t AddProjectorNodes(RenderNodeQueue& queue, int32_t first) override
    {
        int32_t n = first;
        if (CameraRegistry* registry = GetCameraRegistry())
        {
            for (const auto& entry : registry->GetProjectors())
                if (n < queue.GetNodeCount() && entry.second->AddRenderNode(entry.first, n, queue))
                    ++n;
        }
        return n;
    }

    void FindLightProbeCell(RenderNode& node) override { FindNodeProbeCell(node); }
    int16_t FindLightProbeProxyVolumeIndex(const RenderNode& node) override { return FindProxyVolumeIndex(node); }

    int32_t GetProjectorRenderQueueKey(const Projector& projector) override
    {
        return projector.ComputeRenderQueueKey();
    }
};

// The seam is given this object's address, so it has static storage and outlives the install call.
SceneLighting s_SceneLighting;
} // namespace

void InstallSceneLighting()
{
    SceneLightingSeam().Install(&s_SceneLighting);
}
