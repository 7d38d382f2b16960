/*
 * Checks the GUI texture drawing that goes through the dynamic geometry buffer, from the shared
 * material up to GUI elements drawn and hit through a camera's layer. A device with a recording
 * buffer keeps a copy of the vertices, indices and channel masks of each draw, and the tests read
 * those copies. The first fixture puts that device, the shader state and a script mapper in place;
 * the second builds on it with the element set, a camera and a GUI layer. Elements reach the set
 * only when pending changes are applied, so that comes before a layer is rendered or hit tested.
 */
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/Core/DynamicGeometryBuffer.h"
#include "Runtime/Rendering/ScreenGUI/DevelopmentBuildMarker.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Rendering/ScreenGUI/GUILayer.h"
#include "Runtime/Rendering/ScreenGUI/GUITexture.h"
#include "Runtime/Rendering/ScreenGUI/GUITextureDrawing.h"
#include "Runtime/Rendering/Sprites/SpriteVertex.h"
#include "Runtime/Rendering/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Rendering/Shaders/ScriptMapper.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/Shell/Loop/PlayerPresentation.h"

namespace
{
void RegisterScreenTextureClasses(TypeRegistry& registry)
{
    RegisterMissingTestClasses(registry, {{"ScriptMapper", &ScriptMapper::RegisterClass},
                                          {"Texture2D", &Texture2D::RegisterClass},
                                          {"GUIElement", &GUIElement::RegisterClass},
                                          {"GUITexture", &GUITexture::RegisterClass},
                                          {"GUILayer", &GUILayer::RegisterClass}});
}
// An object at namespace scope, so the callback is handed over during static initialisation,
// before the tests run.
const TypeSystemTestRegistration s_Registration(&RegisterScreenTextureClasses);

// Mirrors the bytes the drawing writes: 12 for the position, 4 for the colour and 8 for the
// texture coordinate, 24 in all. Recorded chunks are copied straight into it, so the order and
// size of its fields must follow the vertex layout of the drawing code.
struct ScreenVertex
{
    float x, y, z;
    ColorRGBA32 color;
    float u, v;
};

// Keeps every chunk written and every draw of one.
class RecordingGeometryBuffer : public DynamicGeometryBuffer
{
public:
    struct Draw
    {
        // Both masks are kept as passed to DrawChunk: the channels of the draw and those the
        // vertices are laid out with.
        uint32_t channels, layoutChannels;
        std::vector<ScreenVertex> vertices;
        std::vector<uint16_t> indices;
    };
    // Hands out zeroed memory for the largest size asked for. The two vectors own it and are
    // reused, so the pointers hold only until the next GetChunk, and one chunk can be in use at a
    // time.
    bool GetChunk(int32_t stride, int32_t maxVertices, int32_t maxIndices, int32_t,
                  DynamicGeometryChunkHandle* out) override
    {
        // A refusal leaves the handle untouched, so the caller has to go by the return value.
        if (refuse)
            return false;
        vertexBytes.assign(size_t(stride * maxVertices), 0);
        indexData.assign(size_t(maxIndices), 0);
        out->vertexData = vertexBytes.data();
        out->indexData = indexData.data();
        return true;
    }
    // Notes how much of the chunk was really filled. DrawChunk copies just that much, so it relies
    // on the release coming before the draw.
    void ReleaseChunk(const DynamicGeometryChunkHandle&, int32_t vertices, int32_t indices) override
    {
        vertexCount = vertices;
        indexCount = indices;
    }
    void DrawChunk(const DynamicGeometryChunkHandle&, uint32_t channelMask, uint32_t layoutChannelMask,
                   VertexDeclaration*, const DynamicGeometryDrawRange*, int32_t) override
    {
        // Copies the data instead of pointing to it, because the next GetChunk overwrites the
        // memory. Drawing one chunk several times, as for several passes, records one entry per
        // draw.
        Draw draw{channelMask, layoutChannelMask, std::vector<ScreenVertex>(size_t(vertexCount)),
                  std::vector<uint16_t>(indexData.begin(), indexData.begin() + indexCount)};
        std::memcpy(draw.vertices.data(), vertexBytes.data(), sizeof(ScreenVertex) * size_t(vertexCount));
        draws.push_back(draw);
    }
    void BeginFrame(int32_t) override {}

    // A test sets this to see what drawing does when no chunk is to be had.
    bool refuse = false;
    std::vector<uint8_t> vertexBytes;
    std::vector<uint16_t> indexData;
    int32_t vertexCount = 0, indexCount = 0;
    std::vector<Draw> draws;
};

class ScreenTextureDevice : public CameraTestDevice
{
public:
    using CameraTestDevice::CameraTestDevice;
    DynamicGeometryBuffer* CreateDynamicGeometryBuffer() override { return new RecordingGeometryBuffer(); }
    // The cast relies on the device's buffer having been made by the override above.
    RecordingGeometryBuffer& Geometry() { return *static_cast<RecordingGeometryBuffer*>(GetDynamicGeometryBuffer()); }
};

class ScreenTextureDrawingTest : public CameraTest
{
protected:
    // The recording device has to be current before the shader state is created, so that this
    // state is made with it and not with the base fixture's device. The mapper goes into its
    // manager slot so that a shader added to it can be found by name when the GUI material is
    // made.
    void SetUp() override
    {
        CameraTest::SetUp();
        SetGfxDeviceForThread(&screenDevice);
        CreateShaderGlobalState(false);
        mapper = Own(Object::Produce<ScriptMapper>());
        mapper->Reset();
        GlobalManagerSlots::SetManager(kScriptMapperSlot, mapper);
    }
    void TearDown() override
    {
        // The material outlives a single test unless it is destroyed, and would carry its shader
        // into the next one. The getter makes one if none exists, so there is normally something
        // to destroy; this is done while the mapper, the shader state and the recording device are
        // still in place.
        if (Material* gui = GetGUITextureMaterial())
            DestroyObjectInstance(gui);
        GlobalManagerSlots::ClearManager(mapper);
        DestroyShaderGlobalState();
        // The base fixture gets its own device back before its teardown runs, and the recording
        // device, a member here, is no longer current when it is destroyed.
        SetGfxDeviceForThread(&device);
        CameraTest::TearDown();
    }
    Texture2D* NewTexture(int width, int height)
    {
        Texture2D* texture = Own(Object::Produce<Texture2D>());
        // An EXPECT, since the ASSERT macros return without a value and cannot be used in a
        // function that returns a pointer.
        EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1, 1));
        return texture;
    }
    // The list is live and grows with each draw. Growth can move its entries, so a reference to
    // one draw must not be used after the next draw.
    const std::vector<RecordingGeometryBuffer::Draw>& Draws() { return screenDevice.Geometry().draws; }
    // The texture id the material's values hold as "_MainTex" (0 none).
    static int32_t MainTextureOf(const Material& material)
    {
        FastPropertyName mainTex;
        mainTex.Init("_MainTex");
        const PropertyValueSheet& sheet = material.GetSharedState()->sheet;
        // Find answers a negative index when the sheet has no such texture property, which becomes
        // 0 here.
        const int32_t at = sheet.Find(kShaderPropTexture, mainTex);
        return at >= 0 ? sheet.GetTexture(at).textureID : 0;
    }

    ScreenTextureDevice screenDevice{&nullDevice};
    ScriptMapper* mapper = nullptr;
    LogCapture log;
};

TEST_F(ScreenTextureDrawingTest, TheGUITextureMaterialIsMadeOnceFromItsShader)
{
    Material* withoutShader = GetGUITextureMaterial();
    ASSERT_NE(withoutShader, nullptr);
    EXPECT_EQ(withoutShader->GetShader(), nullptr) << "no such shader yet";
    EXPECT_EQ(withoutShader->GetHideFlags(), 61u);
    EXPECT_EQ(GetGUITextureMaterial(), withoutShader);
    EXPECT_EQ(BindGUITextureMaterialPass(NewTexture(4, 4)), -1) << "nothing to bind without a shader";
    // The material is kept once made, so adding the shader alone is not enough for this test: with
    // the old one destroyed, the next getter call makes a new one and finds the shader in the
    // mapper.
    DestroyObjectInstance(withoutShader);

    Shader* shader = ShaderWithPasses("Hidden/Internal-GUITexture", 1);
    mapper->AddShader(*shader);
    Material* material = GetGUITextureMaterial();
    EXPECT_EQ(material->GetShader(), shader);
    Texture2D* texture = NewTexture(4, 4);
    // Success is a channel mask, so the test asks for anything but the negative failure value.
    EXPECT_GE(BindGUITextureMaterialPass(texture), 0);
    EXPECT_EQ(MainTextureOf(*material), texture->GetTextureID().m_ID);
}

TEST_F(ScreenTextureDrawingTest, ARectangleIsOneQuadWithItsCornersRoundedHalfUp)
{
    mapper->AddShader(*ShaderWithPasses("Hidden/Internal-GUITexture", 1));
    Texture2D* texture = NewTexture(64, 32);
    DrawGUITexture(Rectf(10.4f, 20.6f, 100.0f, 50.0f), texture, Rectf(0.0f, 0.0f, 0.5f, 1.0f), 0, 0, 0, 0, 1.0f,
                   ColorRGBA32(10, 20, 30, 40), nullptr, 0);
    ASSERT_EQ(Draws().size(), 1u);
    const RecordingGeometryBuffer::Draw& draw = Draws()[0];
    EXPECT_EQ(draw.layoutChannels, 0xDu) << "position, colour and one texture coordinate";
    // The vertices go row by row, 0 and 1 at y 71 and 2 and 3 at y 21; the two triangles share the
    // edge from 1 to 2.
    EXPECT_EQ(draw.indices, (std::vector<uint16_t>{0, 2, 1, 1, 2, 3}));
    ASSERT_EQ(draw.vertices.size(), 4u);
    // Each corner is rounded by itself: 10.4 becomes 10, 110.4 becomes 110, 20.6 becomes 21 and
    // 70.6 becomes 71. The lower edge of the texture, v 0, goes to the larger y, and u ends at 0.5
    // because the source is the left half.
    const float expected[4][4] = {{10, 71, 0, 0}, {110, 71, 0.5f, 0}, {10, 21, 0, 1}, {110, 21, 0.5f, 1}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(draw.vertices[i].x, expected[i][0]) << i;
        EXPECT_EQ(draw.vertices[i].y, expected[i][1]) << i;
        EXPECT_EQ(draw.vertices[i].u, expected[i][2]) << i;
        EXPECT_EQ(draw.vertices[i].v, expected[i][3]) << i;
        EXPECT_EQ(draw.vertices[i].z, 0.0f);
    }
    // The colour arrives as given; only the immediate-mode quad halves it.
    EXPECT_EQ(draw.vertices[0].color, ColorRGBA32(10, 20, 30, 40));

    GetGraphicsCaps().needsToSwizzleVertexColors = true;
    DrawGUITextureSimple(Rectf(0, 0, 4, 4), texture, ColorRGBA32(10, 20, 30, 40), nullptr, 0);
    ASSERT_EQ(Draws().size(), 2u);
    EXPECT_EQ(Draws()[1].vertices[0].color, ColorRGBA32(30, 20, 10, 40)) << "red and blue exchanged";
}

TEST_F(ScreenTextureDrawingTest, APaddedTextureDrawsOnlyItsData)
{
    Material* material = Own(Material::CreateMaterial(ShaderWithPasses("One", 1), 0));
    // Without support for other sizes the 100 x 50 image is stored in 128 x 64, so its data ends
    // at 100 / 128 = 50 / 64 = 0.78125 in both directions.
    GetGraphicsCaps().npot = GetGraphicsCaps().npotRenderTextureSupport = 0;
    Texture2D* texture = NewTexture(100, 50);
    ASSERT_EQ(texture->GetGLWidth(), 128);
    DrawGUITextureSimple(Rectf(0, 0, 100, 50), texture, ColorRGBA32(), material, 0);
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_FLOAT_EQ(Draws()[0].vertices[3].u, 0.78125f);
    EXPECT_FLOAT_EQ(Draws()[0].vertices[3].v, 0.78125f);
    FastPropertyName mainTex;
    mainTex.Init("_MainTex");
    const PropertyValueSheet& sheet = material->GetSharedState()->sheet;
    // The scale is a vector stored under the texture property's name with "_ST" added; its x and y
    // hold the two factors.
    const int32_t st = sheet.FindDerivedVector(mainTex, "_ST");
    ASSERT_GE(st, 0);
    EXPECT_FLOAT_EQ(sheet.GetVector(st).x, 0.78125f);
    EXPECT_FLOAT_EQ(sheet.GetVector(st).y, 0.78125f);

    // The capability changes before the second texture is made. The same material is used again,
    // so its earlier 0.78125 must be overwritten with 1 and not merely left alone.
    GetGraphicsCaps().npot = 2;
    Texture2D* usable = NewTexture(100, 50);
    DrawGUITextureSimple(Rectf(0, 0, 100, 50), usable, ColorRGBA32(), material, 0);
    const PropertyValueSheet& after = material->GetSharedState()->sheet;
    EXPECT_FLOAT_EQ(after.GetVector(after.FindDerivedVector(mainTex, "_ST")).x, 1.0f) << "no padding, no scale";
}

TEST_F(ScreenTextureDrawingTest, BordersKeepTheirTexelsUnstretched)
{
    mapper->AddShader(*ShaderWithPasses("Hidden/Internal-GUITexture", 1));
    Texture2D* texture = NewTexture(64, 64);
    DrawGUITextureBordered(Rectf(0, 0, 200, 100), texture, 8, 8, 8, 8, ColorRGBA32(255, 255, 255, 255), nullptr, 0);
    ASSERT_EQ(Draws().size(), 1u);
    const RecordingGeometryBuffer::Draw& draw = Draws()[0];
    ASSERT_EQ(draw.vertices.size(), 16u);
    ASSERT_EQ(draw.indices.size(), 54u);
    // The first cell joins vertices 0 and 1 of the first row with 4 and 5 of the second; the last
    // one uses 10, 11, 14 and 15.
    EXPECT_EQ((std::vector<uint16_t>(draw.indices.begin(), draw.indices.begin() + 6)),
              (std::vector<uint16_t>{0, 4, 1, 1, 4, 5}));
    EXPECT_EQ((std::vector<uint16_t>(draw.indices.end() - 6, draw.indices.end())),
              (std::vector<uint16_t>{10, 14, 11, 11, 14, 15}));
    // The borders keep 8 pixels on screen, so the inner columns are at 8 and 200 - 8 = 192. In the
    // texture 8 of 64 texels are 0.125, which puts the inner coordinates at 0.125 and 0.875.
    const float columns[4] = {0, 8, 192, 200};
    const float us[4] = {0, 0.125f, 0.875f, 1};
    // The first row of vertices is at the largest y, where v is 0; the inner rows are at 100 - 8 =
    // 92 and at 8.
    const float rows[4] = {100, 92, 8, 0};
    for (int k = 0; k < 16; ++k)
    {
        EXPECT_EQ(draw.vertices[k].x, columns[k % 4]) << k;
        EXPECT_FLOAT_EQ(draw.vertices[k].u, us[k % 4]) << k;
        EXPECT_EQ(draw.vertices[k].y, rows[k / 4]) << k;
    }
    EXPECT_FLOAT_EQ(draw.vertices[4].v, 0.125f) << "the bottom border maps to the lower texture rows";

    // One border of -1 with the others 0 still gives the grid of 16 vertices, so the choice
    // depends on a border being other than 0, not above it.
    DrawGUITextureBordered(Rectf(0, 0, 10, 10), texture, -1, 0, 0, 0, ColorRGBA32(), nullptr, 0);
    EXPECT_EQ(Draws().back().vertices.size(), 16u) << "a negative border is a border";
}

TEST_F(ScreenTextureDrawingTest, PassesAreDrawnInOrderAndBadInputDrawsNothing)
{
    Material* material = Own(Material::CreateMaterial(ShaderWithPasses("Two", 2), 0));
    Texture2D* texture = NewTexture(8, 8);
    DrawGUITextureSimple(Rectf(0, 0, 8, 8), texture, ColorRGBA32(), material, -1);
    EXPECT_EQ(Draws().size(), 2u) << "a negative pass draws every pass";
    EXPECT_EQ(MainTextureOf(*material), texture->GetTextureID().m_ID) << "the given material keeps the texture";

    // Passes count from 0, so with two of them 2 is the first number out of range.
    DrawGUITextureSimple(Rectf(0, 0, 8, 8), texture, ColorRGBA32(), material, 2);
    EXPECT_EQ(log.Count("Invalid pass number (2) for Graphics.DrawTexture. Material=Two, npasses=2"), 1u);
    DrawGUITextureSimple(Rectf(0, 0, 8, 8), nullptr, ColorRGBA32(), material, 0);
    EXPECT_EQ(log.Count("DrawGUITexture: texture is null"), 1u);
    screenDevice.Geometry().refuse = true;
    DrawGUITextureSimple(Rectf(0, 0, 8, 8), texture, ColorRGBA32(), material, 0);
    // Still the two draws of the first call: the bad pass, the null texture and the refused chunk
    // each added none.
    EXPECT_EQ(Draws().size(), 2u);
}

TEST_F(ScreenTextureDrawingTest, TheMarkerSitsInTheLowerRightCornerFlippedAndKeepsTheMatrices)
{
    mapper->AddShader(*ShaderWithPasses("Hidden/Internal-GUITexture", 1));
    // The projection and view are given recognisable values, so the checks at the end fail if the
    // marker leaves its own pixel matrices on the device.
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 1.5f, 0.5f, 100.0f);
    screenDevice.SetProjectionMatrix(&projection);
    Matrix4x4f view;
    view.SetIdentity();
    view[12] = 4.0f;
    screenDevice.SetViewMatrix(&view);

    // As the player's frame draws it.
    PlayerFrameRenderingSeam()->DrawDevelopmentBuildMarker();
    EXPECT_TRUE(Draws().empty()) << "no build settings: not a development build";

    DrawDevelopmentBuildMarker(*NewTexture(64, 32));
    ASSERT_EQ(Draws().size(), 1u);
    const std::vector<ScreenVertex>& v = Draws()[0].vertices;
    ASSERT_EQ(v.size(), 4u);
    // The 800-pixel window: x 735..799; flipped, so y runs from 35 down to 3.
    EXPECT_EQ(v[0].x, 735.0f);
    // Here v 0 goes with the smaller y, the reverse of a plain rectangle, where it goes with the
    // larger one. The sides are 799 - 735 = 64 and 35 - 3 = 32, the size of the texture.
    EXPECT_EQ(v[0].y, 3.0f);
    EXPECT_EQ(v[0].v, 0.0f);
    EXPECT_EQ(v[3].x, 799.0f);
    EXPECT_EQ(v[3].y, 35.0f);
    EXPECT_EQ(v[3].v, 1.0f);
    EXPECT_EQ(v[0].color, ColorRGBA32(128, 128, 128, 128));
    EXPECT_TRUE(CompareApproximately(*screenDevice.GetSourceProjectionMatrix(), projection, 1e-6f));
    EXPECT_EQ((*screenDevice.GetViewMatrix())[12], 4.0f);
}

// GUI textures laid out by their transforms in an 800 x 600 camera.
class GUIElementTest : public ScreenTextureDrawingTest
{
protected:
    void SetUp() override
    {
        ScreenTextureDrawingTest::SetUp();
        // The set may already exist for the whole process; the fixture destroys it later only if
        // it made it here.
        ownsSet = GUIElementSet::Get() == nullptr;
        if (ownsSet)
            GUIElementSet::Create();
        mapper->AddShader(*ShaderWithPasses("Hidden/Internal-GUITexture", 1));
        camera = MakeCamera();
        layer = Add<GUILayer>(*camera->GetGameObject());
    }
    void TearDown() override
    {
        // The base teardown comes first, so the set is still there for whatever happens to the
        // elements during it.
        ScreenTextureDrawingTest::TearDown();
        if (ownsSet)
            GUIElementSet::Destroy();
    }
    // Position and scale are fractions of the camera rectangle, with the position marking the
    // element's centre. Each element gets a new 64 x 64 texture.
    GUITexture* Element(const Vector3f& position, const Vector3f& scale, int layerIndex = 0)
    {
        GameObject* go = MakeObject();
        go->SetLayer(layerIndex);
        Transform* transform = go->FindComponent<Transform>();
        transform->SetLocalPosition(position);
        transform->SetLocalScale(scale);
        GUITexture* element = Add<GUITexture>(*go);
        element->SetTexture(NewTexture(64, 64));
        return element;
    }
    void RenderLayer()
    {
        // Elements made or switched since the last call are still pending, and the layer would not
        // draw them without this step.
        GUIElementSet::Get()->ApplyPending();
        GUILayer::Render(camera->GetPixelRect(), camera->GetCullingMask(), *GetShaderGlobalState());
    }
    bool ownsSet = false;
    Camera* camera = nullptr;
    GUILayer* layer = nullptr;
};

TEST_F(GUIElementTest, ElementsAreLaidOutInTheCameraRectangle)
{
    GUITexture* element = Element(Vector3f(0.5f, 0.5f, 0), Vector3f(0.25f, 0.25f, 1));
    const Rectf rect = element->GetScreenRect(Rectf(0, 0, 800, 600));
    // The size is 0.25 x 800 = 200 by 0.25 x 600 = 150, centred on (400, 300), so the corner is at
    // 400 - 100 and 300 - 75.
    EXPECT_EQ(rect, Rectf(300, 225, 200, 150));
    element->GetGameObject()->FindComponent<Transform>()->SetLocalScale(Vector3f(0, 0, 1));
    // With a scale of 0 only the inset counts: it moves the corner from the centre to 400 - 32 =
    // 368 and 300 - 32 = 268 and gives the size by itself.
    element->SetPixelInset(Rectf(-32, -32, 64, 64));
    EXPECT_EQ(element->GetScreenRect(Rectf(0, 0, 800, 600)), Rectf(368, 268, 64, 64));
}

TEST_F(GUIElementTest, HitsTakeTheLeftAndBottomEdgesButNotTheRightAndTop)
{
    // The element covers x from 300 to 500 and y from 225 to 375. The points at y 225, x 500 and y
    // 375 each lie exactly on an edge.
    GUITexture* element = Element(Vector3f(0.5f, 0.5f, 0), Vector3f(0.25f, 0.25f, 1));
    EXPECT_TRUE(element->HitTest(Vector2f(300, 300), camera));
    EXPECT_TRUE(element->HitTest(Vector2f(400, 225), camera));
    EXPECT_FALSE(element->HitTest(Vector2f(500, 300), camera));
    EXPECT_FALSE(element->HitTest(Vector2f(400, 375), camera));
}

TEST_F(GUIElementTest, TheElementInFrontDrawsLastAndTakesTheHit)
{
    // The larger z is in front. The front element is made first, so drawing in order of creation
    // would fail this test.
    GUITexture* front = Element(Vector3f(0.5f, 0.5f, 2), Vector3f(0.25f, 0.25f, 1));
    GUITexture* back = Element(Vector3f(0.5f, 0.5f, 1), Vector3f(0.5f, 0.5f, 1));
    front->SetColor(ColorRGBA(1, 0, 0, 1));
    back->SetColor(ColorRGBA(0, 0, 1, 1));
    RenderLayer();
    ASSERT_EQ(Draws().size(), 2u);
    EXPECT_EQ(Draws()[0].vertices[0].color, ColorRGBA32(0, 0, 255, 255));
    EXPECT_EQ(Draws()[1].vertices[0].color, ColorRGBA32(255, 0, 0, 255));
    EXPECT_EQ(layer->HitTest(Vector2f(400, 300)), front);
    // The back element covers 200 to 600 by 150 to 450, so this point lies in it but outside the
    // front one, which starts at (300, 225).
    EXPECT_EQ(layer->HitTest(Vector2f(210, 160)), back);
    EXPECT_EQ(layer->HitTest(Vector2f(10, 10)), nullptr);
}

TEST_F(GUIElementTest, LayerTwoIsDrawnButNeverHit)
{
    Element(Vector3f(0.5f, 0.5f, 0), Vector3f(0.25f, 0.25f, 1), 2);
    RenderLayer();
    EXPECT_EQ(Draws().size(), 1u);
    // The point is the centre of the element, so its layer is the only thing that keeps it from
    // being hit.
    EXPECT_EQ(layer->HitTest(Vector2f(400, 300)), nullptr);
}

TEST_F(GUIElementTest, ChangesBeforeAFrameApplyInOrder)
{
    GUITexture* gone = Element(Vector3f(0.5f, 0.5f, 0), Vector3f(0.25f, 0.25f, 1));
    GUITexture* kept = Element(Vector3f(0.5f, 0.5f, 0), Vector3f(0.25f, 0.25f, 1));
    // Puts both elements into the set first, so the later changes act on members and not on
    // elements still waiting to enter.
    GUIElementSet::Get()->ApplyPending();
    // Off and on again before the next apply must end as on, so the last change decides.
    kept->SetEnabled(false);
    kept->SetEnabled(true);
    GUITexture* fresh = Element(Vector3f(0.5f, 0.5f, 0), Vector3f(0.25f, 0.25f, 1));
    fresh->SetEnabled(false);
    gone->SetEnabled(false);
    GUIElementSet::Get()->ApplyPending();
    const std::set<int32_t>& ids = GUIElementSet::Get()->GetElements();
    EXPECT_EQ(ids.count(kept->GetInstanceID()), 1u);
    EXPECT_EQ(ids.count(fresh->GetInstanceID()), 0u) << "enabled and disabled before the frame";
    EXPECT_EQ(ids.count(gone->GetInstanceID()), 0u);
}

TEST_F(GUIElementTest, BordersSliceTheTextureIntoNineCells)
{
    GUITexture* element = Element(Vector3f(0.5f, 0.5f, 0), Vector3f(0.25f, 0.25f, 1));
    element->SetBorders(8, 8, 8, 8);
    RenderLayer();
    ASSERT_EQ(Draws().size(), 1u);
    const std::vector<ScreenVertex>& v = Draws()[0].vertices;
    ASSERT_EQ(v.size(), 16u);
    EXPECT_EQ(Draws()[0].indices.size(), 54u);
    // 8 of 64 texels are 0.125, while on screen the left border runs from 300 to 308.
    EXPECT_EQ(v[1].u, 0.125f);
    EXPECT_EQ(v[2].u, 0.875f);
    EXPECT_EQ(v[0].x, 300.0f);
    EXPECT_EQ(v[1].x, 308.0f);
    // The second row is 8 above the lower edge, 225 + 8 = 233, since y grows upwards in this
    // projection.
    EXPECT_EQ(v[4].y, 233.0f) << "rows from the bottom";
    EXPECT_EQ(std::vector<uint16_t>(Draws()[0].indices.begin(), Draws()[0].indices.begin() + 6),
              (std::vector<uint16_t>{0, 4, 1, 1, 4, 5}));
}

TEST_F(GUIElementTest, HitsFollowTheCameraViewport)
{
    // The right half of the screen: the element sits at 400 + 0.5 x 400.
    camera->SetNormalizedViewportRect(Rectf(0.5f, 0, 0.5f, 1));
    GUITexture* element = Element(Vector3f(0.5f, 0.5f, 0), Vector3f(0.25f, 0.25f, 1));
    // The layer looks for hits among the elements of the set, so the new one has to be applied
    // first; the element's own HitTest works without this.
    GUIElementSet::Get()->ApplyPending();
    // The viewport covers x from 400 to 800, so the element is 0.25 x 400 = 100 wide around 600
    // and spans 550 to 650. Both 560 and 640 fall inside, and would miss if the whole screen were
    // used.
    EXPECT_EQ(layer->HitTest(Vector2f(560, 300)), element);
    EXPECT_EQ(layer->HitTest(Vector2f(260, 300)), nullptr) << "outside the camera";
    EXPECT_TRUE(element->HitTest(Vector2f(640, 300), camera));
    EXPECT_FALSE(element->HitTest(Vector2f(240, 300), camera));
}
} // namespace
