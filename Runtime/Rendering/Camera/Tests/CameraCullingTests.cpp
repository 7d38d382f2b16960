/*
 * Builds small scenes of renderers, lights, occlusion data and terrain modules around a camera,
 * culls them and checks the index lists, lights and shadow caster records in the CullResults. The
 * fixture writes world boxes straight into the renderer set, so a test controls exactly what the
 * cull sees. Fakes are reached through global slots and callbacks, and file-level statics carry
 * what those callbacks read or record. These globals outlive a single test, so a test has to put
 * back what it installs and clear or refill the statics before relying on them.
 */
#include <algorithm>

#include "Runtime/Foundation/ModuleSlots/Tests/AbsentTerrainsTestSupport.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Rendering/Shaders/ShaderTags.h"
#include "Runtime/Foundation/ModuleSlots/TerrainInterface.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Rendering/Camera/CameraCulling.h"
#include "Runtime/Rendering/Camera/CameraFrameStacks.h"
#include "Runtime/Rendering/CameraFrame.h"
#include "Runtime/Rendering/Camera/CameraStack.h"
#include "Runtime/Rendering/Renderers/IntermediateRenderer.h"
#include "Runtime/Rendering/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Rendering/OcclusionCulling/Tests/FakeOcclusionRuntime.h"
#include "Runtime/Rendering/Lighting/Tests/LightTestSupport.h"
#include "Runtime/Rendering/Renderers/LODGroupManager.h"
#include "Runtime/Rendering/Renderers/QualitySettings.h"
#include "Tools/Occlusion/VisibilityDataWriter.h"

namespace
{
// The name is looked up first because the registry may already hold the class, which is then left
// as it is.
void RegisterSpineRenderer(TypeRegistry& registry)
{
    if (registry.FindByName("SpineRenderer") == nullptr)
        RegisterObjectClass<SpineRenderer>(registry, {92101, "SpineRenderer"});
}
// A namespace-scope object, so its constructor hands the function over during static
// initialisation, ahead of the tests.
const TypeSystemTestRegistration s_Registration(&RegisterSpineRenderer);

class CameraCullingTest : public CameraTest
{
protected:
    // A renderer whose world box in the set is the given one.
    SpineRenderer* RendererAt(const Vector3f& centre, int layer = 0)
    {
        GameObject* go = MakeObject();
        go->SetLayer(layer);
        go->FindComponent<Transform>()->SetPosition(centre);
        SpineRenderer* renderer = Add<SpineRenderer>(*go);
        // A unit box around the object: placed at z = 10, it reaches from 9.5 to 10.5.
        renderer->bounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.5f, 0.5f, 0.5f));
        const SceneHandle handle = renderer->GetSceneHandle();
        EXPECT_GE(handle, 0);
        // EXPECT_GE records a failure but goes on, so a negative handle has to be kept from
        // indexing the bounds.
        if (handle >= 0)
        {
            // Box and layer go straight into the set's own entries, so the cull does not depend on
            // a transform or layer update having run first.
            Set().GetBounds()[handle] = AABB(centre, Vector3f(0.5f, 0.5f, 0.5f));
            Set().GetNode(handle).layer = layer;
        }
        return renderer;
    }
    // The entries are positions in the dynamic list. They equal scene handles only while the set
    // has no static nodes.
    static std::vector<int32_t> Visible(const CullResults& results) { return results.visible[kCullingListDynamic]; }
};

// The five renderers take indices 0 to 4 in order of creation. Index 1 is behind the camera, 2 is
// on the masked layer 3, 3 is 100 units away on layer 4 with its limit of 50, and 4 is 2000 units
// out, so 0 alone remains.
TEST_F(CameraCullingTest, TheFrustumTheMaskAndTheLayerDistancesDecide)
{
    Camera* camera = MakeCamera();
    RendererAt(Vector3f(0.0f, 0.0f, 10.0f));
    RendererAt(Vector3f(0.0f, 0.0f, -10.0f));
    RendererAt(Vector3f(0.0f, 0.0f, 10.0f), 3);
    RendererAt(Vector3f(0.0f, 0.0f, 100.0f), 4);
    RendererAt(Vector3f(0.0f, 0.0f, 2000.0f));
    // A zero entry sets no limit: index 0 is on layer 0, whose distance stays 0, and is still
    // visible.
    float distances[32] = {};
    distances[4] = 50.0f;
    camera->SetLayerCullDistances(distances);
    camera->SetCullingMask(~(1u << 3));
    CullResults results;
    CameraCulling::CullForRegistry(*camera, results);
    EXPECT_TRUE(results.valid);
    EXPECT_EQ(Visible(results), (std::vector<int32_t>{0}));

    // Layer 4 now reaches 200 units, measured as a sphere, so the renderer at 100 comes back as
    // index 3. Index 2 stays away because the mask still excludes its layer.
    camera->SetLayerCullSpherical(true);
    distances[4] = 200.0f;
    camera->SetLayerCullDistances(distances);
    CullResults spherical;
    CameraCulling::CullForRegistry(*camera, spherical);
    EXPECT_EQ(Visible(spherical), (std::vector<int32_t>{0, 3}));
}

// The valid flag tells whether a cull took place. A disabled camera is skipped unless kCullForced
// is given, while a camera with an unusable viewport is refused even then.
TEST_F(CameraCullingTest, DisabledAndInvalidCamerasStayUnculled)
{
    Camera* camera = MakeCamera();
    RendererAt(Vector3f(0.0f, 0.0f, 10.0f));
    camera->SetEnabled(false);
    CullResults skipped;
    CameraCulling::CullForRegistry(*camera, skipped);
    EXPECT_FALSE(skipped.valid);
    CullResults forced;
    CameraCulling::CullForRegistry(*camera, forced, kCullForced);
    EXPECT_TRUE(forced.valid);
    EXPECT_EQ(Visible(forced).size(), 1u);

    // The camera is enabled again first, so the viewport of width 0 is the only thing left that
    // can make this cull fail.
    camera->SetEnabled(true);
    camera->SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 0.0f, 1.0f));
    CullResults invalid;
    CameraCulling::CullForRegistry(*camera, invalid, kCullForced);
    EXPECT_FALSE(invalid.valid);
}

TEST_F(CameraCullingTest, TheReplacementShaderComesFromTheRequestElseTheCamera)
{
    Camera* camera = MakeCamera();
    Shader* own = ShaderWithPasses("Own", 1);
    Shader* requested = ShaderWithPasses("Requested", 1);
    camera->SetReplacementShader(own, "RenderType");
    CullResults fromCamera;
    CameraCulling::CullForRegistry(*camera, fromCamera);
    EXPECT_EQ(fromCamera.replacementShader, own);
    EXPECT_EQ(fromCamera.replacementTagID, GetShaderTagID(String("RenderType")));

    // The cull below passes no kCullForced, yet it is valid for the disabled camera. The camera
    // still has its own replacement shader, so getting the requested one shows which of the two
    // wins.
    camera->SetEnabled(false);
    CullResults fromRequest;
    CameraCulling::CullWithReplacement(*camera, requested, "", fromRequest);
    EXPECT_TRUE(fromRequest.valid);
    EXPECT_EQ(fromRequest.replacementShader, requested);
    // The tag follows the shader's source: -1 shows that the camera's RenderType tag is not
    // combined with the shader of the request.
    EXPECT_EQ(fromRequest.replacementTagID, -1);
}

TEST_F(CameraCullingTest, TheRegistryGroupsCamerasIntoStacksAndSetsThemUp)
{
    CameraStackState* states[3] = {};
    Camera* back = MakeCamera();
    Camera* front = MakeCamera();
    front->SetDepth(2.0f);
    Camera* side = MakeCamera();
    side->SetNormalizedViewportRect(Rectf(0.5f, 0.0f, 0.5f, 1.0f));
    states[0] = JoinFrameStack(*back);
    states[1] = JoinFrameStack(*front);
    states[2] = JoinFrameStack(*side);
    // The first two cameras cover the same viewport and share a stack; the third covers only the
    // right half and gets a stack of its own.
    EXPECT_EQ(states[0], states[1]);
    EXPECT_NE(states[0], states[2]);
    EXPECT_EQ(states[0]->kind, kCameraStackDirect);
    // Depth orders the cameras within the stack: back keeps the default and front has 2, so front
    // comes last.
    EXPECT_EQ(states[0]->firstCamera, back);
    EXPECT_EQ(states[0]->lastCamera, front);
    // states[1] is the same stack as states[0], so two calls finish all three cameras' stacks
    // without finishing one twice.
    FinishFrameStack(states[0]);
    FinishFrameStack(states[2]);

    ShaderGlobalState* context = CreateShaderGlobalState(false);
    // Drops what was logged so far, so the count below covers only the calls made from here on.
    device.ClearLog();
    RenderDisplayCameras(0, PlayerCameraFrameSteps());
    // The side camera binds its own half of the screen each time its target
    // is bound (set-up and after each image-effect step).
    int viewports = 0;
    // The expected rectangle is the right half of an 800 by 600 screen: x and width are both 0.5 *
    // 800 = 400.
    for (const std::string& line : device.GetLog())
        viewports += line == "SetViewport({400, 0, 400, 600})" ? 1 : 0;
    EXPECT_GT(viewports, 0);
    DestroyShaderGlobalState();
    (void)context;
}
} // namespace

namespace
{
const TypeSystemTestRegistration s_LightRegistration(&RegisterLightTestClasses);
void RegisterQuality(TypeRegistry& registry)
{
    if (registry.FindByName("QualitySettings") == nullptr)
        QualitySettings::RegisterClass(registry);
}
const TypeSystemTestRegistration s_QualityRegistration(&RegisterQuality);
} // namespace

namespace
{
// The light list and quality levels casting shadows of the given kind, for
// one test; the global slots are put back at its end.
class ShadowingQuality
{
public:
    // Whether a list exists is noted before one is made, so the destructor removes only a list
    // created here.
    ShadowingQuality() : m_OwnsList(GetLightList() == nullptr)
    {
        if (m_OwnsList)
            CreateLightList();
        m_Quality = Object::Produce<QualitySettings>();
        m_Quality->Reset();
        SetShadows(2);
        GlobalManagerSlots::SetManager(kQualitySettingsSlot, m_Quality);
    }
    // The slot is cleared while the quality object still exists, so it never points at a destroyed
    // instance.
    ~ShadowingQuality()
    {
        GlobalManagerSlots::ClearManager(m_Quality);
        DestroyObjectInstance(m_Quality);
        if (m_OwnsList)
            DestroyLightList();
    }
    // A copy would run the destructor's clean-up a second time on the same quality object and
    // light list.
    ShadowingQuality(const ShadowingQuality&) = delete;
    ShadowingQuality& operator=(const ShadowingQuality&) = delete;
    void SetShadows(int shadows)
    {
        // Setting the value in every level makes the outcome independent of which level is
        // current.
        for (QualitySetting& level : m_Quality->GetLevels())
            level.shadows = shadows;
    }

private:
    bool m_OwnsList;
    QualitySettings* m_Quality = nullptr;
};
} // namespace

TEST_F(CameraCullingTest, LightsAndTheCastersOfShadowedLightsAreCulledWhenTheRequestAsks)
{
    ShadowingQuality quality;

    Camera* camera = MakeCamera();
    SpineRenderer* caster = RendererAt(Vector3f(0.0f, 0.0f, 10.0f));
    // Shadow casting is read from the node's flags, so the field is set there; the light's shadow
    // type alone yields no casters.
    Set().GetNode(caster->GetSceneHandle()).flags |= 1u << SceneNodeFlags::kShadowCastingShift;
    Light* sun = Add<Light>(*MakeObject());
    sun->SetType(kLightDirectional);
    sun->SetShadowType(1);
    Light* plain = Add<Light>(*MakeObject());
    plain->SetType(kLightDirectional);

    CullResults results;
    CameraCulling::CullForRegistry(*camera, results);
    // Both directional lights are active, but only the one with a shadow type gets a caster
    // record.
    ASSERT_EQ(results.activeLights.Size(), 2u);
    ASSERT_EQ(results.shadowCasterRecords.size(), 1u);
    const ShadowCasterCullRecord& record = results.shadowCasterRecords[0];
    // Light and record refer to each other by index: the record holds the light's place in
    // activeLights, and the light's shadowEntry of 0 names the first record.
    EXPECT_EQ(results.activeLights[static_cast<size_t>(record.activeLightIndex)].lightData, sun->GetSharedLightData());
    EXPECT_EQ(results.activeLights[static_cast<size_t>(record.activeLightIndex)].shadowEntry, 0);
    EXPECT_EQ(record.visibleCasters[kCullingListDynamic], (std::vector<int32_t>{caster->GetSceneHandle()}));

    // Shadows off in the quality level: the lights stay, no casters.
    quality.SetShadows(0);
    CullResults unshadowed;
    CameraCulling::CullForRegistry(*camera, unshadowed);
    EXPECT_EQ(unshadowed.activeLights.Size(), 2u);
    EXPECT_TRUE(unshadowed.shadowCasterRecords.empty());

    // A cull that does not collect shadow casters culls no lights.
    CullResults bare;
    CameraCullRequest request;
    request.camera = camera;
    CameraCulling::Cull(*camera, request, bare);
    EXPECT_TRUE(bare.valid);
    EXPECT_EQ(bare.activeLights.Size(), 0u);
}

namespace
{
const void* s_BoundData = nullptr;
std::vector<int32_t> s_BoundTable;
// Called by the renderer set while it builds its static occluder map. A plain function pointer
// carries no state, so the data and the renderer IDs come from the two statics above.
bool BindTestOcclusion(OcclusionBindingInput& input)
{
    input.data = s_BoundData;
    for (int32_t id : s_BoundTable)
        input.rendererTable.PushBack(id);
    return true;
}

// The occlusion module over the runtime, with data loaded for the renderer set.
OcclusionCullingBackend* LoadTestOcclusion(FakeOcclusionRuntime& runtime)
{
    // The module is created over the caller's runtime, so that runtime has to live until
    // UnloadTestOcclusion has destroyed the module.
    CreateOcclusionCullingModule(runtime);
    OcclusionCullingBackend* backend = GetOcclusionCullingInterface();
    const std::vector<uint8_t> blob = FakeOcclusionRuntime::MakeBlob(16);
    s_BoundData = backend->LoadData(blob.data(), blob.size());
    // ASSERT_NE needs a function returning void, so this only records a failure; callers assert on
    // s_BoundData themselves before they go on.
    EXPECT_NE(s_BoundData, nullptr);
    return backend;
}
// Binds the loaded data with the renderers as its static objects, in order.
void BindTestOcclusion(FakeOcclusionRuntime& runtime, RendererSet& set, std::vector<int32_t> renderers)
{
    // Static object i of the data stands for renderers[i]. With two renderers the IDs are 0 and 1,
    // and the table lists their instance IDs in the same order. The size is read before the vector
    // is moved from below.
    runtime.staticCount = static_cast<int>(renderers.size());
    runtime.staticIDs.clear();
    for (int i = 0; i < runtime.staticCount; ++i)
        runtime.staticIDs.push_back(i);
    s_BoundTable = std::move(renderers);
    // The setter's parameter type picks the callback among the two functions of this name. The
    // source is removed right after the build, so a later build does not read these statics by
    // accident.
    RendererSet::SetOcclusionSceneSource(&BindTestOcclusion);
    set.BuildStaticOccluderMap();
    RendererSet::SetOcclusionSceneSource(nullptr);
}
void UnloadTestOcclusion(RendererSet& set, OcclusionCullingBackend* backend)
{
    // The order matters: the set gives up its binding first, then the data it was bound to is
    // unloaded, and the module behind the backend goes last.
    set.UnloadOcclusionData();
    backend->UnloadData(s_BoundData);
    s_BoundData = nullptr;
    DestroyOcclusionCullingModule();
}
} // namespace

TEST_F(CameraCullingTest, OcclusionRemovesHiddenStaticRenderersAndAFailedQueryKeepsTheFrustumResult)
{
    FakeOcclusionRuntime runtime;
    OcclusionCullingBackend* backend = LoadTestOcclusion(runtime);
    ASSERT_NE(s_BoundData, nullptr);

    Camera* camera = MakeCamera();
    SpineRenderer* shown = RendererAt(Vector3f(0.0f, 0.0f, 10.0f));
    SpineRenderer* hidden = RendererAt(Vector3f(4.0f, 0.0f, 10.0f));
    // Binding turns both renderers into static nodes, so the checks read the static list and ask
    // for the handles only after this call.
    BindTestOcclusion(runtime, Set(), {shown->GetInstanceID(), hidden->GetInstanceID()});
    ASSERT_EQ(Set().GetStaticNodeCount(), 2);
    // The hidden box starts at x = 4 - 0.5 = 3.5, the shown one at -0.5, so the fake hides only
    // the former.
    runtime.hiddenMinX = {3.5f};

    CullResults results;
    CameraCulling::CullForRegistry(*camera, results);
    EXPECT_TRUE(results.occlusionEnabled);
    EXPECT_EQ(results.visible[kCullingListStatic], (std::vector<int32_t>{shown->GetSceneHandle()}));
    EXPECT_EQ(runtime.lastFlags & 2u, 2u);
    EXPECT_EQ(runtime.liveStates, 0);

    // With this answer the camera query counts as failed. Both boxes lie in the frustum, so both
    // are kept, and the results report occlusion as not in use.
    runtime.cameraAnswer = 5;
    CullResults failed;
    CameraCulling::CullForRegistry(*camera, failed);
    EXPECT_FALSE(failed.occlusionEnabled);
    EXPECT_EQ(failed.visible[kCullingListStatic].size(), 2u);

    camera->SetOcclusionCulling(false);
    // The answer goes back to 0, which leaves the camera's own switch as the only reason for
    // occlusion to be off.
    runtime.cameraAnswer = 0;
    CullResults off;
    CameraCulling::CullForRegistry(*camera, off);
    EXPECT_FALSE(off.occlusionEnabled);

    UnloadTestOcclusion(Set(), backend);
}

TEST_F(CameraCullingTest, ACamerasOwnOneFrameRenderersAreCulledForItAlone)
{
    Camera* camera = MakeCamera();
    Camera* other = MakeCamera();
    auto at = [](float z)
    {
        Matrix4x4f m;
        m.SetTranslate(Vector3f(0.0f, 0.0f, z));
        return m;
    };
    // The renderer behind the camera takes index 0 and the one ahead index 1, so the expected {1}
    // shows that this list goes through the frustum test as well.
    ASSERT_NE(CreateMeshIntermediateRenderer(at(-10.0f), nullptr, 0, 0, 1, true, 0, camera), nullptr); // behind
    ASSERT_NE(CreateMeshIntermediateRenderer(at(10.0f), nullptr, 0, 0, 1, true, 0, camera), nullptr);
    CullResults results;
    CameraCulling::CullForRegistry(*camera, results);
    EXPECT_EQ(results.visible[kCullingListCameraIntermediate], (std::vector<int32_t>{1}));
    CullResults others;
    // The second camera has the same pose and would see the renderer at z = 10, so an empty list
    // can only come from ownership.
    CameraCulling::CullForRegistry(*other, others);
    EXPECT_TRUE(others.visible[kCullingListCameraIntermediate].empty());
    // The camera's renderers go with the camera at the end of the test (the
    // sanitizers check that nothing leaks).
}

TEST_F(CameraCullingTest, WithOcclusionEachShadowedLightQueriesItsCastersFromTheVisibleReceivers)
{
    const bool ownsList = GetLightList() == nullptr;
    if (ownsList)
        CreateLightList();
    QualitySettings* quality = Own(Object::Produce<QualitySettings>());
    quality->Reset();
    for (QualitySetting& level : quality->GetLevels())
        level.shadows = 2;
    GlobalManagerSlots::SetManager(kQualitySettingsSlot, quality);
    FakeOcclusionRuntime runtime;
    OcclusionCullingBackend* backend = LoadTestOcclusion(runtime);
    ASSERT_NE(s_BoundData, nullptr);

    Camera* camera = MakeCamera();
    SpineRenderer* receiver = RendererAt(Vector3f(0.0f, 0.0f, 10.0f));
    RendererAt(Vector3f(0.0f, 0.0f, -10.0f)); // behind the camera: no receiver
    BindTestOcclusion(runtime, Set(), {receiver->GetInstanceID()});
    // The receiver casts too; the fake's shadow query finds no static caster
    // reaching a visible receiver, so with occlusion it leaves the casters.
    Set().GetNode(receiver->GetSceneHandle()).flags |= 1u << SceneNodeFlags::kShadowCastingShift;
    // Two of the three lights made here have a shadow type, which accounts for the 2 records, 2
    // workspaces and 2 queries expected below.
    for (int i = 0; i < 2; ++i)
    {
        Light* light = Add<Light>(*MakeObject());
        light->SetType(kLightDirectional);
        light->SetShadowType(1);
    }
    Add<Light>(*MakeObject())->SetType(kLightDirectional); // casts no shadows

    CullResults results;
    CameraCulling::CullForRegistry(*camera, results);
    ASSERT_TRUE(results.occlusionEnabled);
    ASSERT_EQ(results.shadowCasterRecords.size(), 2u);
    EXPECT_EQ(runtime.workspaces, 2);
    ASSERT_EQ(runtime.shadowQueries.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        const FakeOcclusionRuntime::ShadowQuery& query = runtime.shadowQueries[i];
        EXPECT_NE(query.workspace, nullptr);
        // Only the receiver ahead is passed as a box; its right face lies at x = 0 + 0.5, the
        // value checked next.
        EXPECT_EQ(query.boxCount, 1);
        EXPECT_FLOAT_EQ(query.firstMaxX, 0.5f);
        // The query gets the address of the light inside the results rather than of a copy, and
        // the record's index leads to that same element.
        EXPECT_EQ(query.light,
                  &results.activeLights[static_cast<size_t>(results.shadowCasterRecords[i].activeLightIndex)]);
    }
    EXPECT_NE(runtime.shadowQueries[0].workspace, runtime.shadowQueries[1].workspace);
    EXPECT_TRUE(results.shadowQueryWorkspaces.empty()) << "released with the cull";
    for (const ShadowCasterCullRecord& record : results.shadowCasterRecords)
        EXPECT_TRUE(record.visibleCasters[kCullingListStatic].empty());

    // Without occlusion no workspace is made.
    camera->SetOcclusionCulling(false);
    CullResults plain;
    CameraCulling::CullForRegistry(*camera, plain);
    EXPECT_EQ(plain.shadowCasterRecords.size(), 2u);
    // The fake's counter adds up over the whole test, so an unchanged 2 means that this cull made
    // none.
    EXPECT_EQ(runtime.workspaces, 2);
    // With no occlusion query to drop it, the receiver is back among the static casters of both
    // lights.
    for (const ShadowCasterCullRecord& record : plain.shadowCasterRecords)
        EXPECT_EQ(record.visibleCasters[kCullingListStatic], (std::vector<int32_t>{receiver->GetSceneHandle()}));

    UnloadTestOcclusion(Set(), backend);
    GlobalManagerSlots::ClearManager(quality);
    if (ownsList)
        DestroyLightList();
}

TEST_F(CameraCullingTest, ABakedWallCullsTheDynamicCastersWhoseShadowsCannotReachWhatTheCameraSees)
{
    ShadowingQuality quality;
    // The baked two rooms (a wall at x = 4, a doorway at z 1.5..2.5) over the
    // runtime the rendering area installs; no renderer of the scene is one of
    // the data's static objects, so every caster below is dynamic.
    CreateOcclusionCullingModule(OcclusionRuntimeSeam().Get());
    OcclusionCullingBackend* backend = GetOcclusionCullingInterface();
    ASSERT_NE(backend, nullptr);
    const std::vector<uint8_t> bytes = WriteVisibilityData(DescribeWallWithOpenings());
    s_BoundData = backend->LoadData(bytes.data(), bytes.size());
    ASSERT_NE(s_BoundData, nullptr);
    // The table may still hold instance IDs bound by an earlier test. Emptied, it ties no scene
    // renderer to a static object, and the 5 static nodes come from the data alone.
    s_BoundTable.clear();
    RendererSet::SetOcclusionSceneSource(&BindTestOcclusion);
    Set().BuildStaticOccluderMap();
    RendererSet::SetOcclusionSceneSource(nullptr);
    ASSERT_EQ(Set().GetStaticNodeCount(), 5);

    // In room A at (1, 1, 2) looking along +x, narrow enough that a box high in
    // room B is out of view while its shadow column still crosses the view.
    Camera* camera = MakeCamera();
    camera->GetGameObject()->FindComponent<Transform>()->SetPosition(Vector3f(1.0f, 1.0f, 2.0f));
    // A quarter turn about y, written as (0, sin 45, 0, cos 45), which swings the view from +z to
    // +x.
    camera->GetGameObject()->FindComponent<Transform>()->SetRotation(Quaternionf(0.0f, 0.70710678f, 0.0f, 0.70710678f));
    // Half the angle has a tangent of 0.268. At x = 6, which is 5 units ahead, the view reaches
    // 1.34 above y = 1, so up to about 2.34.
    camera->SetFov(30.0f);
    camera->SetAspect(2.0f);
    camera->SetNear(0.1f);
    camera->SetFar(50.0f);
    auto place = [&](const Vector3f& centre, const Vector3f& extent)
    {
        SpineRenderer* renderer = RendererAt(centre);
        // RendererAt made boxes of extent 0.5, so the local box here and the world box below are
        // both replaced by the smaller one.
        renderer->bounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), extent);
        const SceneHandle handle = renderer->GetSceneHandle();
        Set().GetBounds()[handle] = AABB(centre, extent);
        Set().GetNode(handle).flags |= 1u << SceneNodeFlags::kShadowCastingShift;
        // Dynamic lists count from 0 after the static nodes: with 5 of those, handle 6 becomes
        // index 1.
        return handle - Set().GetStaticNodeCount();
    };
    // The box in view receives (its own shadow); the other, over room B's
    // floor that only the wall's far side holds, is out of view.
    const int32_t seen = place({2.0f, 1.0f, 2.0f}, {0.2f, 0.2f, 0.2f});
    // Its underside is at 3.2, above the 2.34 the view reaches there, while the column below it
    // crosses the view. Through the doorway, 3 units ahead and 0.5 to each side, the camera sees z
    // from about 1.17 to 2.83 at x = 6; the column at z 0.4 to 0.8 is therefore behind the wall.
    const int32_t hidden = place({6.0f, 3.4f, 0.6f}, {0.2f, 0.2f, 0.2f});
    GameObject* sunObject = MakeObject();
    sunObject->FindComponent<Transform>()->SetRotation(Quaternionf(0.70710678f, 0.0f, 0.0f, 0.70710678f)); // down
    Light* sun = Add<Light>(*sunObject);
    sun->SetType(kLightDirectional);
    sun->SetShadowType(1);

    auto casters = [&]
    {
        CullResults results;
        CameraCulling::CullForRegistry(*camera, results);
        EXPECT_EQ(results.shadowCasterRecords.size(), 1u);
        std::vector<int32_t> dynamic;
        // The size check above does not stop the lambda, so an empty list must not be indexed.
        if (!results.shadowCasterRecords.empty())
            dynamic = results.shadowCasterRecords[0].visibleCasters[kCullingListDynamic];
        // Sorting frees the comparison from the order in which the cull lists casters. The seen
        // box is placed first and has the lower index, so {seen, hidden} is already in order.
        std::sort(dynamic.begin(), dynamic.end());
        return std::make_pair(results.occlusionEnabled, dynamic);
    };
    // Both cast into the view; only the seen one's shadow reaches a receiver.
    EXPECT_EQ(casters(), std::make_pair(true, std::vector<int32_t>{seen}));
    // Without occlusion the wall no longer separates the column from the receiver, and the hidden
    // box stays a caster.
    camera->SetOcclusionCulling(false);
    EXPECT_EQ(casters(), std::make_pair(false, std::vector<int32_t>{seen, hidden}));

    Set().UnloadOcclusionData();
    backend->UnloadData(s_BoundData);
    s_BoundData = nullptr;
    DestroyOcclusionCullingModule();
}

namespace
{
std::vector<int32_t> s_VisibleLightCallbackTypes;
// Records the type of every call but adds a light only for the point type, so one cull gains
// exactly one light. The count is kept apart from the list and has to be raised with each append.
void AddOneLight(const LightDepthPlane&, const ShadowCullData&, ActiveLights& lights, int32_t& count, int32_t type)
{
    s_VisibleLightCallbackTypes.push_back(type);
    if (type == kLightPoint)
    {
        lights.Append().type = kLightPoint;
        ++count;
    }
}
} // namespace

TEST_F(CameraCullingTest, LightCullingCallbacksRunWithoutLightsAndStereoCullsKeepBothEyes)
{
    const bool ownsList = GetLightList() == nullptr;
    if (ownsList)
        CreateLightList();
    Camera* camera = MakeCamera();

    s_VisibleLightCallbackTypes.clear();
    RegisterVisibleLightCallback(&AddOneLight);
    CullResults fromCallback;
    CameraCulling::CullForRegistry(*camera, fromCallback);
    // Removed before the next cull, which then finds no light although nothing else in the scene
    // has changed.
    UnregisterVisibleLightCallback(&AddOneLight);
    // The callback runs once for each of these two types, spot before point.
    EXPECT_EQ(s_VisibleLightCallbackTypes, (std::vector<int32_t>{kLightSpot, kLightPoint}));
    ASSERT_EQ(fromCallback.activeLights.Size(), 1u);
    // The count raised in the callback ends up here, not just the light it appended.
    EXPECT_EQ(fromCallback.activeLights.numOnscreenPointLights, 1);

    CullResults none;
    CameraCulling::CullForRegistry(*camera, none);
    EXPECT_EQ(none.activeLights.Size(), 0u);

    GameObject* go = MakeObject();
    go->FindComponent<Transform>()->SetPosition(Vector3f(0.0f, 0.0f, 8.0f));
    Light* point = Add<Light>(*go);
    // With its centre at z = 8 and a range of 2, the light spans z 6 to 10, wholly ahead of the
    // camera, so its screen rectangle has a width.
    point->SetType(kLightPoint);
    point->SetRange(2.0f);
    for (bool stereo : {false, true})
    {
        CullResults results;
        CameraCulling::CullForRegistry(*camera, results, stereo ? kCullStereo : 0u);
        ASSERT_EQ(results.activeLights.Size(), 1u) << stereo;
        const ActiveLight& light = results.activeLights[0];
        EXPECT_EQ(light.stereo, stereo);
        EXPECT_GT(light.screenRects[0].width, 0.0f);
        // The second eye's rectangle exists only in a stereo cull.
        EXPECT_EQ(light.screenRects[1].width > 0.0f, stereo);
    }
    if (ownsList)
        DestroyLightList();
}

namespace
{
// A terrain module that brings one LOD manager of its own.
class LODTerrains final : public AbsentTerrains
{
public:
    bool SampleNavMeshHeight(Object*, const NavMeshTerrainSource&, const Vector3f&, float&) const override
    {
        return false;
    }
    void AppendLODManagers(std::vector<LODGroupManager*>& managers) override
    {
        // The size on entry tells how many managers were listed before this one.
        appendedAfter = managers.size();
        managers.push_back(&manager);
    }
    LODGroupManager manager;
    size_t appendedAfter = 0;
};
} // namespace

TEST_F(CameraCullingTest, TheTerrainsLODManagersFollowTheGlobalOneAndDecideTheirNodes)
{
    TerrainInterface* previous = GetTerrainInterface();
    LODTerrains terrains;
    SetTerrainInterface(&terrains);
    // Group 1 of the terrain's manager: levels down to 10% of the screen at
    // 10 units, so every level is culled there.
    LODGroupParameters levels;
    for (float height : {0.6f, 0.3f, 0.1f})
        levels.levels.push_back(LODLevelParameters{height, 0.0f, true});
    // The first group of a manager gets index 1, the group index written into both nodes' flags
    // below.
    ASSERT_EQ(1, terrains.manager.AddLODGroup(nullptr, levels, Vector3f(0.0f, 0.0f, 10.0f), 1.0f));

    Camera* camera = MakeCamera();
    const SceneHandle handles[2] = {RendererAt(Vector3f(0.0f, 0.0f, 10.0f))->GetSceneHandle(),
                                    RendererAt(Vector3f(0.0f, 0.0f, 10.0f))->GetSceneHandle()};
    SceneNode* nodes[2] = {};
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_GE(handles[i], 0);
        // The pointers are taken once both renderers are in the set, so no renderer is added while
        // they are held.
        nodes[i] = &Set().GetNode(handles[i]);
        nodes[i]->lodMask = 1;
    }
    // Node 0 reads the terrain's table (index 1), node 1 the global one,
    // which has no group 1 and so culls nothing.
    nodes[0]->flags =
        (nodes[0]->flags & ~(SceneNodeFlags::kLODTableMask | SceneNodeFlags::kLODGroupIndexMask)) | (1u << 24) | 1u;
    // The old table and group fields are cleared first so that leftover bits cannot mix with the
    // new ones. Node 0 got table 1 and group 1; this node gets table 0 and group 1, so the table
    // is the only difference in their LOD set-up.
    nodes[1]->flags = (nodes[1]->flags & ~(SceneNodeFlags::kLODTableMask | SceneNodeFlags::kLODGroupIndexMask)) | 1u;

    CullResults results;
    CameraCulling::CullForRegistry(*camera, results);
    // The module is a local object and a failing ASSERT returns at once, so the previous one is
    // put back before the checks.
    SetTerrainInterface(previous);
    EXPECT_EQ(1u, terrains.appendedAfter) << "the global manager comes first";
    EXPECT_EQ(Visible(results), (std::vector<int32_t>{1}));
    // One group with index 1 makes a table of two entries, 0 and 1.
    ASSERT_EQ(2, results.output.lodTables[1].count);
    EXPECT_EQ(1u, terrains.manager.GetCameraStateCount());
}

namespace
{
// A terrain module whose trees are three render nodes of its own: one ahead
// of the camera, one behind it and one ahead but disabled (bit 29).
class TreeTerrains final : public AbsentTerrains
{
public:
    class TreeNode final : public RenderNodeSource
    {
    public:
        TreeNode() : RenderNodeSource(kRendererIntermediate) {}
        int GetLayer() const override { return 0; }
    };
    // Node and box are appended in pairs, so an index names the same tree in both lists. The nodes
    // point into this object's own array, so the module has to outlive the use of the results.
    void CollectTreeCullingInput(Camera&, std::vector<SceneNode>& nodes, std::vector<AABB>& bounds) override
    {
        const float z[3] = {10.0f, -10.0f, 10.0f};
        for (int i = 0; i < 3; ++i)
        {
            SceneNode node;
            node.source = &trees[i];
            // All three trees are marked as casters and the third only has the removal bit on top,
            // so that bit alone explains its absence later.
            node.flags = (1u << SceneNodeFlags::kShadowCastingShift) | (i == 2 ? SceneNodeFlags::kRemovalPending : 0u);
            nodes.push_back(node);
            bounds.push_back(AABB(Vector3f(0.0f, 0.0f, z[i]), Vector3f(0.5f, 0.5f, 0.5f)));
        }
    }
    void UpdateVisibleTreeWind(const SceneNode* nodes, const int32_t* visible, int32_t count) override
    {
        // The visible array holds indices into nodes, so the lookup goes through it: a visible
        // list of {0} asks for the first tree only.
        for (int32_t i = 0; i < count; ++i)
            windAsked.push_back(nodes[visible[i]].source);
    }
    TreeNode trees[3];
    std::vector<const RenderNodeSource*> windAsked;
};

std::vector<std::vector<int32_t>> s_TreeCasters;
void RecordTreeCasters(const ShadowCullData&, const ShadowCasterCullRecord& record, const CullingNodeList* lists)
{
    // The callback gets the full tree list, including trees that were culled, next to the record's
    // indices into it.
    EXPECT_EQ(lists[kCullingListTerrain].count, 3);
    // The indices are copied, so the checks can run after the cull has returned.
    s_TreeCasters.push_back(record.visibleCasters[kCullingListTerrain]);
}
} // namespace

TEST_F(CameraCullingTest, TerrainTreesAreCulledLikeRenderersAndShadowCullingReportsTheirCasters)
{
    ShadowingQuality quality;
    TerrainInterface* previous = GetTerrainInterface();
    TreeTerrains terrains;
    SetTerrainInterface(&terrains);
    GetGlobalCallbacks().shadowCastersCulled.Register(&RecordTreeCasters);
    s_TreeCasters.clear();

    Camera* camera = MakeCamera();
    Light* sun = Add<Light>(*MakeObject());
    sun->SetType(kLightDirectional);
    sun->SetShadowType(1);
    CullResults results;
    CameraCulling::CullForRegistry(*camera, results);
    // The callback and the terrain module are taken out before the first check, so a failing
    // ASSERT cannot leave either installed.
    GetGlobalCallbacks().shadowCastersCulled.Unregister(&RecordTreeCasters);
    SetTerrainInterface(previous);

    // Only the tree ahead is visible, and only it fetches its wind.
    EXPECT_EQ(results.visible[kCullingListTerrain], (std::vector<int32_t>{0}));
    // The output list keeps all the nodes that went into the cull, while the visible list names
    // the survivors: 3 against 1 here.
    EXPECT_EQ(results.output.lists[kCullingListTerrain].count, 3);
    // A single entry also shows that shadow culling does not ask for the wind of its casters a
    // second time.
    EXPECT_EQ(terrains.windAsked, (std::vector<const RenderNodeSource*>{&terrains.trees[0]}));
    // The shadowed light's casters among the trees reach the callback once;
    // the disabled tree casts nothing.
    ASSERT_EQ(s_TreeCasters.size(), 1u);
    ASSERT_FALSE(s_TreeCasters[0].empty());
    // Tree 0 leads the casters. Tree 1, behind the camera, is not checked either way, since a
    // caster out of view can still throw a shadow into it.
    EXPECT_EQ(s_TreeCasters[0][0], 0);
    EXPECT_EQ(std::count(s_TreeCasters[0].begin(), s_TreeCasters[0].end(), 2), 0);
}
