/*
 * Checks blits mostly by the text log that a recording device keeps of its calls. The fixture adds
 * shader state and a script mapper to the camera fixture; a test then clears the log, runs a blit
 * and picks out log lines by their prefix. The copy shader is installed on request, so tests that
 * leave it out show which paths work without it. The stereo test swaps in a device that records
 * texture scales instead, and puts the fixture's device back at its end.
 */
#include <string>
#include <vector>

#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Objects/Tests/FakeScriptingLookup.h"
#include "Runtime/Rendering/Camera/GraphicsBlit.h"
#include "Runtime/Rendering/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexture.h"
#include "Runtime/Rendering/Shaders/ScriptMapper.h"

namespace
{
void RegisterBlitClasses(TypeRegistry& registry)
{
    RegisterMissingTestClasses(
        registry, {{"RenderTexture", &RenderTexture::RegisterClass}, {"ScriptMapper", &ScriptMapper::RegisterClass}});
}
const TypeSystemTestRegistration s_BlitRegistration(&RegisterBlitClasses);

class GraphicsBlitTest : public CameraTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, since Own and the device used here
        // belong to it.
        CameraTest::SetUp();
        context = CreateShaderGlobalState(false);
        mapper = Own(Object::Produce<ScriptMapper>());
        mapper->Reset();
        GlobalManagerSlots::SetManager(kScriptMapperSlot, mapper);
    }
    void TearDown() override
    {
        // Nothing passes the builtin copy material to Own, so it is destroyed by hand, while the
        // mapper it was found through is still in its slot.
        if (Material* m = GetBuiltinCopyMaterialIfMade())
            DestroyObjectInstance(m);
        GlobalManagerSlots::ClearManager(mapper);
        DestroyShaderGlobalState();
        CameraTest::TearDown();
    }
    // The flag records that the shader was installed, not that a blit has used it. Without the
    // flag, teardown would ask for the copy material even in tests that have no shader to make it
    // from.
    Material* GetBuiltinCopyMaterialIfMade() { return m_CopyMade ? GetBuiltinCopyMaterial(false) : nullptr; }
    // A blit without a material of its own needs this shader. Tests that pass a material, or grab
    // the screen, can do without it.
    void InstallCopyShader()
    {
        mapper->AddShader(*ShaderWithPasses("Hidden/BlitCopy", 1));
        m_CopyMade = true;
    }
    RenderTexture* NewTexture(int width, int height)
    {
        RenderTexture* texture = Own(Object::Produce<RenderTexture>());
        texture->SetWidth(width);
        texture->SetHeight(height);
        texture->OnCreatedOrLoaded(kAwakeModeDefault);
        return texture;
    }
    // Returns the log lines that start with the prefix, in call order, so an index into the result
    // is the order of the calls. Searching backwards from position 0 can match only at the start
    // of the line. A prefix may end in a bracket to tell "ImmediateTexCoord(" from
    // "ImmediateTexCoordAll(".
    std::vector<std::string> Lines(const char* prefix) const
    {
        std::vector<std::string> lines;
        for (const std::string& line : device.GetLog())
            if (line.rfind(prefix, 0) == 0)
                lines.push_back(line);
        return lines;
    }

    ShaderGlobalState* context = nullptr;
    ScriptMapper* mapper = nullptr;
    bool m_CopyMade = false;
};

TEST_F(GraphicsBlitTest, PassNumbersOutsideTheShaderAreRefused)
{
    // Four passes make 0 to 3 the valid numbers, so 4 is the first one past the end.
    Material* material = Own(Material::CreateMaterial(ShaderWithPasses("M", 4), 0));
    RenderTexture* source = NewTexture(16, 16);
    RenderTexture* destination = NewTexture(16, 16);
    LogCapture log;
    device.ClearLog();
    EXPECT_FALSE(Graphics::BlitMaterial(*context, source, destination, material, 4, kBlitBindTarget, -1,
                                        Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f)));
    EXPECT_EQ(log.Count("Invalid pass number (4) for Graphics.Blit (Material \"M\" with 4 passes)"), 1u);
    // The refusal has to come before the blit touches the device: no quad is begun and no
    // projection is set.
    EXPECT_TRUE(Lines("ImmediateBegin").empty());
    EXPECT_TRUE(Lines("SetProjectionMatrix").empty());

    // Pass -1 stands for all passes and draws one quad for each, four here. The log is cleared
    // afterwards so that the next count belongs to pass 2 alone.
    EXPECT_TRUE(Graphics::BlitMaterial(*context, source, destination, material, -1, kBlitBindTarget, -1,
                                       Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f)));
    EXPECT_EQ(Lines("ImmediateBegin").size(), 4u);
    device.ClearLog();
    EXPECT_TRUE(Graphics::BlitMaterial(*context, source, destination, material, 2, kBlitBindTarget, -1,
                                       Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f)));
    EXPECT_EQ(Lines("ImmediateBegin").size(), 1u);
    EXPECT_EQ(RenderTexture::GetActive(0), destination);
}

TEST_F(GraphicsBlitTest, ABlitDrawsOneQuadAndPutsTheMatricesBack)
{
    InstallCopyShader();
    // A perspective matrix can't be mistaken for the one a blit draws its flat quad with, so
    // finding it again at the end proves that it was put back.
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 1.5f, 0.5f, 100.0f);
    device.SetProjectionMatrix(&projection);
    RenderTexture* source = NewTexture(8, 8);
    RenderTexture* destination = NewTexture(4, 4);
    device.ClearLog();
    EXPECT_TRUE(Graphics::Blit(*context, source, destination));
    const std::vector<std::string> coords = Lines("ImmediateTexCoordAll");
    ASSERT_EQ(coords.size(), 4u);
    // The corners run (0, 0), (0, 1), (1, 1) and on round the quad. Entry 0 and entry 2 are
    // therefore opposite corners, and vertex 1 sits at the top left.
    EXPECT_EQ(coords[0], "ImmediateTexCoordAll(0, 0, 0)");
    EXPECT_EQ(coords[2], "ImmediateTexCoordAll(1, 1, 0)");
    EXPECT_EQ(Lines("ImmediateVertex")[1], "ImmediateVertex(0, 1, 0.1)");
    EXPECT_TRUE(CompareApproximately(*device.GetSourceProjectionMatrix(), projection, 1e-6f));
    EXPECT_EQ(RenderTexture::GetActive(0), destination);
}

TEST_F(GraphicsBlitTest, AnUpsideDownSourceIsSampledFromTheTop)
{
    InstallCopyShader();
    RenderTexture* source = NewTexture(8, 8);
    // The convention is switched before the texel size is corrected, because the correction is
    // expected to turn the height negative under it. The ASSERT below confirms that precondition,
    // so the coordinates are judged only for a source that really is upside down.
    GetGraphicsCaps().usesOpenGLConventions = false;
    source->CorrectVerticalTexelSize(true);
    ASSERT_LT(source->GetTexelSize().y, 0.0f);
    RenderTexture* destination = NewTexture(8, 8);
    device.ClearLog();
    ASSERT_TRUE(Graphics::Blit(*context, source, destination));
    const std::vector<std::string> coords = Lines("ImmediateTexCoordAll");
    ASSERT_EQ(coords.size(), 4u);
    // An upright source has v = 0 at the first corner and v = 1 at the second. Here the two are
    // exchanged while u stays as it was.
    EXPECT_EQ(coords[0], "ImmediateTexCoordAll(0, 1, 0)");
    EXPECT_EQ(coords[1], "ImmediateTexCoordAll(0, 0, 0)");
}

TEST_F(GraphicsBlitTest, WithoutASourceTheCurrentCamerasPixelsAreGrabbed)
{
    // With neither a source nor a current camera, the grabbed rectangle takes the destination's
    // size, 64 x 32. No copy shader is installed, as the grab does not draw with one.
    RenderTexture* destination = NewTexture(64, 32);
    device.ClearLog();
    EXPECT_TRUE(Graphics::Blit(*context, nullptr, destination));
    std::vector<std::string> grabs = Lines("GrabIntoRenderTexture");
    ASSERT_EQ(grabs.size(), 1u);
    EXPECT_NE(grabs[0].find(", 0, 0, 64, 32)"), std::string::npos) << grabs[0];

    Camera* camera = MakeCamera();
    // Now the camera's viewport decides and not the destination: 0.05 of a screen 800 wide and 600
    // high gives 40 x 30.
    camera->SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 0.05f, 0.05f));
    GetCameraRegistry()->SetCurrentCameraOnly(camera->GetInstanceID());
    device.ClearLog();
    EXPECT_TRUE(Graphics::Blit(*context, nullptr, destination));
    grabs = Lines("GrabIntoRenderTexture");
    ASSERT_EQ(grabs.size(), 1u);
    EXPECT_NE(grabs[0].find(", 0, 0, 40, 30)"), std::string::npos) << grabs[0];
}

TEST_F(GraphicsBlitTest, MissingShadersAndMaterialsAreReported)
{
    RenderTexture* source = NewTexture(8, 8);
    LogCapture log;
    // InstallCopyShader was not called, so the blit has no shader to draw with; it must return
    // false and log once.
    EXPECT_FALSE(Graphics::Blit(*context, source, NewTexture(8, 8)));
    EXPECT_EQ(log.Count("Unable to use Blit. Shader is not yet initialized!"), 1u);

    // The fake lookup collects the argument exceptions that the script bindings raise. The
    // previous lookup is put back before the results are compared, since the fake is a local
    // object.
    FakeLookup lookup;
    ScriptingLookup* previous = SetScriptingLookup(&lookup);
    GraphicsBlitBindings::Internal_BlitMaterial(source, nullptr, nullptr, 0, true);
    const Vector2f taps[1] = {Vector2f(1.0f, 0.0f)};
    Material* material = Own(Material::CreateMaterial(ShaderWithPasses("Taps", 1), 0));
    // Each call lacks one thing: first the material, then the offsets beside a valid material,
    // then the material beside valid offsets. The expected list has the messages in that order.
    GraphicsBlitBindings::Internal_BlitMultiTap(source, nullptr, material, nullptr, 0);
    GraphicsBlitBindings::Internal_BlitMultiTap(source, nullptr, nullptr, taps, 1);
    SetScriptingLookup(previous);
    EXPECT_EQ(lookup.argumentExceptions,
              (std::vector<std::string>{"material is null", "offsets is null", "material is null"}));
}

TEST_F(GraphicsBlitTest, AMultiTapBlitOffsetsEachUnitByItsTap)
{
    Material* material = Own(Material::CreateMaterial(ShaderWithPasses("Taps", 1), 0));
    // Unequal sides give texels of 0.25 by 0.125, so mixing up width and height would show in the
    // coordinates.
    RenderTexture* source = NewTexture(4, 8);
    RenderTexture* destination = NewTexture(4, 8);
    const Vector2f taps[2] = {Vector2f(1.0f, 0.0f), Vector2f(0.0f, 2.0f)};
    device.ClearLog();
    EXPECT_TRUE(Graphics::BlitMultiTap(*context, source, destination, material, 2, taps, -1));
    const std::vector<std::string> coords = Lines("ImmediateTexCoord(");
    // Four corners times two taps make eight calls, with the texture unit as the first number. At
    // the first corner, unit 0 moves by 1 x 0.25 in u and unit 1 by 2 x 0.125 in v, which is 0.25
    // again.
    ASSERT_EQ(coords.size(), 8u);
    EXPECT_EQ(coords[0], "ImmediateTexCoord(0, 0.25, 0, 0)");
    EXPECT_EQ(coords[1], "ImmediateTexCoord(1, 0, 0.25, 0)");
    EXPECT_EQ(RenderTexture::GetActive(0), destination);
}
} // namespace

namespace
{
// Records the "_MainTex_ST" and "_Detail_ST" vectors of every sheet a blit
// applies; enters single-pass stereo as a stereo-capable device does.
class ScaleRecordingDevice : public CameraTestDevice
{
public:
    using CameraTestDevice::CameraTestDevice;
    // The flag follows the mode, so mode 0 clears it. The test relies on this to see that the blit
    // leaves stereo again.
    void SetSinglePassStereo(int32_t mode) override
    {
        CameraTestDevice::SetSinglePassStereo(mode);
        SetSinglePassStereoFlag(mode != 0);
    }
    void ApplyShaderProperties(const PropertyValueSheet* sheet) override
    {
        CameraTestDevice::ApplyShaderProperties(sheet);
        FastPropertyName main, detail;
        main.Init("_MainTex_ST");
        detail.Init("_Detail_ST");
        std::vector<Vector4f> values;
        // The order of this list fixes the indices the test uses: 0 is "_MainTex_ST" and 1 is
        // "_Detail_ST".
        for (const FastPropertyName& id : {main, detail})
        {
            const int32_t at = sheet != nullptr ? sheet->FindVectorIndex(id.index) : -1;
            // A vector of -1 marks a property the sheet lacks, or a missing sheet, and can't be
            // confused with the scales expected below. An index of 0 or more also implies that the
            // sheet is not null, which makes the copy from it valid.
            Vector4f v(-1.0f, -1.0f, -1.0f, -1.0f);
            if (at >= 0)
                memcpy(&v, sheet->GetValue(at), sizeof(v));
            values.push_back(v);
        }
        applied.push_back(values);
    }
    // One entry for each time properties are applied, which the test counts as one entry per draw.
    std::vector<std::vector<Vector4f>> applied;
};
} // namespace

TEST_F(GraphicsBlitTest, DoubleWideStereoHalvesEveryTexturesScalePerEye)
{
    // The second texture is there to show that the halving per eye reaches every texture of the
    // material and not just the blit's source.
    ShaderText text = MakeSimpleShaderText("Two Textures", "void main() {}\n", "void main() {}\n");
    text.properties.push_back(MakeShaderProperty("_MainTex", kSerializedPropTexture, 0, 0, 0, 0, "white", 2));
    text.properties.push_back(MakeShaderProperty("_Detail", kSerializedPropTexture, 0, 0, 0, 0, "white", 2));
    Material* material = Own(Material::CreateMaterial(LoadShader(text), 0));
    RenderTexture* source = NewTexture(16, 16);
    RenderTexture* destination = NewTexture(16, 16);
    destination->SetVRUsage(2);

    ScaleRecordingDevice recorder{&nullDevice};
    SetGfxDeviceForThread(&recorder);
    const struct
    {
        int kind; // the single-pass stereo kind the device reports
        size_t draws;
    } cases[] = {{1, 2}, {2, 1}};
    for (const auto& c : cases)
    {
        GetGraphicsCaps().stereoRenderingKind = c.kind;
        // Cleared for each kind, so that the count and the indices belong to this blit alone.
        recorder.applied.clear();
        EXPECT_TRUE(Graphics::BlitMaterial(*context, source, destination, material, -1,
                                           kBlitBindTarget | kBlitSetMainTexture, -1, Vector2f(0.5f, 1.0f),
                                           Vector2f(0.25f, 0.0f)));
        ASSERT_EQ(recorder.applied.size(), c.draws) << c.kind;
        EXPECT_FALSE(recorder.GetSinglePassStereo()) << "the device's mode is put back";
        if (c.kind != 1)
        {
            // Instanced: one draw, the blit's own scale.
            EXPECT_EQ(recorder.applied[0][0], Vector4f(0.5f, 1.0f, 0.25f, 0.0f));
            continue;
        }
        for (size_t eye = 0; eye < 2; ++eye)
        {
            // Each eye covers half of the double-wide texture, so the second starts at 0.5. The
            // main scale 0.5 becomes 0.25, while its offset 0.25 is kept and only shifted, to 0.75
            // for the second eye. The detail texture goes from a scale of 1 to 0.5, with offsets 0
            // and 0.5.
            const float h = 0.5f * float(eye);
            EXPECT_EQ(recorder.applied[eye][0], Vector4f(0.25f, 1.0f, 0.25f + h, 0.0f)) << eye;
            EXPECT_EQ(recorder.applied[eye][1], Vector4f(0.5f, 1.0f, h, 0.0f)) << eye;
        }
    }
    // The recorder is a local object, so the fixture's device has to take over before it goes out
    // of scope.
    SetGfxDeviceForThread(&device);
}
