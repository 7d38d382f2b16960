#include "Runtime/Rendering/Renderers/RendererBounds.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Rendering/Renderers/Renderer.h"

namespace
{
bool IsZeroExtent(const AABB& box)
{
    return box.m_Extent == Vector3f(0, 0, 0);
}
} // namespace

bool GetRendererWorldAABB(const GameObject& gameObject, AABB& outBounds)
{
    Renderer* renderer = static_cast<Renderer*>(gameObject.FindComponentOfType(TypeOf<Renderer>()));
    outBounds = AABB();
    if (renderer == nullptr)
        return false;
    const AABB world = renderer->GetWorldAABB();
    if (IsZeroExtent(world))
        return false;
    outBounds = world;
    return true;
}

bool GetRendererLocalAABB(const GameObject& gameObject, AABB& outBounds)
{
    Renderer* renderer = static_cast<Renderer*>(gameObject.FindComponentOfType(TypeOf<Renderer>()));
    outBounds = AABB();
    if (renderer == nullptr)
        return false;
    const TransformInfo& info = renderer->GetTransformInfo();
    if (IsZeroExtent(info.localAABB))
        return false;
    if (!renderer->IsPartOfStaticBatch())
    {
        // The rendering transform is the game object's own: the bounds are local already.
        outBounds = info.localAABB;
        return true;
    }
    // A statically batched renderer's bounds lie in its batch root's space: through the root's
    // world matrix into the game object's own space.
    Matrix4x4f toLocal;
    toLocal.SetIdentity();
    if (const Transform* own = renderer->GetTransform())
        toLocal = own->GetWorldToLocalMatrix();
    Matrix4x4f product;
    MultiplyMatrices4x4(toLocal, info.worldMatrix, product);
    TransformAABB(info.localAABB, product, outBounds);
    return true;
}
