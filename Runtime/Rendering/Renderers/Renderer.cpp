#include "Runtime/Rendering/Renderers/Renderer.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Rendering/Renderers/RendererAnimationBindings.h"

namespace
{
GameObject* s_IdentityGameObject = nullptr;
}

Renderer::Renderer(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode)
{
    m_TransformInfo.worldMatrix.SetIdentity();
}

void Renderer::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{25, "Renderer", "", true};
    info.initCallback = &RegisterRendererAnimationBinding;
    info.postInitCallback = &Renderer::InitializeClassAfterRegistration;
    info.cleanupCallback = &Renderer::CleanupClass;
    RegisterObjectClass<Renderer>(registry, info);
}

void Renderer::InitializeClassAfterRegistration()
{
    GameObject* gameObject = Object::Produce<GameObject>();
    if (gameObject == nullptr)
        return;
    gameObject->Reset();
    gameObject->SetName("InternalIdentityTransform");
    gameObject->SetHideFlags(125);
    Transform* transform = Object::Produce<Transform>();
    if (transform != nullptr)
    {
        transform->Reset();
        gameObject->AttachComponent(*transform);
    }
    s_IdentityGameObject = gameObject;
}

void Renderer::CleanupClass()
{
    UnregisterRendererAnimationBinding();
    s_IdentityGameObject = nullptr;
}

Transform* GetIdentityTransform()
{
    return s_IdentityGameObject != nullptr ? s_IdentityGameObject->GetTransform() : nullptr;
}

Transform* Renderer::GetRenderingTransform() const
{
    if (!IsPartOfStaticBatch())
        return GetTransform();
    if (Transform* root = m_StaticBatchRoot.Resolve())
        return root;
    return GetIdentityTransform();
}

void Renderer::SetStaticBatchInfo(uint16_t firstSubMesh, uint16_t subMeshCount)
{
    m_FirstSubMesh = firstSubMesh;
    m_SubMeshCount = subMeshCount;
}

void Renderer::SetStaticBatchRoot(Transform* root)
{
    m_StaticBatchRoot = PPtr<Transform>(root);
}

const TransformInfo& Renderer::GetTransformInfo()
{
    // The immediate update of the renderer's matrices and bounds.
    Matrix4x4f world;
    world.SetIdentity();
    if (const Transform* rendering = GetRenderingTransform())
        world = rendering->GetLocalToWorldMatrix();
    world[3] = world[7] = world[11] = 0.0f;
    world[15] = 1.0f;
    m_TransformInfo.worldMatrix = world;
    m_TransformInfo.localAABB = ComputeLocalAABB();
    TransformAABB(m_TransformInfo.localAABB, world, m_TransformInfo.worldAABB);
    return m_TransformInfo;
}
