// The camera registry's lists: the current camera, the enabled cameras'
// answers, the render-object listeners, the per-camera intermediate renderers
// and the projectors by queue.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Rendering/Lighting/Projector.h"
#include "Runtime/Rendering/Mesh/Tests/MeshTestSupport.h"
#include "Runtime/Rendering/RenderLoops/MotionVectors.h"
#include "Runtime/Rendering/Renderers/IntermediateRenderer.h"
#include "Runtime/Rendering/Scene/CameraRegistry.h"
#include "Runtime/Rendering/Scene/Tests/CameraSpineTestSupport.h"
#include "Runtime/Rendering/Shaders/Material.h"

namespace
{
class CameraRegistryTest : public CameraSpineTest
{
protected:
    // The material is set before activation because a projector's key is taken when it joins the
    // registry.
    Projector* MakeProjector(Material* material)
    {
        GameObject* go = MakeObject(false);
        Projector* projector = Add<Projector>(*go);
        projector->SetMaterial(material);
        go->Activate();
        return projector;
    }

    Material* MakeMaterial(int queue)
    {
        Material* material = Object::Produce<Material>();
        material->SetCustomRenderQueue(queue);
        m_Materials.push_back(material);
        return material;
    }

    // Called by the test itself as its last step, and only once, since the vector keeps the
    // destroyed pointers.
    void TearDownMaterials()
    {
        for (Material* m : m_Materials)
            DestroyObjectInstance(m);
    }

    std::vector<Material*> m_Materials;
};
} // namespace

TEST_F(CameraRegistryTest, DisablingTheCurrentCameraMakesTheFirstCurrent)
{
    Camera* a = MakeCamera(0);
    Camera* b = MakeCamera(1);
    GetCameraRegistry()->SetCurrentCamera(b->GetInstanceID(), nullptr);
    b->SetEnabled(false);
    // The current camera was disabled while another was still enabled, so that one takes over;
    // once it is disabled too, no current camera is left.
    EXPECT_EQ(GetCameraRegistry()->GetCurrentCamera(), a);
    GetCameraRegistry()->SetCurrentCamera(a->GetInstanceID(), nullptr);
    a->SetEnabled(false);
    EXPECT_EQ(GetCameraRegistry()->GetCurrentCamera(), nullptr);
}

TEST_F(CameraRegistryTest, MotionVectorsAreAskedOfEnabledCameras)
{
    Camera* camera = MakeCamera(0);
    EXPECT_FALSE(AnyCameraNeedsMotionVectors());
    camera->SetDepthTextureMode(4);
    EXPECT_TRUE(AnyCameraNeedsMotionVectors());
    // The camera keeps its depth texture mode, so the answer turns false only because disabled
    // cameras are not asked.
    camera->SetEnabled(false);
    EXPECT_FALSE(AnyCameraNeedsMotionVectors());
}

TEST_F(CameraRegistryTest, RenderObjectListenersMayRemoveThemselves)
{
    struct Listener : RenderObjectListener
    {
        int calls = 0;
        bool leave = false;
        void OnRenderObject() override
        {
            ++calls;
            if (leave)
                GetCameraRegistry()->RemoveRenderObjectListener(*this);
        }
    };
    Listener a, b, c;
    // The middle listener leaves from inside its own callback. The counts 2, 1, 2 show that its
    // removal neither skips the listener after it in the first round nor brings it back in the
    // second.
    b.leave = true;
    for (Listener* l : {&a, &b, &c})
        GetCameraRegistry()->AddRenderObjectListener(*l);
    GetCameraRegistry()->InvokeRenderObjectCallbacks();
    GetCameraRegistry()->InvokeRenderObjectCallbacks();
    EXPECT_EQ(a.calls, 2);
    EXPECT_EQ(b.calls, 1);
    EXPECT_EQ(c.calls, 2);
}

TEST_F(CameraRegistryTest, ClearingIntermediateRenderersEmptiesTheGlobalAndEveryCamerasList)
{
    Camera* first = MakeCamera(0);
    Camera* second = MakeCamera(1);
    MeshTestSupport::MeshPtr mesh = MeshTestSupport::NewQuad();
    Matrix4x4f identity;
    identity.SetIdentity();
    // The null camera stands for the global list, which therefore holds exactly one renderer. The
    // cast is needed because a braced list must have a single element type.
    for (Camera* camera : {first, second, static_cast<Camera*>(nullptr)})
        ASSERT_NE(CreateMeshIntermediateRenderer(identity, mesh.get(), 0, 0, 1, true, 0, camera), nullptr);
    ASSERT_EQ(Set().GetIntermediateRenderers().nodes.Size(), 1u);
    ASSERT_NE(GetCameraIntermediateRenderers(*first), nullptr);

    ClearAllIntermediateRenderers();
    EXPECT_EQ(Set().GetIntermediateRenderers().nodes.Size(), 0u);
    for (Camera* camera : {first, second})
    {
        const IntermediateRendererList* list = GetCameraIntermediateRenderers(*camera);
        // A camera may drop its list or keep an empty one; both count as cleared.
        EXPECT_TRUE(list == nullptr || list->nodes.Size() == 0);
    }
}

TEST_F(CameraRegistryTest, ProjectorsAreKeyedByTheirMaterialsQueue)
{
    Projector* geometry = MakeProjector(MakeMaterial(2000));
    // A projector without a material shares key 2501 with the one whose queue is 2000, while
    // queues 2001 and 3000 serve as their own keys.
    Projector* none = MakeProjector(nullptr);
    Projector* transparent = MakeProjector(MakeMaterial(3000));
    Projector* after = MakeProjector(MakeMaterial(2001));
    std::vector<std::pair<int32_t, Projector*>> list(GetCameraRegistry()->GetProjectors().begin(),
                                                     GetCameraRegistry()->GetProjectors().end());
    // The registry is sorted by key, not by creation: the projector made last comes first with
    // 2001. Under the shared key 2501 the order of joining holds, so geometry precedes none.
    EXPECT_EQ(list, (std::vector<std::pair<int32_t, Projector*>>{
                        {2001, after}, {2501, geometry}, {2501, none}, {3000, transparent}}));

    // A later material change keeps the old place until it rejoins.
    geometry->SetMaterial(m_Materials[1]);
    EXPECT_EQ(GetCameraRegistry()->GetProjectors().find(2501)->second, geometry);
    // Leaving and rejoining computes the key again from the new material, so geometry now sits
    // beside transparent under 3000.
    geometry->SetEnabled(false);
    geometry->SetEnabled(true);
    EXPECT_EQ(GetCameraRegistry()->GetProjectors().count(3000), 2u);
    geometry->SetEnabled(false);
    // Of the four projectors only geometry is disabled, which leaves three.
    EXPECT_EQ(GetCameraRegistry()->GetProjectors().size(), 3u);
    TearDownMaterials();
}
