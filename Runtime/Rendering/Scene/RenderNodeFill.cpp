/*
 * Turns a render source into a render node in two steps: a base fill that clears the node and
 * copies the source's data, then a material fill that gives it one slot per material. The two
 * material fills share one loop and differ in how a reference becomes a slot: one resolves it, the
 * other accepts only what is in memory and already built. The base fill has to come first, since
 * its clearing would wipe the slots and lose the references they hold.
 */
#include "Runtime/Rendering/Scene/RenderNodeFill.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/Objects/Lifetime/InstanceIDMap.h"
#include "Runtime/Rendering/Scene/RenderNodeQueue.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/PropertyValueSheet.h"

namespace
{
// Four bits, 14 to 17: 0xF shifted left by 14 is 0x3C000.
constexpr uint32_t kProbeUsageBits = 0xFu << 14;

// Returns raw memory from the list context when there is one, else from the queue; the caller
// constructs the slots in it.
RenderNodeMaterial* AllocateSlots(RenderNodeQueue& queue, RenderNodeListContext* list, int32_t count)
{
    const size_t bytes = sizeof(RenderNodeMaterial) * size_t(count);
    return static_cast<RenderNodeMaterial*>(list != nullptr ? list->Allocate(bytes) : queue.AllocateNodeMemory(bytes));
}

RenderNodeMaterial DefaultSlot()
{
    RenderNodeMaterial slot;
    if (Material* material = GetDefaultMaterial())
    {
        slot.material = PPtr<Material>(material);
        slot.state = material->AcquireSharedMaterialData();
    }
    return slot;
}

// Leaves the node either complete or without materials: on failure the count is 0 and the pointer
// null, so nobody reads half-filled slots. A source without materials counts as success.
template <class SlotOf>
bool FillSlots(RenderNodeSource& renderer, RenderNodeQueue& queue, RenderNodeListContext* list, RenderNode& node,
               SlotOf slotOf)
{
    const int32_t count = std::max(renderer.GetMaterialCount(), 0);
    node.materialCount = count;
    node.materials = nullptr;
    if (count < 1)
        return true;
    RenderNodeMaterial* slots = AllocateSlots(queue, list, count);
    if (slots == nullptr)
    {
        node.materialCount = 0;
        return false;
    }
    for (int32_t i = 0; i < count; ++i)
    {
        new (&slots[i]) RenderNodeMaterial();
        if (!slotOf(renderer.GetMaterial(i), slots[i]))
        {
            // Gives back the states taken so far. If the third of three materials fails, i is 2
            // and slots 0 and 1 are released; the failed slot holds no state.
            ReleaseRenderNodeMaterials(slots, i);
            node.materialCount = 0;
            return false;
        }
    }
    node.materials = slots;
    return true;
}
} // namespace

void FillRenderNodeBase(RenderNodeSource& renderer, float lodFade, RenderNode& node)
{
    // Clears whatever the node held without releasing it, so a node that still owns references
    // must be released before it is filled again.
    memset(static_cast<void*>(&node), 0, sizeof(RenderNode));
    // Zero would read as a valid index, so "none" has to be written as -1 after the clearing.
    node.proxyVolumeIndex = -1;
    node.reflectionAnchorProbe = -1;
    node.lightProbeWeights.tetrahedron = -1;
    node.nodeData = renderer.GetNodeData();
    // Without a probe anchor a node reflects around its own bounds; nodes
    // with one get their anchor on the main thread after preparation.
    node.reflectionAnchorImportance = -1;
    node.reflectionAnchorBounds = node.nodeData.worldAABB;
    if (PropertyValueSheet* block = node.nodeData.propertyBlock)
    {
        // The node keeps its own reference to the block, which ReleaseRenderNodeMaterials does not
        // give back.
        block->AddRef();
        node.propertyBlockHash[0] = block->GetHash();
    }
    node.layer = renderer.GetLayer();
    node.lodFade = lodFade;
    node.rendererInstanceID = IsRendererKind(renderer.GetKind()) ? renderer.GetRendererInstanceID() : 0;
    node.source = &renderer;
}

// A reference that does not resolve gets the default material's slot, so the fill fails only when
// the slot memory cannot be allocated.
bool FillRenderNodeMaterials(RenderNodeSource& renderer, RenderNodeQueue& queue, RenderNodeListContext* list,
                             RenderNode& node)
{
    return FillSlots(renderer, queue, list, node,
                     [](PPtr<Material> reference, RenderNodeMaterial& slot)
                     {
                         Material* material = reference.Resolve();
                         if (material == nullptr)
                         {
                             slot = DefaultSlot();
                             return true;
                         }
                         slot.material = reference;
                         slot.customRenderQueue = material->GetCustomRenderQueue();
                         slot.state = material->AcquireSharedMaterialData();
                         return true;
                     });
}

// Looks the material up in the instance id map instead of resolving the reference. An empty
// reference still gets the default slot, but a material that is not in the map or has no built
// state fails the whole node, so the caller must check the result.
bool FillRenderNodeMaterialsNoLoad(RenderNodeSource& renderer, RenderNodeQueue& queue, RenderNodeListContext* list,
                                   RenderNode& node)
{
    return FillSlots(renderer, queue, list, node,
                     [](PPtr<Material> reference, RenderNodeMaterial& slot)
                     {
                         if (reference.IsNull())
                         {
                             slot = DefaultSlot();
                             return true;
                         }
                         Material* material = ObjectCast<Material>(FindInstanceIDInMap(reference.GetInstanceID()));
                         if (material == nullptr)
                             return false;
                         slot.state = material->TryAcquireBuiltSharedState();
                         if (slot.state == nullptr)
                             return false;
                         slot.material = reference;
                         slot.customRenderQueue = material->GetCustomRenderQueue();
                         return true;
                     });
}

void ReleaseRenderNodeMaterials(RenderNodeMaterial* slots, int32_t count)
{
    if (slots == nullptr)
        return;
    for (int32_t i = 0; i < count; ++i)
        if (slots[i].state != nullptr)
        {
            slots[i].state->Release();
            // Cleared so that a second call over the same slots does not release the state twice.
            slots[i].state = nullptr;
        }
}

// Call it after FillRenderNodeBase, which would overwrite these values. It changes the node's copy
// of the flags, not the source's.
void DisableRenderNodeProbes(RenderNode& node)
{
    node.nodeData.flags &= ~kProbeUsageBits;
    node.proxyVolumeIndex = -1;
    node.batchOrder = 0xFFFFu;
    node.reflectionAnchorProbe = -1;
    node.reflectionAnchorImportance = -1;
}
