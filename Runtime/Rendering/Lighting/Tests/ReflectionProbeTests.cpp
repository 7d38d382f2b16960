// Reflection probes: limits and messages of the component, realtime requests
// and their time slicing through the registry, probe selection and weights
// for renderers, and the working textures.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Serialize/BinaryReadTransfer.h"
#include "Runtime/Foundation/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Objects/Lifetime/InstanceIDMap.h"
#include "Runtime/Rendering/RenderLoops/RenderLoop.h"
#include "Runtime/Rendering/Lighting/DrawState/RenderLoopDrawState.h"
#include "Runtime/Rendering/Scene/RenderNodeFill.h"
#include "Runtime/Rendering/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Rendering/Lighting/RenderSettings.h"
#include "Runtime/Rendering/Lighting/ReflectionProbe.h"
#include "Runtime/Rendering/Lighting/ReflectionProbeRegistry.h"
#include "Runtime/Rendering/Renderers/QualitySettings.h"
#include "Runtime/Rendering/Textures/Cubemap.h"

namespace
{
// The least a renderer needs for probe selection: world bounds and a reflection probe usage. The
// usage is stored in the flags at its shift, with the remaining flag bits zero.
struct ProbeUser : RenderNodeSource
{
    ProbeUser(const AABB& bounds, int usage) : RenderNodeSource(kRendererMesh)
    {
        m_NodeData.worldAABB = bounds;
        m_NodeData.flags = uint32_t(usage) << RendererFlags::kReflectionProbeShift;
    }
    int GetLayer() const override { return 0; }
};

void RegisterProbeClasses(TypeRegistry& registry)
{
    // Registers a class only if its name is not in the registry yet, since other code in the same
    // test program may have added it before.
    for (auto [name, add] : {std::pair{"RenderTexture", &RenderTexture::RegisterClass},
                             {"Cubemap", &Cubemap::RegisterClass},
                             {"ReflectionProbe", &ReflectionProbe::RegisterClass}})
        if (registry.FindByName(name) == nullptr)
            add(registry);
}
// Constructed during static initialization, so the function is handed over before any test runs.
const TypeSystemTestRegistration s_Registration(&RegisterProbeClasses);

// What the forward pass saw of the capture camera each time it ran.
struct CaptureVisit
{
    Vector3f position;
    ColorRGBA background;
    float nearClip;
    float shadowDistance;
};
// Global because the pass callback is a plain function without a user pointer. It keeps its
// contents between tests, so a test clears it before capturing.
std::vector<CaptureVisit> s_Captures;

// Takes the place of the forward pass. It records on the opaque call alone, so a face that also
// gets a transparent call counts once. The values are copied during the pass because the shadow
// distance is changed just for the capture and could not be read afterwards.
void RecordingCapture(RenderPassContext& context, const DynamicArray<VisibleObjectEntry>&, CullResults&, bool opaque,
                      bool, bool, uint32_t)
{
    Camera& camera = *context.camera;
    const QualitySettings* quality = GetQualitySettings();
    if (opaque)
        s_Captures.push_back({camera.GetTransform()->GetPosition(), camera.GetBackgroundColor(), camera.GetNear(),
                              quality != nullptr ? quality->GetShadowDistance() : -1.0f});
}

// Adds the probe registry, the time manager and the quality settings to the camera fixture. Tests
// drive the registry by hand, through Frame() or its single steps.
class ReflectionProbeTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        // Asked before the create call, since afterwards the answer would be lost. TearDown
        // destroys the registry only if this fixture brought it into being.
        m_OwnsRegistry = GetReflectionProbeRegistry() == nullptr;
        CreateReflectionProbeRegistry();
        time = InstallManager<TimeManager>(kTimeManagerSlot);
        quality = InstallManager<QualitySettings>(kQualitySettingsSlot);
        quality->SetRealtimeReflectionProbes(true);
    }
    void TearDown() override
    {
        // The order matters: probes leave the registry when they go, so they are destroyed while
        // it still exists. Their working textures are then unused and can be purged, and the
        // capture camera and the registry follow. The managers are unset after that.
        DestroyTestObjects(m_Objects);
        GetReflectionProbeRegistry()->PurgeUnusedTextures(true);
        GetReflectionProbeRegistry()->DestroyProbeCamera();
        if (m_OwnsRegistry)
            DestroyReflectionProbeRegistry();
        GlobalManagerSlots::SetManager(kQualitySettingsSlot, nullptr);
        GlobalManagerSlots::SetManager(kTimeManagerSlot, nullptr);
        CameraTest::TearDown();
    }
    // The position goes to the transform and the size is the full width of the box, not its
    // extent: size 10 at the origin covers -5 to 5. The fixed name is what the resolution message
    // is expected to quote.
    ReflectionProbe* MakeProbe(const Vector3f& position, const Vector3f& size, int importance = 1)
    {
        GameObject* go = MakeObject();
        go->GetTransform()->SetPosition(position);
        ReflectionProbe* probe = Add<ReflectionProbe>(*go);
        probe->SetBoxSize(size);
        probe->SetImportance(importance);
        probe->SetName("Probe");
        return probe;
    }
    // One frame of the registry's per-frame work.
    void Frame()
    {
        // Time moves first because requests are tied to the frame count. Probes refreshed each
        // frame are queued before the culling data is rebuilt, and Update then works off the
        // requests. Selection reads the culling data, so a test calls Frame() after adding or
        // changing probes and before it asks for a blend.
        time->Update();
        ReflectionProbeRegistry& registry = *GetReflectionProbeRegistry();
        registry.QueueEveryFrameProbes();
        registry.UpdateCullingData();
        registry.Update();
    }
    ReflectionProbeRegistry& Registry() { return *GetReflectionProbeRegistry(); }

    TimeManager* time = nullptr;
    QualitySettings* quality = nullptr;
    bool m_OwnsRegistry = false;
};

TEST_F(ReflectionProbeTest, LimitsAndTheImportanceMessage)
{
    ReflectionProbe* probe = MakeProbe(Vector3f(0, 0, 0), Vector3f(10, 10, 10));
    {
        LogCapture log;
        probe->SetImportance(-3);
        EXPECT_EQ(probe->GetImportance(), 0);
        probe->SetImportance(0);
        // Two calls but one message: -3 was clamped to 0 and logged, while 0 itself is in range.
        EXPECT_EQ(log.Messages().size(), 1u) << "0 is accepted silently";
        // 16 bits are kept: 70000 is 4464.
        probe->SetImportance(70000);
        EXPECT_EQ(probe->GetImportance(), 4464);
        EXPECT_EQ(log.Messages().size(), 1u);
        EXPECT_EQ(log.Count("Reflection Probe importance should be positive. The new value will be 0."), 1u);
    }
    probe->SetNearClip(0.01f);
    probe->SetFarClip(0.01f);
    probe->SetResolution(1);
    probe->SetShadowDistance(-1);
    probe->SetIntensity(-2);
    // Corrects the stored values together: a far plane equal to the near one is moved 0.00001
    // beyond it, resolution 1 becomes 2, and the negative shadow distance and intensity become 0.
    probe->CheckConsistency();
    EXPECT_FLOAT_EQ(probe->GetNearClip(), 0.01f);
    EXPECT_FLOAT_EQ(probe->GetFarClip(), 0.01f + 0.00001f);
    EXPECT_EQ(probe->GetResolution(), 2);
    EXPECT_EQ(probe->GetShadowDistance(), 0.0f);
    EXPECT_EQ(probe->GetIntensity(), 0.0f);

    // The box is the position plus the offset, half the size's magnitudes wide.
    probe->SetBoxOffset(Vector3f(1, 2, 3));
    probe->SetBoxSize(Vector3f(-4, 6, 8));
    probe->GetTransform()->SetPosition(Vector3f(10, 0, 0));
    // The centre is (10, 0, 0) + (1, 2, 3) = (11, 2, 3). The negative width -4 counts as 4, giving
    // an extent of 2. The transform moved after the box was set, so the bounds must use its
    // present position.
    const AABB box = probe->GetBounds();
    EXPECT_EQ(box.m_Center, Vector3f(11, 2, 3));
    EXPECT_EQ(box.m_Extent, Vector3f(2, 3, 4));
}

TEST_F(ReflectionProbeTest, RequestsOfADisabledProbeOrAPendingUpdateAreNotQueued)
{
    ReflectionProbe* probe = MakeProbe(Vector3f(0, 0, 0), Vector3f(10, 10, 10));
    probe->SetMode(ReflectionProbe::kModeRealtime);
    probe->SetRefreshMode(ReflectionProbe::kRefreshViaScripting);
    time->Update();
    const int32_t first = probe->RenderProbe(ReflectionProbe::kTimeSlicingAllFacesAtOnce, nullptr, false);
    // The first update is still pending, so the second call hands back its id and adds nothing:
    // the queue holds 3 requests, not 6.
    const int32_t second = probe->RenderProbe(ReflectionProbe::kTimeSlicingAllFacesAtOnce, nullptr, false);
    EXPECT_EQ(first, second);
    EXPECT_EQ(Registry().GetQueuedRequestCount(), 3u) << "faces, first mip, the rest and the finish";

    probe->SetEnabled(false);
    EXPECT_EQ(Registry().GetQueuedRequestCount(), 0u) << "leaving drops the probe's requests";
    LogCapture log;
    // A disabled probe still gets an id, the current frame count, along with the warning. Without
    // time slicing a request would land among the immediate ones, so that is the count checked
    // last.
    EXPECT_EQ(probe->RenderProbe(ReflectionProbe::kTimeSlicingNone, nullptr, false), time->GetFrameCount());
    EXPECT_EQ(log.Count("Attempting to update a disabled Reflection Probe. Action will be ignored."), 1u);
    EXPECT_EQ(Registry().GetImmediateRequestCount(), 0u);
}

TEST_F(ReflectionProbeTest, TimeSlicedUpdatesFinishInTheirFrame)
{
    // Mode 1: faces 0 to 5 one a frame, the first mip, then the rest: the
    // eighth frame. Mode 0: the third. Mode 2: the frame of the request.
    for (auto [slicing, frames] : {std::pair{1, 8}, {0, 3}, {2, 1}})
    {
        // A new probe for each mode, so that no earlier update is pending and the id belongs to
        // this request.
        ReflectionProbe* probe = MakeProbe(Vector3f(0, 0, 0), Vector3f(10, 10, 10));
        probe->SetMode(ReflectionProbe::kModeRealtime);
        probe->SetRefreshMode(ReflectionProbe::kRefreshViaScripting);
        probe->SetResolution(16);
        probe->SetTimeSlicingMode(slicing);
        time->Update();
        const int32_t id = probe->RenderProbe(slicing, nullptr, false);
        int finishedIn = 0;
        // Ten frames leave room beyond the slowest mode's eight. If an update never finishes, the
        // loop still ends and finishedIn stays 0, which matches none of the expected numbers.
        for (int frame = 1; frame <= 10 && finishedIn == 0; ++frame)
        {
            // The request's own frame renders it.
            if (frame > 1)
                time->Update();
            Registry().QueueEveryFrameProbes();
            Registry().UpdateCullingData();
            Registry().Update();
            if (probe->IsFinishedRendering(id))
                finishedIn = frame;
        }
        EXPECT_EQ(finishedIn, frames) << "time slicing " << slicing;
        EXPECT_FALSE(probe->IsUpdatePending());
        // The entry is borrowed for the duration of the update. Because each probe returns it
        // before the next one starts, three probes of resolution 16 get by with a single pool
        // entry.
        EXPECT_EQ(probe->GetPoolEntry(), nullptr) << "the working textures go back to the pool";
        EXPECT_EQ(probe->GetTexture(), probe->GetRealtimeTexture());
        // Takes the probe out of the registry so it plays no part in the next mode's run.
        probe->SetEnabled(false);
    }
    EXPECT_EQ(Registry().GetPoolSize(), 1u) << "equal settings share one pool entry";
}

TEST_F(ReflectionProbeTest, RealtimeProbesWaitWhileTheQualityLevelTurnsThemOff)
{
    quality->SetRealtimeReflectionProbes(false);
    ReflectionProbe* probe = MakeProbe(Vector3f(0, 0, 0), Vector3f(10, 10, 10));
    probe->SetMode(ReflectionProbe::kModeRealtime);
    probe->SetRefreshMode(ReflectionProbe::kRefreshViaScripting);
    probe->SetResolution(16);
    probe->RenderProbe(ReflectionProbe::kTimeSlicingNone, nullptr, false);
    Frame();
    // The request is accepted and stays queued over the frame instead of being dropped, so turning
    // the setting back on is enough to get it rendered in the next one.
    EXPECT_EQ(Registry().GetImmediateRequestCount(), 1u);
    quality->SetRealtimeReflectionProbes(true);
    Frame();
    EXPECT_EQ(Registry().GetImmediateRequestCount(), 0u);
    EXPECT_FALSE(probe->IsUpdatePending());
}

TEST_F(ReflectionProbeTest, ATooSmallResolutionIsRaisedWithTheProbesName)
{
    ReflectionProbe* probe = MakeProbe(Vector3f(0, 0, 0), Vector3f(10, 10, 10));
    // The component itself allows 8, since its own lower limit is 2. The minimum of 16 applies
    // when the cubemap is created, and that is where the message comes from.
    probe->SetResolution(8);
    LogCapture log;
    RenderTexture* texture = CreateReflectionProbeRenderTexture(*probe, false);
    EXPECT_EQ(texture->GetDataWidth(), 16);
    EXPECT_EQ(texture->GetDimension(), kTexDimCube);
    EXPECT_EQ(log.Count("The minimum cubemap resolution is 16. The reflection probe 'Probe' will use this resolution "
                        "instead when baking the cubemap."),
              1u);
    // The texture belongs to the caller and is not tied to the probe's lifetime.
    DestroyObjectInstance(texture);
}

TEST_F(ReflectionProbeTest, RenderersBlendTheProbesTheyOverlap)
{
    // Spans -1 to 1 on each axis, a volume of 8; the weights below are overlaps divided by it.
    const AABB renderer(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    Frame();
    // No probe at all: the default blend data.
    ReflectionProbeAnchor anchor = ComputeReflectionProbeAnchor(nullptr, renderer);
    // With no probe in reach the weight is 0, so nothing but the default reflection contributes.
    EXPECT_EQ(GetReflectionProbeBlendData(Registry().GetCullingData(), anchor, 1).weight, 0.0f);

    // One probe over half of the renderer, usage 2: weight 0.5 and the
    // default reflection as the second probe.
    ReflectionProbe* half = MakeProbe(Vector3f(5, 0, 0), Vector3f(10, 10, 10));
    Frame();
    // The probe covers x from 0 to 10 and so the renderer's half from 0 to 1: 4 / 8 = 0.5. Usage 2
    // fills the rest with the default reflection, whose box is infinite. Usage 1 blends between
    // probes only, so a lone probe gets the full weight.
    ReflectionProbeBlendData blend = GetReflectionProbeBlendData(Registry().GetCullingData(), anchor, 2);
    EXPECT_FLOAT_EQ(blend.weight, 0.5f);
    EXPECT_EQ(blend.probes[1].bounds.m_Extent.x, INFINITY);
    // The w of the position is the box projection switch: 0 here, 1 for the projected probe
    // further down.
    EXPECT_EQ(blend.probes[0].position, Vector4f(5, 0, 0, 0));
    EXPECT_EQ(GetReflectionProbeBlendData(Registry().GetCullingData(), anchor, 1).weight, 1.0f);

    // Equal importance, the first inside the second: its overlap over the
    // renderer's volume. The inner probe (a quarter of the renderer) loses
    // to the larger overlap of the outer one, so the outer comes first.
    half->SetEnabled(false);
    ReflectionProbe* outer = MakeProbe(Vector3f(0, 0, 0), Vector3f(20, 20, 20));
    // Covers 0 to 1 in x and y and -1 to 1 in z, an overlap of 2 out of 8, or 0.25. The outer
    // probe covers the whole renderer and keeps the remaining 0.75.
    MakeProbe(Vector3f(0.5f, 0.5f, 0), Vector3f(1, 1, 2));
    Frame();
    blend = GetReflectionProbeBlendData(Registry().GetCullingData(), anchor, 1);
    EXPECT_EQ(blend.probes[0].position, Vector4f(0, 0, 0, 0));
    EXPECT_FLOAT_EQ(blend.weight, 1.0f - 0.25f) << "1 - inner overlap / renderer volume";

    // Higher importance wins whatever the overlap; box projection grows its bounds.
    ReflectionProbe* important = MakeProbe(Vector3f(0.5f, 0.5f, 0.5f), Vector3f(1, 1, 1), 5);
    important->SetBoxProjection(true);
    Frame();
    blend = GetReflectionProbeBlendData(Registry().GetCullingData(), anchor, 1);
    EXPECT_EQ(blend.probes[0].position, Vector4f(0.5f, 0.5f, 0.5f, 1));
    // The box from 0 to 1 on each axis overlaps 1 of 8, or 0.125. It has the smallest overlap of
    // the three and still comes first, because importance is compared before overlap.
    EXPECT_FLOAT_EQ(blend.weight, 0.125f);
    // The probe's own box is 0 to 1. Joined with the renderer's -1 to 1 it becomes -1 to 1, so the
    // projection box encloses the renderer.
    EXPECT_EQ(blend.probes[0].bounds.GetMin(), Vector3f(-1, -1, -1));
    EXPECT_EQ(blend.probes[0].bounds.GetMax(), Vector3f(1, 1, 1));

    // An anchor carrying a cube probe: that probe alone, weight 1.
    anchor = ComputeReflectionProbeAnchor(outer->GetTransform(), renderer);
    // Without the anchor the more important probe would win here, as it did just above; the
    // anchor's probe overrides both importance and overlap.
    blend = GetReflectionProbeBlendData(Registry().GetCullingData(), anchor, 1);
    EXPECT_EQ(blend.weight, 1.0f);
    EXPECT_EQ(blend.probes[0].position, Vector4f(0, 0, 0, 0));
    // The three enabled probes overlap the renderer; the disabled one is left out. The first two
    // share the weight, 0.125 and the remaining 0.875, and further entries are listed with 0.
    const std::vector<ReflectionProbeBlendInfo> closest = Registry().GetClosestProbes(renderer, nullptr, 1);
    ASSERT_EQ(closest.size(), 3u);
    EXPECT_EQ(closest[0].probe, important);
    EXPECT_FLOAT_EQ(closest[0].weight + closest[1].weight, 1.0f);
    EXPECT_EQ(closest[2].weight, 0.0f);
}

TEST_F(ReflectionProbeTest, ACardProbeGetsNoCullingRecord)
{
    ReflectionProbe* card = MakeProbe(Vector3f(0, 0, 0), Vector3f(10, 10, 10));
    card->SetProbeType(ReflectionProbe::kTypeCard);
    MakeProbe(Vector3f(0, 0, 0), Vector3f(10, 10, 10));
    Frame();
    // The card probe is registered first and holds index 0, yet the one record belongs to the
    // second probe. A registry index can therefore not be used as a position in the records.
    EXPECT_EQ(Registry().GetCullingData().records.size(), 1u);
    EXPECT_EQ(card->GetRegistryIndex(), 0);
}
TEST_F(ReflectionProbeTest, TheStoredFormReadsBackItsFields)
{
    ReflectionProbe* source = MakeProbe(Vector3f(0, 0, 0), Vector3f(1, 2, 3), 7);
    source->SetMode(ReflectionProbe::kModeCustom);
    source->SetTimeSlicingMode(ReflectionProbe::kTimeSlicingIndividualFaces);
    source->SetBoxOffset(Vector3f(4, 5, 6));
    source->SetCullingMask(0x55u);
    source->SetBackgroundColor(ColorRGBA(0.25f, 0.5f, 0.75f, 1.0f));
    source->SetHDR(false);
    source->SetBoxProjection(true);
    source->SetBlendDistance(2.5f);
    RenderTexture* custom = Own(Object::Produce<RenderTexture>());
    source->SetCustomBakedTexture(custom);
    DynamicArray<uint8_t> bytes(kMemTempAlloc);
    {
        BinaryWriteTransfer writer(bytes, 0);
        source->TransferBinaryWrite(writer);
    }
    // A freshly produced object that gets neither Reset() nor a setter call, so the values checked
    // below must come from the stream.
    ReflectionProbe* read = Own(Object::Produce<ReflectionProbe>());
    BinaryReadTransfer reader(bytes.Data(), bytes.Size(), 0, kMemBaseObject);
    read->TransferBinaryRead(reader);
    EXPECT_EQ(read->GetMode(), ReflectionProbe::kModeCustom);
    EXPECT_EQ(read->GetTimeSlicingMode(), ReflectionProbe::kTimeSlicingIndividualFaces);
    EXPECT_EQ(read->GetImportance(), 7);
    EXPECT_EQ(read->GetBoxSize(), Vector3f(1, 2, 3));
    EXPECT_EQ(read->GetBoxOffset(), Vector3f(4, 5, 6));
    EXPECT_EQ(read->GetCullingMask(), 0x55u);
    EXPECT_EQ(read->GetBackgroundColor(), ColorRGBA(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_FALSE(read->GetHDR());
    EXPECT_TRUE(read->GetBoxProjection());
    EXPECT_EQ(read->GetBlendDistance(), 2.5f);
    // The texture is stored as a reference, not as contents: reading gives back the very object,
    // which has to be alive at that point.
    EXPECT_EQ(read->GetCustomBakedTexture(), custom);
    EXPECT_EQ(read->GetBakedTexture(), nullptr);
    EXPECT_EQ(read->GetTexture(), custom) << "custom mode reflects the custom texture";
}
TEST_F(ReflectionProbeTest, CapturesRenderTheProbesFacesThroughAHiddenCamera)
{
    // Routes the forward pass to the recorder, so the capture runs through the camera and the
    // render loop while the pass itself just takes notes.
    ForwardOnlyRenderLoopPasses passes(&RecordingCapture);
    s_Captures.clear();
    ShaderGlobalState* context = CreateShaderGlobalState(false);
    InstallManager<RenderSettings>(kRenderSettingsSlot);
    GraphicsCaps& caps = GetGraphicsCaps();
    // Declares cubemap targets and each texture format supported, so the capture doesn't depend on
    // the device the tests run on.
    caps.hasRenderToCubemap = caps.hasRenderToTexture = true;
    for (bool& supported : caps.supportsRenderTextureFormat)
        supported = true;
    // Differs from the probe's 7, so the test can tell whether the probe's distance was put in
    // place for the capture and the old one restored.
    quality->SetShadowDistance(40.0f);

    ReflectionProbe* probe = MakeProbe(Vector3f(1, 2, 3), Vector3f(10, 10, 10));
    probe->SetMode(ReflectionProbe::kModeRealtime);
    probe->SetRefreshMode(ReflectionProbe::kRefreshViaScripting);
    probe->SetResolution(16);
    probe->SetShadowDistance(7.0f);
    probe->SetNearClip(0.5f);
    probe->SetBackgroundColor(ColorRGBA(1.5f, 0.5f, -1.0f, 0.0f));
    time->Update();
    const int32_t id = probe->RenderProbe(ReflectionProbe::kTimeSlicingIndividualFaces, nullptr, false);
    std::vector<size_t> perFrame;
    // Time is not advanced in this loop: each Update() call carries out one step of the sliced
    // request, which makes the eight calls stand for eight frames.
    for (int frame = 0; frame < 8; ++frame)
    {
        const size_t before = s_Captures.size();
        Registry().Update();
        perFrame.push_back(s_Captures.size() - before);
    }
    EXPECT_EQ(perFrame, (std::vector<size_t>{1, 1, 1, 1, 1, 1, 0, 0})) << "one face a frame, then the two filter steps";
    EXPECT_TRUE(probe->IsFinishedRendering(id));
    ASSERT_FALSE(s_Captures.empty());
    const CaptureVisit& visit = s_Captures[0];
    EXPECT_EQ(visit.position, Vector3f(1, 2, 3));
    EXPECT_EQ(visit.nearClip, 0.5f);
    EXPECT_EQ(visit.shadowDistance, 7.0f) << "the probe's shadow distance while capturing";
    // The colour is clamped and rounded to 8 bits: 1.5 becomes 1, -1 becomes 0, and 0.5 * 255 =
    // 127.5 rounds to 128, giving 128 / 255. Alpha is 1 although the probe asked for 0.
    EXPECT_EQ(visit.background, ColorRGBA(1.0f, std::round(0.5f * 255.0f) / 255.0f, 0.0f, 1.0f));
    EXPECT_EQ(quality->GetShadowDistance(), 40.0f) << "and the quality level's again afterwards";
    // The capture camera outlives the update and stays with the registry until
    // DestroyProbeCamera() in TearDown.
    EXPECT_NE(Registry().GetProbeCameraID(), 0);

    // The probe leaves the registry before the render settings and the shader state are taken
    // away.
    probe->SetEnabled(false);
    GlobalManagerSlots::SetManager(kRenderSettingsSlot, nullptr);
    DestroyShaderGlobalState();
    (void)context;
}
// Nodes are filled on jobs with their own bounds as the anchor; the probe
// anchors are looked up on the main thread, and the draw jobs blend from
// the frame's copy of the culling data.
TEST_F(ReflectionProbeTest, RenderNodesBlendTheProbesOfTheirAnchors)
{
    Cubemap* cube = Own(Object::Produce<Cubemap>());
    // A real six-faced texture gives the probe an id of its own, by which the blend data can be
    // recognized below.
    ASSERT_TRUE(cube->InitTexture(16, 16, kTexFormatRGBA32, 0, 6, 1));
    ReflectionProbe* near = MakeProbe(Vector3f(0, 0, 0), Vector3f(10, 10, 10));
    near->SetMode(ReflectionProbe::kModeCustom);
    near->SetCustomBakedTexture(cube);
    // Far from the renderers' bounds, so it can reach a node only through an anchor.
    ReflectionProbe* far = MakeProbe(Vector3f(100, 0, 0), Vector3f(2, 2, 2), 3);
    Frame();
    // A copy, not a reference: the blends below read this snapshot, as the draw jobs do.
    const ReflectionProbeCullingData culling = Registry().GetCullingData();

    const AABB bounds(Vector3f(1, 0, 0), Vector3f(1, 1, 1));
    // The four combinations of usage 1 or 0 with and without an anchor, in the order of the
    // queue's nodes.
    ProbeUser plain(bounds, 1), anchored(bounds, 1), off(bounds, 0), anchoredOff(bounds, 0);
    anchored.SetProbeAnchor(PPtr<Transform>(far->GetTransform()));
    anchoredOff.SetProbeAnchor(PPtr<Transform>(far->GetTransform()));
    RenderNodeQueue queue(kMemTempAlloc);
    queue.ResizeNodes(4);
    queue.SetMainNodeCount(4);
    RenderNodeSource* sources[] = {&plain, &anchored, &off, &anchoredOff};
    for (int i = 0; i < 4; ++i)
        FillRenderNodeBase(*sources[i], 0.0f, queue.GetNode(i));
    for (int i = 0; i < 4; ++i)
    {
        // Filling sets -1 even for the nodes that have an anchor; the lookup is left to the
        // separate step that follows.
        EXPECT_EQ(queue.GetNode(i).reflectionAnchorProbe, -1);
        EXPECT_EQ(queue.GetNode(i).reflectionAnchorBounds.m_Center, bounds.m_Center);
    }
    // Has to run between filling and blending. Without it node 1 would still hold -1 and be
    // blended by its bounds, which would pick the near probe.
    ComputeReflectionProbeAnchors(queue);
    EXPECT_EQ(queue.GetNode(0).reflectionAnchorProbe, -1);
    EXPECT_EQ(queue.GetNode(1).reflectionAnchorProbe, far->GetRegistryIndex());
    // The importance is stored in the node along with the index.
    EXPECT_EQ(queue.GetNode(1).reflectionAnchorImportance, 3);
    EXPECT_EQ(queue.GetNode(3).reflectionAnchorProbe, -1) << "usage 0 needs no anchor";

    ReflectionProbeBlendData blend;
    GetReflectionProbeDataForNode(culling, queue.GetNode(0), culling.defaultBlend, blend);
    // The near probe is the one overlap, so with usage 1 it gets weight 1, and the second slot
    // keeps the default reflection.
    EXPECT_EQ(blend.probes[0].textureID, int32_t(cube->GetTextureID().m_ID));
    EXPECT_EQ(blend.probes[1].textureID, culling.defaultBlend.probes[1].textureID);
    EXPECT_EQ(blend.weight, 1.0f);
    GetReflectionProbeDataForNode(culling, queue.GetNode(1), culling.defaultBlend, blend);
    EXPECT_EQ(blend.probes[0].position, Vector4f(100, 0, 0, 0)) << "the anchor's probe, whatever overlaps";
    EXPECT_EQ(blend.weight, 1.0f);
    GetReflectionProbeDataForNode(culling, queue.GetNode(2), culling.defaultBlend, blend);
    // Usage 0 hands out the default blend unchanged. The comparison covers the raw bytes, so the
    // struct has to be copied as a whole.
    EXPECT_EQ(memcmp(&blend, &culling.defaultBlend, sizeof(blend)), 0);

    // What the shader receives: the boxes, and the blend split in the boxes' w.
    GetReflectionProbeDataForNode(culling, queue.GetNode(0), culling.defaultBlend, blend);
    // Set by hand, as this blend has weight 1 and would not show the split: the first box gets
    // 0.25 in its minimum's w and the second 1 - 0.25 = 0.75.
    blend.weight = 0.25f;
    const ReflectionProbeValues values = ReflectionProbeValuesOf(blend);
    EXPECT_EQ(values.texture[0], int32_t(cube->GetTextureID().m_ID));
    EXPECT_EQ(values.boxMin[0], Vector4f(-5, -5, -5, 0.25f));
    EXPECT_EQ(values.boxMax[0], Vector4f(5, 5, 5, 1));
    EXPECT_EQ(values.boxMin[1].w, 0.75f);
    // The second slot is the default reflection with its infinite box, which reaches the shader
    // values as it is.
    EXPECT_EQ(values.boxMin[1].x, -INFINITY);
    EXPECT_EQ(values.hdr[0], blend.probes[0].decode);
}

// Purging without destroying (the registry's own end, after the objects of
// the process may already be gone) only forgets the free entries.
TEST_F(ReflectionProbeTest, PurgingKeepsTheWorkingTexturesUnlessAskedToDestroyThem)
{
    ReflectionProbe* probe = MakeProbe(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    Frame();
    for (bool destroy : {false, true})
    {
        ReflectionProbeTexturePoolEntry* entry = Registry().AcquireRenderTextures(*probe);
        ASSERT_NE(entry, nullptr);
        // The id is noted rather than the pointer, because after a destroying purge the object can
        // only be looked up, not touched.
        const int32_t working = entry->working[0]->GetInstanceID();
        if (!destroy)
        {
            // A purge that merely forgets the entry leaves both textures without an owner, so the
            // test takes them over for TearDown to destroy.
            Own(entry->working[0]);
            Own(entry->working[1]);
        }
        // Only free entries are purged, so the probe has to give its entry back first.
        Registry().ReleaseRenderTextures(*probe);
        Registry().PurgeUnusedTextures(destroy);
        EXPECT_EQ(FindInstanceIDInMap(working) != nullptr, !destroy);
    }
}

TEST_F(ReflectionProbeTest, TheRenderSettingsGiveTheDefaultReflection)
{
    RenderSettings* settings = InstallManager<RenderSettings>(kRenderSettingsSlot);
    Cubemap* custom = Own(Object::Produce<Cubemap>());
    ASSERT_TRUE(custom->InitTexture(16, 16, kTexFormatRGBA32, 0, 6, 1));
    settings->SetCustomReflection(custom);
    // The custom cubemap is already set, but it counts only in mode 1.
    EXPECT_EQ(Registry().GetDefaultReflectionTexture(), nullptr) << "mode 0 gives the generated skybox reflection";
    settings->SetDefaultReflectionMode(1);
    EXPECT_EQ(Registry().GetDefaultReflectionTexture(), custom);
    // No Frame() has run since the mode changed, so the default part of the culling data must
    // follow the settings without waiting for the per-frame rebuild.
    EXPECT_EQ(Registry().GetCullingData().defaultBlend.probes[0].textureID, int32_t(custom->GetTextureID().m_ID));
    settings->SetReflectionIntensity(0.5f);
    // The intensity is carried in the decode values: 0.5 shows up as x.
    EXPECT_EQ(Registry().GetDefaultTextureHDRDecodeValues().x, 0.5f);
    settings->SetDefaultReflectionMode(0);
    // Switching back must drop the custom cubemap again even though the settings still refer to
    // it.
    EXPECT_EQ(Registry().GetDefaultReflectionTexture(), nullptr);
    GlobalManagerSlots::SetManager(kRenderSettingsSlot, nullptr);
}
} // namespace
