/*
 * Gives the forward render data its memory label and reference-counted lifetime, beside forward
 * drawing and shadow receiver entry points with empty bodies.
 */
#include "Runtime/Rendering/Camera/RenderLoops/ForwardRenderLoop.h"

ForwardRenderData::ForwardRenderData(MemoryLabel label)
    : objects(label), lightingOffsets(label), passEntries(label), additionalShadowLights(label)
{
}

ForwardRenderData::~ForwardRenderData() = default;

void ForwardRenderData::Release()
{
    // fetch_sub returns the count before the decrement: of two holders the first gets 2, the
    // second gets 1 and deletes.
    if (refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

void RenderForwardObjects(RenderPassContext&, const DynamicArray<VisibleObjectEntry>&, CullResults&, bool, bool, bool,
                          uint32_t)
{
}

void RenderForwardObjects(const ForwardLoopInputs&, const DynamicArray<VisibleObjectEntry>&, bool, bool, bool, uint32_t)
{
}

void AddShadowReceiverToLight(const ActiveLight&, const AABB&, const Matrix4x4f&, float,
                              DynamicArray<ForwardShadowLight>&)
{
}
