#pragma once

#include <vector>

#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Rendering/Scene/CameraRegistry.h"
#include "Runtime/Rendering/Scene/RendererSet.h"
#include "Runtime/Rendering/Renderers/Renderer.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"

// A renderer whose bounds the test sets and which counts its visibility calls.
class SpineRenderer : public Renderer
{
    SORVI_DECLARE_OBJECT_CLASS(SpineRenderer, Renderer)

    SpineRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(label, mode, kRendererMesh) {}

    void RendererBecameVisible() override
    {
        ++becameVisible;
        Renderer::RendererBecameVisible();
    }
    void RendererBecameInvisible() override
    {
        ++becameInvisible;
        Renderer::RendererBecameInvisible();
    }

    AABB bounds;
    int becameVisible = 0;
    int becameInvisible = 0;

protected:
    AABB ComputeLocalAABB() const override { return bounds; }
};

// Deactivates and destroys the game objects and their components, last made
// first. The hierarchy is taken apart first, so no object keeps a destroyed
// parent or child.
inline void DestroyTestObjects(std::vector<GameObject*>& objects)
{
    for (size_t i = objects.size(); i > 0; --i)
    {
        Transform* transform = objects[i - 1]->GetTransform();
        if (transform != nullptr && transform->GetParent() != nullptr)
            transform->SetParent(nullptr, false);
    }
    for (size_t i = objects.size(); i > 0; --i)
    {
        GameObject* go = objects[i - 1];
        go->Deactivate(kNormalDeactivate);
        go->BeginDestruction();
        for (size_t c = go->GetComponentCount(); c > 0; --c)
            DestroyObjectInstance(go->GetComponentAtIndex(c - 1));
        DestroyObjectInstance(go);
    }
    objects.clear();
}

// The objects a test makes, destroyed at its end; the renderer set, the camera
// registry and a tag manager exist meanwhile.
class RendererSpineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CreateRendererSet();
        CreateCameraRegistry();
        m_Tags = Object::Produce<TagManager>();
        m_Tags->Reset();
        GlobalManagerSlots::SetManager(kTagManagerSlot, m_Tags);
    }

    void TearDown() override
    {
        DestroyTestObjects(m_Objects);
        GlobalManagerSlots::ClearManager(m_Tags);
        DestroyObjectInstance(m_Tags);
        DestroyCameraRegistry();
        DestroyRendererSet();
    }

    GameObject* MakeObject(bool active = true)
    {
        GameObject* go = Object::Produce<GameObject>();
        go->Reset();
        Transform* transform = Object::Produce<Transform>();
        transform->Reset();
        go->AttachComponent(*transform);
        m_Objects.push_back(go);
        if (active)
            go->Activate();
        return go;
    }

    template <class T> T* Add(GameObject& go)
    {
        T* component = Object::Produce<T>();
        component->Reset();
        go.AttachComponent(*component);
        component->OnCreatedOrLoaded(kAwakeModeDefault);
        return component;
    }

    SpineRenderer* MakeRenderer(bool active = true)
    {
        GameObject* go = MakeObject(active);
        return Add<SpineRenderer>(*go);
    }

    std::vector<SpineRenderer*> MakeRenderers(int count)
    {
        std::vector<SpineRenderer*> renderers;
        for (int i = 0; i < count; ++i)
            renderers.push_back(MakeRenderer());
        return renderers;
    }

    RendererSet& Set() { return *GetRendererSet(); }

    std::vector<GameObject*> m_Objects;
    TagManager* m_Tags = nullptr;
};

// Stands in for camera culling: every node of the set whose index is listed
// is visible, and the lists are filled from the set's arrays.
struct TestCullingDriver
{
    std::vector<int32_t> statics;
    std::vector<int32_t> dynamics;

    CullingOutput Cull(RendererSet& set, const std::vector<SceneHandle>& visible)
    {
        statics.clear();
        dynamics.clear();
        for (SceneHandle h : visible)
        {
            if (h < set.GetStaticNodeCount())
                statics.push_back(h);
            else
                dynamics.push_back(h - set.GetStaticNodeCount());
        }
        CullingOutput output;
        output.lists[kCullingListStatic] = {set.GetNodes(), set.GetBounds(), set.GetStaticNodeCount()};
        output.lists[kCullingListDynamic] = {set.GetDynamicNodes(), set.GetDynamicBounds(), set.GetDynamicNodeCount()};
        output.visible[kCullingListStatic] = {statics.data(), static_cast<int32_t>(statics.size())};
        output.visible[kCullingListDynamic] = {dynamics.data(), static_cast<int32_t>(dynamics.size())};
        return output;
    }
};
