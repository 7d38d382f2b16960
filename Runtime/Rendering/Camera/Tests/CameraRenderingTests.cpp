/*
 * Checks how one camera's frame is put together: the order of passes and events, clearing, the
 * choice of rendering path, image effects, depth textures, transparent sorting and the lifetime of
 * shared frame data. Passes, plugin events and effects append short strings to one file-wide
 * trace, and the tests compare that trace or look up positions in it. The fixture calls the camera
 * renderer with an empty cull result marked valid, so the frame's structure shows without scene
 * objects. Clearing is read from the device's log instead. The trace is shared, so a test with
 * several rounds has to empty it between them.
 */
#include <string>
#include <vector>

#include "Runtime/Foundation/ModuleSlots/Tests/ActiveColorSpaceTestSupport.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Rendering/Camera/CameraCulling.h"
#include "Runtime/Rendering/CameraFrame.h"
#include "Runtime/Rendering/Camera/CameraStack.h"
#include "Runtime/Rendering/RenderLoops/CameraRendering.h"
#include "Runtime/Rendering/RenderLoops/RenderLoop.h"
#include "Runtime/Rendering/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Rendering/Lighting/RenderSettings.h"
#include "Runtime/Rendering/Lighting/SharedLightData.h"
#include "Runtime/Rendering/Renderers/QualitySettings.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexturePool.h"
#include "Runtime/Rendering/Renderers/RenderingCommandBuffer.h"
#include "Runtime/Shell/Loop/PlayerPresentation.h"

namespace
{
void RegisterRenderingClasses(TypeRegistry& registry)
{
    RegisterMissingTestClasses(registry, {{"RenderTexture", &RenderTexture::RegisterClass},
                                          {"RenderSettings", &RenderSettings::RegisterClass},
                                          {"QualitySettings", &QualitySettings::RegisterClass}});
}
const TypeSystemTestRegistration s_RenderingRegistration(&RegisterRenderingClasses);

// What happened during a render, in order: camera events as "event N" and
// the render loop passes by name.
std::vector<std::string> s_Trace;

// Called for plugin events issued from command buffers. TraceAllEvents gives each camera event its
// own number as the plugin event id, so the text names the camera event that fired.
void RecordEvent(int eventId)
{
    s_Trace.push_back("event " + std::to_string(eventId));
}

// Does the parts of a forward pass that the frame relies on: clearing when told to, and running
// the events before and after the objects. Without those calls events 10, 11, 16 and 17 would not
// appear in the trace.
void FakeForward(RenderPassContext& context, const DynamicArray<VisibleObjectEntry>&, CullResults&, bool opaque, bool,
                 bool clearCameraTarget, uint32_t)
{
    Camera& camera = *context.camera;
    // The clear comes before the first event, so that commands attached to that event draw onto a
    // cleared target.
    if (clearCameraTarget)
        camera.Clear();
    camera.ExecuteRenderEvent(opaque ? kCameraEventBeforeForwardOpaque : kCameraEventBeforeForwardAlpha,
                              *GetShaderGlobalState(), nullptr);
    s_Trace.push_back(opaque ? "forward opaque" : "forward transparent");
    camera.ExecuteRenderEvent(opaque ? kCameraEventAfterForwardOpaque : kCameraEventAfterForwardAlpha,
                              *GetShaderGlobalState(), nullptr);
}

// The passes trace themselves by name; the depth-only objects only once a
// test asks.
class TracingPasses final : public ForwardOnlyRenderLoopPasses
{
public:
    TracingPasses() : ForwardOnlyRenderLoopPasses(&FakeForward) {}
    void RenderCameraDepthOnly(CameraFrameShared&, const ReplacementShaderRecord&, bool, ShaderGlobalState&) override
    {
        s_Trace.push_back("camera depth");
    }
    void RenderDepthOnlyObjects(const DynamicArray<VisibleObjectEntry>& objects, CameraFrameShared&,
                                const ReplacementShaderRecord& replacement, bool, ShaderGlobalState&) override
    {
        // Silent by default, so tests that compare the whole trace aren't disturbed by depth
        // objects. A null replacement shader is written as "own shaders".
        if (traceDepthObjects)
            s_Trace.push_back("depth objects " + std::to_string(objects.Size()) +
                              (replacement.shader == nullptr ? " own shaders" : " replaced"));
    }
    void RenderCameraDepthNormals(CameraFrameShared&, Shader*, const char*, ShaderGlobalState&) override
    {
        s_Trace.push_back("camera depth normals");
    }
    void RenderMotionVectors(RenderPassContext&, CullResults&) override { s_Trace.push_back("motion vectors"); }

    bool traceDepthObjects = false;
};

class CameraRenderingTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        context = CreateShaderGlobalState(false);
        // Registered before any buffer can issue the event and unregistered in TearDown, because
        // the registration is not tied to the fixture's lifetime.
        RegisterPluginRenderCallback(&RecordEvent);
        s_Trace.clear();
        quality = InstallManager<QualitySettings>(kQualitySettingsSlot);
        renderSettings = InstallManager<RenderSettings>(kRenderSettingsSlot);
        camera = MakeCamera();
        camera->SetClearFlags(2);
        // RenderCamera goes straight to the renderer, so the fixture itself makes the camera the
        // registry's current one.
        GetCameraRegistry()->SetCurrentCamera(camera->GetInstanceID(), nullptr);
    }
    void TearDown() override
    {
        // Drops the reference the fixture has held on each buffer since creating it.
        for (RenderingCommandBuffer* buffer : m_Buffers)
            buffer->Release();
        UnregisterPluginRenderCallback(&RecordEvent);
        GlobalManagerSlots::ClearManager(quality);
        GlobalManagerSlots::ClearManager(renderSettings);
        DestroyShaderGlobalState();
        CameraTest::TearDown();
    }
    // Every camera event records itself in the trace.
    void TraceAllEvents()
    {
        for (int event = 0; event < RenderEventCommandBuffers::kCameraEventCount; ++event)
        {
            RenderingCommandBuffer* buffer = new RenderingCommandBuffer(kMemRenderer);
            // The loop index serves as both the plugin event id and the slot the buffer is added
            // to, which keeps the number in the trace equal to the camera event.
            buffer->IssuePluginEvent(&RecordEvent, event);
            camera->GetRenderEvents().Add(event, buffer, 0xFFFFFFFFu);
            m_Buffers.push_back(buffer);
        }
    }
    // Renders with a cull result that is valid but holds no objects. The flag has to be set by
    // hand, since an invalid result makes the renderer return without drawing.
    void RenderCamera(uint32_t flags = kRenderFlagBindTarget, CameraRenderLoopFunction* loop = nullptr)
    {
        CullResults results;
        results.valid = true;
        CameraRendering::Render(*camera, results, *context, nullptr, flags, loop);
    }
    std::vector<std::string> ClearLines() const
    {
        std::vector<std::string> lines;
        // Searching backwards from position 0 can match at the start of the line alone, so this is
        // a prefix test; a line that has "Clear(" further in is not taken.
        for (const std::string& line : device.GetLog())
            if (line.rfind("Clear(", 0) == 0)
                lines.push_back(line);
        return lines;
    }

    ShaderGlobalState* context = nullptr;
    QualitySettings* quality = nullptr;
    RenderSettings* renderSettings = nullptr;
    Camera* camera = nullptr;
    // Has to live as long as the fixture: the frame reaches the tracing overrides through this
    // object.
    TracingPasses passes;
    std::vector<RenderingCommandBuffer*> m_Buffers;
};

TEST_F(CameraRenderingTest, ARenderRunsItsPassesAndEventsInOrder)
{
    TraceAllEvents();
    RenderCamera();
    // Events 14 and 15 are absent because clear flags 2 draw no skybox, and 0 to 3 because no
    // depth or depth-normals texture is asked for. The whole list is compared, so an extra entry
    // fails as well.
    const std::vector<std::string> expected = {"event 10", "forward opaque", "event 11", "motion vectors",
                                               "event 12", "event 13",       "event 16", "forward transparent",
                                               "event 17", "event 18",       "event 19", "event 20"};
    EXPECT_EQ(s_Trace, expected);
    EXPECT_FALSE(camera->IsRendering());
    // The render context belongs to one render. It must be gone from the camera's loop afterwards,
    // as must the mark that the camera is rendering.
    EXPECT_EQ(camera->GetRenderLoop().GetContext(), nullptr);
}

TEST_F(CameraRenderingTest, DepthTextureAndSkyboxEventsComeWhenAsked)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.hasRenderToTexture = true;
    caps.supportsRenderTextureFormat[1] = true;
    TraceAllEvents();
    camera->SetDepthTextureMode(1 | 4);
    RenderCamera();
    // Asserted because the next check builds a range of three entries from the start of the trace.
    ASSERT_GE(s_Trace.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(s_Trace.begin(), s_Trace.begin() + 3),
              (std::vector<std::string>{"event 0", "camera depth", "event 1"}));
    EXPECT_NE(std::find(s_Trace.begin(), s_Trace.end(), "motion vectors"), s_Trace.end());
    // The depth texture goes back to the pool when the camera has rendered.
    EXPECT_EQ(camera->GetDepthTextureTemp(), nullptr);

    // Clear flags 1 with a skybox material draw the skybox between the
    // opaque objects and the opaque image effects.
    Material* sky = Own(Material::CreateMaterial(ShaderWithPasses("Sky", 1), 0));
    renderSettings->SetSkyboxMaterial(sky);
    camera->SetDepthTextureMode(0);
    camera->SetClearFlags(1);
    s_Trace.clear();
    LogCapture log;
    RenderCamera();
    // Gives the index of the first match, or the size of the trace when there is none, a number
    // larger than any real index. It needs no capture because the trace has static storage.
    const auto at = [](const char* entry)
    { return std::find(s_Trace.begin(), s_Trace.end(), entry) - s_Trace.begin(); };
    EXPECT_LT(at("event 11"), at("event 14"));
    // Nothing may run between the skybox's two events, so their positions differ by exactly 1.
    EXPECT_EQ(at("event 14") + 1, at("event 15"));
    EXPECT_LT(at("event 15"), at("event 12"));
    EXPECT_EQ(std::find(s_Trace.begin(), s_Trace.end(), "event 0"), s_Trace.end());

    // Depth-normals are asked for and made on the forward path, but deferred
    // shading makes its own: only the depth texture is rendered there.
    settings->GetBuiltinShaderSettings(kBuiltinShaderDepthNormals).m_Shader = ShaderWithPasses("DepthNormals", 1);
    camera->SetClearFlags(2);
    // Mode 2 asks for depth-normals on a camera that is still on the forward path, so the texture
    // is rendered between events 2 and 3.
    camera->SetDepthTextureMode(2);
    s_Trace.clear();
    RenderCamera();
    EXPECT_LT(at("event 2"), at("camera depth normals"));
    EXPECT_LT(at("camera depth normals"), at("event 3"));
    caps.hasDeferredShading = true;
    // Path 3 takes effect because the capability was switched on just before; without it the
    // camera would fall back to forward and render depth-normals again.
    camera->SetRenderingPath(3);
    s_Trace.clear();
    RenderCamera();
    EXPECT_LT(at("event 0"), at("camera depth"));
    // A position equal to the trace's size means that the entry does not occur at all.
    EXPECT_EQ(at("camera depth normals"), static_cast<std::ptrdiff_t>(s_Trace.size()));
}

// The deferred paths run inside the frame whatever passes a test watches:
// their G-buffer and final-pass events come between the opaque and the
// transparent objects.
TEST_F(CameraRenderingTest, TheDeferredShadingPathRunsItsEventsInsideTheFrame)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.hasRenderToTexture = true;
    caps.hasDeferredShading = true;
    // With every format reported as supported, the path cannot be turned down for lack of a
    // G-buffer format.
    for (bool& supported : caps.supportsRenderTextureFormat)
        supported = true;
    // The deferred path takes its shader from the built-in shader settings, so the test has to
    // supply one with two passes.
    settings->GetBuiltinShaderSettings(kBuiltinShaderDeferred).m_Shader = ShaderWithPasses("Deferred", 2);
    camera->SetRenderingPath(3);
    TraceAllEvents();
    LogCapture log;
    RenderCamera();
    const auto at = [](const char* entry)
    { return std::find(s_Trace.begin(), s_Trace.end(), entry) - s_Trace.begin(); };
    const std::ptrdiff_t end = static_cast<std::ptrdiff_t>(s_Trace.size());
    EXPECT_LT(at("event 4"), at("event 5"));
    // Proves that event 5 was found. Together with the comparison before it, this also proves
    // event 4, whose position is smaller still.
    EXPECT_LT(at("event 5"), end);
    EXPECT_LT(at("event 5"), at("forward transparent"));
    // Looks through the log for a text saying that something is not available, so a path that ran
    // its events but gave up on a step would be noticed.
    for (const std::string& message : log.Messages())
        EXPECT_EQ(message.find("not available"), std::string::npos) << message;
}

// Renders the camera again from inside its own render loop.
class ReenteringLoop final : public CameraRenderLoopFunction
{
public:
    explicit ReenteringLoop(CameraRenderingTest* test) : m_Test(test) {}
    void Run(Camera& camera, int path, CullResults* results) override;
    // Borrowed; the test is on the stack for longer than the loop.
    CameraRenderingTest* m_Test;
    // Counts entries into Run. It stays at 1 when the nested render is turned away before it
    // reaches the loop.
    int runs = 0;
};

// The nested render gets a valid cull result, so the one reason left to refuse it is that the
// camera is already rendering. It passes this same loop on, which would raise the run count if the
// render went through. The default loop then completes the outer render as usual.
void ReenteringLoop::Run(Camera& camera, int path, CullResults* results)
{
    ++runs;
    CullResults again;
    again.valid = true;
    CameraRendering::Render(camera, again, *GetShaderGlobalState(), nullptr, 0, this);
    GetDefaultCameraRenderLoopFunction().Run(camera, path, results);
}

TEST_F(CameraRenderingTest, RenderingACameraThatIsRenderingWarnsAndDrawsNothing)
{
    ReenteringLoop loop(this);
    LogCapture log;
    RenderCamera(kRenderFlagBindTarget, &loop);
    EXPECT_EQ(loop.runs, 1);
    // Exactly one warning is expected: the outer render is legitimate and must not add another.
    EXPECT_EQ(log.Count("Attempting to render from a camera that is currently rendering. Create a copy of the camera "
                        "(Camera.CopyFrom) if you wish to do this."),
              1u);
    // The refused nested call must not end the outer render's state early or leave it set for
    // good.
    EXPECT_FALSE(camera->IsRendering());
    // An invalid camera or cull result renders nothing at all.
    s_Trace.clear();
    // A default-constructed cull result is not valid, which is the first of the two conditions
    // tested here.
    CullResults invalid;
    CameraRendering::Render(*camera, invalid, *context, nullptr, 0);
    // A near plane of 0 makes the perspective camera invalid, while RenderCamera supplies a valid
    // cull result. The trace was emptied before both attempts, so one check covers them.
    camera->SetNear(0.0f);
    RenderCamera();
    EXPECT_TRUE(s_Trace.empty());
}

TEST_F(CameraRenderingTest, ClearFollowsTheClearFlags)
{
    Material* sky = Own(Material::CreateMaterial(ShaderWithPasses("Sky", 1), 0));
    camera->SetBackgroundColor(ColorRGBA(0.5f, 0.25f, 1.0f, 0.75f));
    struct Case
    {
        uint32_t flags;
        bool skybox;
        int colorSpace;
        bool colorOnly;
        // Null means that no device call at all is expected, not even the scissor.
        const char* expected;
    };
    // The first number of a Clear line is a mask in which 1 is colour: a colour-only clear gives 1
    // and a full one 7. It is 6 when colour is left alone, either because a skybox will cover it
    // (flags 1 with a material) or because flags 3 keep it. Flags 1 without a material clear like
    // flags 2. In colour space 1 the background is made linear, so 0.5 becomes 0.214041 and 0.25
    // becomes 0.0508761, while alpha stays 0.75.
    const Case cases[] = {
        {1, true, 0, false, "Clear(6, {0, 0, 0, 0}, 1, 0)"},
        {1, false, 0, false, "Clear(7, {0.5, 0.25, 1, 0.75}, 1, 0)"},
        {2, true, 0, false, "Clear(7, {0.5, 0.25, 1, 0.75}, 1, 0)"},
        {2, false, 1, false, "Clear(7, {0.214041, 0.0508761, 1, 0.75}, 1, 0)"},
        {2, false, 0, true, "Clear(1, {0.5, 0.25, 1, 0.75}, 1, 0)"},
        {3, false, 0, false, "Clear(6, {0.5, 0.25, 1, 0.75}, 1, 0)"},
        {4, false, 0, false, nullptr},
    };
    // Static so that the query lambda can read it without a capture; each case changes the value
    // and the query stays installed.
    static int s_ColorSpace = 0;
    ScopedActiveColorSpaceQuery colorSpace([] { return s_ColorSpace; });
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " skybox " << c.skybox << " space " << c.colorSpace);
        renderSettings->SetSkyboxMaterial(c.skybox ? sky : nullptr);
        s_ColorSpace = c.colorSpace;
        camera->SetClearFlags(c.flags);
        // Emptied after the camera has been set up, so that the log holds the calls of this one
        // clear.
        device.ClearLog();
        camera->Clear(c.colorOnly);
        const std::vector<std::string> lines = ClearLines();
        if (c.expected == nullptr)
            EXPECT_TRUE(device.GetLog().empty());
        else
        {
            EXPECT_EQ(lines, std::vector<std::string>{c.expected});
            // The clear is limited to the camera's rect.
            ASSERT_GE(device.GetLog().size(), 3u);
            // The scissor has to be the first call and its removal the last. A scissor left on
            // would go on limiting whatever is drawn next.
            EXPECT_EQ(device.GetLog().front(), "SetScissorRect({0, 0, 800, 600})");
            EXPECT_EQ(device.GetLog().back(), "DisableScissor()");
        }
    }
}

TEST_F(CameraRenderingTest, TheRenderingPathFallsBackToForwardWhereDeferredCannotRun)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    struct Case
    {
        // A stored path of -1 defers to the graphics tier's setting; any other value is the
        // camera's own choice.
        int stored;
        // Matters only with a stored -1. In the second case the tier says 3 but the stored 1 wins.
        int tier;
        bool deferredLighting;
        bool deferredShading;
        bool orthographic;
        bool oblique;
        int expected;
    };
    // Path 3 needs deferred shading and a perspective camera with an ordinary projection, and path
    // 2 needs deferred lighting; otherwise the result is 1. Deferred shading does not help path 2,
    // as the last case shows. Path 0 is returned unchanged, whether it is stored or comes from the
    // tier.
    const Case cases[] = {
        {0, 1, false, false, false, false, 0},  {1, 3, true, true, false, false, 1},
        {-1, 0, false, false, false, false, 0}, {-1, 3, false, true, false, false, 3},
        {3, 1, false, false, false, false, 1},  {3, 1, false, true, true, false, 1},
        {3, 1, false, true, false, true, 1},    {2, 1, true, false, false, false, 2},
        {2, 1, false, true, false, false, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "stored " << c.stored << " tier " << c.tier);
        camera->SetRenderingPath(c.stored);
        settings->GetTierSettings(caps.activeTier).renderingPath = c.tier;
        caps.hasDeferredLighting = c.deferredLighting;
        caps.hasDeferredShading = c.deferredShading;
        camera->SetOrthographic(c.orthographic);
        // Removes the skewed projection a previous case may have set, which would otherwise force
        // forward in the cases after it.
        camera->ResetProjectionMatrix();
        if (c.oblique)
        {
            Matrix4x4f projection = camera->GetProjectionMatrix();
            // Element 2 is the x entry of the third row in the column-major matrix and is 0 in an
            // ordinary projection. A nonzero value tilts the near plane, which makes the
            // projection oblique.
            projection[2] = 0.25f;
            camera->SetProjectionMatrix(projection);
        }
        EXPECT_EQ(camera->GetRenderingPath(), c.expected);
    }
}

TEST_F(CameraRenderingTest, BufferWarningsNameWhatTheCameraCannotHave)
{
    const std::string msaaOff = "MSAA is requested by the camera but not enabled in quality settings. This camera "
                                "will render without MSAA buffers. If you want MSAA enable it in the quality settings.";
    const std::string deferred = "Deferred and MultisampleAntiAliasing is not supported. This camera will render "
                                 "without MSAA buffers. Disable Deferred if you want to use MSAA.";
    const std::string hdr =
        "HDR RenderTexture format is not supported on this platform. This camera will render without HDR buffers.";
    GetGraphicsCaps().hasDeferredShading = true;
    struct Case
    {
        int antiAliasing;
        bool allowMSAA;
        int path;
        bool hdrRenderable;
        std::vector<std::string> expected;
    };
    // Asked from the device, so the case switches exactly the format the camera would use for HDR.
    const int hdrFormat = device.GetDefaultFloatRenderTextureFormat();
    // The deferred warning appears only when quality settings have MSAA on: with 0 samples the
    // camera is told that MSAA is off, even on path 3. A camera that does not allow MSAA gets
    // neither message. When two apply, the MSAA warning comes before the HDR one.
    const Case cases[] = {
        {0, true, 1, true, {msaaOff}},       {0, false, 3, true, {}},
        {4, true, 3, true, {deferred}},      {4, true, 1, false, {hdr}},
        {0, true, 3, false, {msaaOff, hdr}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "aa " << c.antiAliasing << " path " << c.path);
        quality->SetAntiAliasing(c.antiAliasing);
        camera->SetAllowMSAA(c.allowMSAA);
        camera->SetRenderingPath(c.path);
        GetGraphicsCaps().supportsRenderTextureFormat[hdrFormat] = c.hdrRenderable;
        std::vector<std::string> got;
        for (const String& warning : camera->GetCameraBufferWarnings())
            got.push_back(warning.CStr());
        // The order of the warnings is part of the check, since the lists are compared element by
        // element.
        EXPECT_EQ(got, c.expected);
    }
}

// Writes source, destination and destination format without drawing anything. A null texture means
// the screen, whose format is written as -1.
void RecordingEffect(Object*, RenderTexture* source, RenderTexture* destination)
{
    s_Trace.push_back(std::string(source != nullptr ? source->GetName() : "screen") + " -> " +
                      (destination != nullptr ? destination->GetName() : "screen") + " format " +
                      std::to_string(destination != nullptr ? destination->GetColorFormat() : -1));
}

// Does the same work as RecordingEffect. What counts is its different address, because an entry is
// identified by component and callback together.
void OtherEffect(Object* component, RenderTexture* source, RenderTexture* destination)
{
    RecordingEffect(component, source, destination);
}

TEST_F(CameraRenderingTest, ImageEffectsKeepOneEntryPerScriptInComponentOrder)
{
    GameObject& go = *camera->GetGameObject();
    // A second component on the same object, added later, which gives the test a known component
    // order.
    Camera* second = Add<Camera>(go);
    CameraRenderLoop& loop = camera->GetRenderLoop();
    ImageEffectEntry late{second, &RecordingEffect, false, false};
    ImageEffectEntry early{camera, &RecordingEffect, false, false};
    // The later component goes in first and again at the end. The list must still put the earlier
    // component in front and hold the repeated entry once.
    loop.AddImageEffect(late);
    loop.AddImageEffect(early);
    loop.AddImageEffect(late);
    ASSERT_EQ(loop.GetFinalImageEffects().Size(), 2u);
    EXPECT_EQ(loop.GetFinalImageEffects()[0].component, camera);
    EXPECT_EQ(loop.GetFinalImageEffects()[1].component, second);
    EXPECT_TRUE(loop.GetOpaqueImageEffects().Empty());
    // The same component with another callback is another entry.
    loop.AddImageEffect({camera, &OtherEffect, false, false});
    EXPECT_EQ(loop.GetFinalImageEffects().Size(), 3u);
    // Removes the one entry that matches both component and callback, so the same camera's entry
    // with OtherEffect stays.
    loop.RemoveImageEffect(early);
    // Removes by component whatever the callback is, which leaves a single entry out of three.
    loop.RemoveImageEffectsOf(second);
    ASSERT_EQ(loop.GetFinalImageEffects().Size(), 1u);
    EXPECT_EQ(loop.GetFinalImageEffects()[0].callback, &OtherEffect);
    EXPECT_TRUE(camera->HasImageEffects());
}

TEST_F(CameraRenderingTest, AChainPassesEachResultOnAndDropsHDRAfterTheLDRTransform)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.hasRenderToTexture = true;
    // The chain may use the floating-point format for its temporaries only if it is reported as
    // renderable.
    caps.supportsRenderTextureFormat[device.GetDefaultFloatRenderTextureFormat()] = true;
    caps.supportsRenderTextureFormat[2] = true;
    RenderTexture* source = Own(Object::Produce<RenderTexture>());
    source->SetWidth(64);
    source->SetHeight(32);
    source->SetColorFormat(2);
    source->SetName("Source");
    source->OnCreatedOrLoaded(kAwakeModeDefault);
    DynamicArray<ImageEffectEntry> chain(kMemTempAlloc);
    chain.PushBack({nullptr, &RecordingEffect, false, false});
    // The third field marks the effect that turns HDR into LDR; its output and any later temporary
    // use the plain format.
    chain.PushBack({nullptr, &RecordingEffect, true, false});
    chain.PushBack({nullptr, &RecordingEffect, false, false});
    // The count of textures taken from the pool before the chain runs; both runs must return to
    // it.
    const size_t takenBefore = GetTemporaryRenderTexturePool()->GetTakenCount();
    RunImageEffectChain(*context, source, nullptr, chain);
    const std::string hdr = std::to_string(device.GetDefaultFloatRenderTextureFormat());
    const std::string ldr = std::to_string(device.GetDefaultRenderTextureFormat());
    // The first effect writes a floating-point temporary, although the source has format 2. The
    // second, being the transform, writes the default format. The last goes straight to the null
    // destination, so three effects need two temporaries.
    EXPECT_EQ(s_Trace, (std::vector<std::string>{"Source -> ImageEffects Temp format " + hdr,
                                                 "ImageEffects Temp -> ImageEffects Temp format " + ldr,
                                                 "ImageEffects Temp -> screen format -1"}));
    // Every temporary went back; the chain's input stays with its owner.
    EXPECT_EQ(GetTemporaryRenderTexturePool()->GetTakenCount(), takenBefore);

    // One effect reading and writing the same texture reads from a copy.
    s_Trace.clear();
    chain.Clear();
    chain.PushBack({nullptr, &RecordingEffect, false, true});
    // Source and destination are the same texture here. Reading from it while writing to it is
    // undefined on a GPU, so the effect must be given a temporary as its source.
    RunImageEffectChain(*context, source, source, chain);
    ASSERT_EQ(s_Trace.size(), 1u);
    EXPECT_EQ(s_Trace[0], "ImageEffects Temp -> Source format 2");
    EXPECT_EQ(GetTemporaryRenderTexturePool()->GetTakenCount(), takenBefore);

    // Without render textures nothing runs.
    s_Trace.clear();
    // The chain still holds one effect, so an empty trace shows that the capability stopped it and
    // not an empty list.
    caps.hasRenderToTexture = false;
    caps.supportsRenderTextureFormat[0] = false;
    RunImageEffectChain(*context, source, nullptr, chain);
    EXPECT_TRUE(s_Trace.empty());
}

// A scripted pipeline that takes every display it is offered.
class TakingPipeline final : public CameraFrameSteps
{
public:
    // Claims the display without drawing, so whatever turns up in the trace would come from the
    // built-in path.
    bool RenderScripted(Camera* const*, int) override { return true; }
};

TEST_F(CameraRenderingTest, ADisplayWithoutCamerasIsCleared)
{
    PlayerFrameRenderingInterface& frame = PlayerFrameRenderingSeam().Get();
    // The camera renders display 0; display 1 has none.
    GetCameraRegistry()->AddCamera(camera->GetListEntry());
    TraceAllEvents();
    // Goes through the interface the player loop uses, where true means that the display was drawn
    // by something.
    EXPECT_TRUE(frame.RenderDisplayCameras(0));
    // Event 20 closes a camera's frame, so finding it shows that the camera rendered to the end.
    EXPECT_NE(std::find(s_Trace.begin(), s_Trace.end(), "event 20"), s_Trace.end());
    // No camera targets this display, and false reports that to the caller.
    EXPECT_FALSE(frame.RenderDisplayCameras(1));
    // A scripted pipeline that takes a display draws it, cameras or not.
    {
        TakingPipeline pipeline;
        s_Trace.clear();
        // True here comes from the pipeline, and the empty trace confirms that the camera on
        // display 0 was not rendered in passing.
        EXPECT_TRUE(RenderDisplayCameras(1, pipeline));
        EXPECT_TRUE(s_Trace.empty());
    }
    // The registry outlives the test, so the camera has to leave it before the fixture takes it
    // down.
    GetCameraRegistry()->RemoveCamera(camera->GetInstanceID());
}
} // namespace

namespace
{
// Writes the fog setting as it is during the pass. A check after the call could not show this,
// because the fog is back on by then.
void FogTracingForward(RenderPassContext&, const DynamicArray<VisibleObjectEntry>& objects, CullResults&, bool opaque,
                       bool disableBatching, bool, uint32_t flags)
{
    s_Trace.push_back(std::string("forward ") + (opaque ? "opaque" : "transparent") + " " +
                      std::to_string(objects.Size()) + (disableBatching ? " unbatched" : "") + " flags " +
                      std::to_string(flags) + " fog " + (GetRenderSettings()->m_Fog ? "on" : "off"));
}

TEST_F(CameraRenderingTest, ObjectsReachTheDepthTexturesOnlyWhenTheCameraAsks)
{
    passes.traceDepthObjects = true;
    // Replaces the fixture's forward function for this test; the passes object belongs to the
    // fixture instance, so the change ends with the test.
    passes.m_Forward = &FogTracingForward;
    GetGraphicsCaps().hasRenderToTexture = true;
    CullResults results;
    results.valid = true;
    CameraFrameShared& shared = PrepareSharedRenderData(results);
    RenderPassContext* passContext = CreateRenderLoopContext(*camera, shared, camera->GetRenderLoop());
    ASSERT_NE(passContext, nullptr);
    // One reference belongs to the cull results and one to the context just created.
    EXPECT_EQ(shared.refCount.load(), 2);
    RenderTexture* depthTarget = Own(Object::Produce<RenderTexture>());
    depthTarget->SetWidth(16);
    depthTarget->SetHeight(16);
    depthTarget->OnCreatedOrLoaded(kAwakeModeDefault);
    DynamicArray<VisibleObjectEntry> objects(kMemTempAlloc);
    // A default entry is enough, since the passes only report how many objects they were given.
    objects.PushBack(VisibleObjectEntry());
    DynamicArray<VisibleObjectEntry> none(kMemTempAlloc);
    struct Case
    {
        int mode;
        bool skipDepth;
        const DynamicArray<VisibleObjectEntry>* list;
        RenderTexture* target;
        bool drawn;
    };
    // The first case meets all conditions and each of the others breaks one: depth not asked for
    // by the camera, depth skipped by the caller, nothing to draw, no target.
    const Case cases[] = {{1, false, &objects, depthTarget, true},
                          {0, false, &objects, depthTarget, false},
                          {1, true, &objects, depthTarget, false},
                          {1, false, &none, depthTarget, false},
                          {1, false, &objects, nullptr, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " skip " << c.skipDepth);
        s_Trace.clear();
        camera->SetDepthTextureMode(c.mode);
        RenderObjectsIntoCameraDepthTextures(*passContext, c.target, nullptr, *c.list, true, c.skipDepth, false,
                                             *context);
        EXPECT_EQ(s_Trace,
                  c.drawn ? std::vector<std::string>{"depth objects 1 own shaders"} : std::vector<std::string>{});
    }

    // Forward-only objects of the deferred shading path draw without fog,
    // unbatched, and go into the depth texture after forward-only drawing
    // (which skips depth); the legacy pre-pass keeps the fog.
    camera->SetDepthTextureMode(1);
    renderSettings->m_Fog = true;
    for (int path : {3, 2})
    {
        s_Trace.clear();
        RenderForwardOnlyObjects(*passContext, objects, path, results, true, depthTarget, nullptr);
        // The full trace is this one line, so the depth pass must stay out of it even though the
        // camera asks for depth and a target is given.
        EXPECT_EQ(s_Trace, std::vector<std::string>{std::string("forward opaque 1 unbatched flags 128 fog ") +
                                                    (path == 3 ? "off" : "on")});
        // Turning fog off is temporary: the scene's setting must be on again once the call
        // returns, on either path.
        EXPECT_TRUE(renderSettings->m_Fog);
    }
    s_Trace.clear();
    // An empty list draws nothing, so the forward function isn't called at all.
    RenderForwardOnlyObjects(*passContext, none, 3, results, true, depthTarget, nullptr);
    EXPECT_TRUE(s_Trace.empty());
    ReleaseRenderLoopContext(camera->GetRenderLoop());
    EXPECT_EQ(camera->GetRenderLoop().GetContext(), nullptr);
    // Releasing the context gives back its reference and leaves the one held by the cull results.
    EXPECT_EQ(shared.refCount.load(), 1);
}

TEST_F(CameraRenderingTest, TransparentSortingFollowsTheCameraOrTheSettings)
{
    CullResults results;
    results.valid = true;
    RenderPassContext* passContext =
        CreateRenderLoopContext(*camera, PrepareSharedRenderData(results), camera->GetRenderLoop());
    ASSERT_NE(passContext, nullptr);
    // Implicit: the graphics settings' mode; 0 becomes 1 for perspective, 2 for orthographic.
    settings->SetTransparencySortMode(0);
    // The first argument ends up in skipQueueCallbacks and the second in replacementShaderActive.
    // The calls below vary them separately, so a swap of the two would be caught.
    passContext->SetupCameraData(true, false);
    EXPECT_EQ(passContext->transparencySortMode, 1);
    EXPECT_TRUE(passContext->skipQueueCallbacks);
    camera->SetOrthographic(true);
    // SetupCameraData is called again after each change because the context keeps the values it
    // read at that time and doesn't follow the camera or the settings.
    passContext->SetupCameraData(false, true);
    EXPECT_EQ(passContext->transparencySortMode, 2);
    EXPECT_TRUE(passContext->replacementShaderActive);
    // A nonzero mode in the settings is taken as it stands, even for this camera, which is still
    // orthographic. The axis comes from the settings along with it.
    settings->SetTransparencySortMode(3);
    settings->SetTransparencySortAxis(Vector3f(0, 1, 0));
    passContext->SetupCameraData(false, false);
    EXPECT_EQ(passContext->transparencySortMode, 3);
    EXPECT_EQ(passContext->sortAxis.y, 1.0f);
    // An explicit camera mode wins over the settings.
    camera->SetTransparencySortMode(1);
    // The settings still say 3, so a result of 1 can come from the camera alone.
    passContext->SetupCameraData(false, false);
    EXPECT_EQ(passContext->transparencySortMode, 1);
    EXPECT_EQ(passContext->stackKind, kCameraStackDirect);
    ReleaseRenderLoopContext(camera->GetRenderLoop());
}
} // namespace

namespace
{
TEST_F(CameraRenderingTest, SharedFrameDataHoldsItsOwnLightReferencesUntilTheLastHolderGoes)
{
    // Starts with one reference, held by the test until its last line, which keeps the count
    // readable throughout.
    SharedLightData* light = new SharedLightData(kMemRenderer, 0);
    RenderPassContext* passContext = nullptr;
    {
        CullResults results;
        results.valid = true;
        ActiveLight& active = results.activeLights.Append();
        active.lightData = light;
        light->AddRef(); // the cull's own reference
        results.activeLights.hasMainLight = true;
        results.activeLights.numDirLights = 1;
        CameraFrameShared& shared = PrepareSharedRenderData(results);
        // Asking again returns the same object, so the light is not referenced a second time.
        EXPECT_EQ(&PrepareSharedRenderData(results), &shared);
        ASSERT_EQ(shared.lights.Size(), 1u);
        EXPECT_EQ(shared.lights[0].lightData, light);
        // Three holders: the test, the cull results and the shared frame data.
        EXPECT_EQ(light->GetRefCount(), 3);
        EXPECT_TRUE(shared.lighting.hasMainLight);
        EXPECT_EQ(shared.lighting.mainLightIndex, 0);
        // Points at the frame data's own list and not the cull's, which is destroyed at the end of
        // this block.
        EXPECT_EQ(shared.lighting.lights, &shared.lights);
        EXPECT_TRUE(shared.lightLists.complete);
        passContext = CreateRenderLoopContext(*camera, shared, camera->GetRenderLoop());
        ASSERT_NE(passContext, nullptr);
        passContext->AddRef(); // a draw job still holding the context
    }
    // The cull results are gone; the context keeps the frame data alive.
    ReleaseRenderLoopContext(camera->GetRenderLoop());
    // Reached through the context's extra reference, after both the cull results and the camera's
    // loop have let go.
    EXPECT_EQ(passContext->shared->lights[0].lightData, light);
    // The cull results' reference is gone, leaving the test's and that of the shared data: 3
    // becomes 2.
    EXPECT_EQ(light->GetRefCount(), 2);
    // The last reference to the context, and with it the last hold on the frame data, which gives
    // up its light. passContext must not be used after this line.
    passContext->Release();
    EXPECT_EQ(light->GetRefCount(), 1);
    light->Release();
}
} // namespace
