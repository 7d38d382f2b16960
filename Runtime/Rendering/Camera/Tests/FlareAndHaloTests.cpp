// Lens flares and halos: their components' data, the flare table's slots and
// fades, and the geometry and draws both make for a camera.
#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/Foundation/Math/Rotations.h"
#include "Runtime/Foundation/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/GfxDevice/Core/GfxDeviceImmediate.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Rendering/Camera/Effects/Flare.h"
#include "Runtime/Rendering/Camera/Effects/FlareLayer.h"
#include "Runtime/Rendering/Camera/Effects/FlareManager.h"
#include "Runtime/Rendering/Camera/Effects/Halo.h"
#include "Runtime/Rendering/Camera/Effects/HaloManager.h"
#include "Runtime/Rendering/Camera/Effects/LensFlare.h"
#include "Runtime/Rendering/Sprites/SpriteVertex.h"
#include "Runtime/Rendering/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Rendering/Scene/CameraRegistry.h"
#include "Runtime/Rendering/Textures/Texture2D.h"

namespace
{
// Handed to the static registration object below, which is built during static initialisation, so
// the flare and halo classes can be produced by the time a test body runs.
void RegisterFlareClasses(TypeRegistry& registry)
{
    RegisterMissingTestClasses(registry, {{"Texture2D", &Texture2D::RegisterClass},
                                          {"Flare", &Flare::RegisterClass},
                                          {"LensFlare", &LensFlare::RegisterClass},
                                          {"FlareLayer", &FlareLayer::RegisterClass},
                                          {"Halo", &Halo::RegisterClass}});
}
const TypeSystemTestRegistration s_Registration(&RegisterFlareClasses);

// Keeps every chunk and what each draw of one covers.
class SpriteRecordingBuffer : public DynamicGeometryBuffer
{
public:
    // One block of vertex memory. The handle given out points straight into the vector, so it must
    // not be resized afterwards.
    struct Chunk
    {
        int32_t stride, maxVertices, maxIndices, topology;
        std::vector<uint8_t> vertices;
    };
    // The vertices are copied when the draw is made, so a test sees them as they were at that
    // moment even if the chunk is written again.
    struct Draw
    {
        DynamicGeometryDrawRange range;
        std::vector<SpriteVertex> vertices;
    };
    // Hands out fresh storage for each request and stores the chunk's index as its sequence: the
    // first gets 0, the next 1. DrawChunk relies on that number to find the chunk again.
    bool GetChunk(int32_t stride, int32_t maxVertices, int32_t maxIndices, int32_t topology,
                  DynamicGeometryChunkHandle* out) override
    {
        chunks.push_back(std::make_unique<Chunk>(
            Chunk{stride, maxVertices, maxIndices, topology, std::vector<uint8_t>(size_t(stride * maxVertices))}));
        out->vertexData = chunks.back()->vertices.data();
        // There is no index storage, so code filling a chunk from this buffer has no memory for
        // indices. Index counts can still be checked through the draw's range.
        out->indexData = nullptr;
        out->sequence = int32_t(chunks.size()) - 1;
        return true;
    }
    // Releasing keeps the chunk, as both DrawChunk and the tests look at its contents later.
    void ReleaseChunk(const DynamicGeometryChunkHandle&, int32_t, int32_t) override {}
    // Adds one record per call, so the number of records is the number of draw calls a test wants
    // to count. The record holds the first range passed.
    void DrawChunk(const DynamicGeometryChunkHandle& chunk, uint32_t, uint32_t, VertexDeclaration*,
                   const DynamicGeometryDrawRange* ranges, int32_t) override
    {
        const Chunk& c = *chunks[size_t(chunk.sequence)];
        Draw draw{*ranges, std::vector<SpriteVertex>(size_t(ranges->vertexCount))};
        std::memcpy(draw.vertices.data(), c.vertices.data() + ranges->firstVertex,
                    sizeof(SpriteVertex) * draw.vertices.size());
        draws.push_back(draw);
    }
    void BeginFrame(int32_t) override {}

    std::vector<std::unique_ptr<Chunk>> chunks;
    std::vector<Draw> draws;
};

// The null device itself (of the OpenGL core kind): the geometry jobs' chunk
// comes from the buffer the draws use.
class SpriteDevice : public NullGfxDevice
{
public:
    // The renderer kind is set in the body because the member belongs to the base class and has to
    // be changed after that class is constructed.
    SpriteDevice() : NullGfxDevice(kMemGfxDevice) { m_Renderer = kGfxApiOpenGLCore; }
    DynamicGeometryBuffer* CreateDynamicGeometryBuffer() override { return new SpriteRecordingBuffer(); }
    // The cast holds because the override above is the place where this device's geometry buffer
    // is made, and it makes no other type.
    SpriteRecordingBuffer& Geometry() { return *static_cast<SpriteRecordingBuffer*>(GetDynamicGeometryBuffer()); }
};

// A camera at the origin looking along +z over an 800 x 600 screen, current
// in the registry, with the halo and flare shaders set.
class FlareAndHaloTest : public CameraTest
{
protected:
    // The base fixture runs first, as it provides the settings and the means to make shaders and
    // cameras used below. The recording device replaces the fixture's own before the shader state
    // and the camera are created, so they are made with it in place.
    void SetUp() override
    {
        CameraTest::SetUp();
        SetGfxDeviceForThread(&sprites);
        CreateShaderGlobalState(false);
        // Each shader gets a single pass, so one batch of sprites can result in one draw and the
        // draw counts below stay readable.
        settings->GetBuiltinShaderSettings(kBuiltinShaderLightHalo).m_Shader = PPtr<Shader>(ShaderWithPasses("H", 1));
        settings->GetBuiltinShaderSettings(kBuiltinShaderLensFlare).m_Shader = PPtr<Shader>(ShaderWithPasses("F", 1));
        camera = MakeCamera();
        GetCameraRegistry()->SetCurrentCamera(camera->GetInstanceID(), nullptr);
    }
    // Undoes the setup in reverse. The flare table and the camera registry outlive a test, so the
    // camera is taken out of both before the base fixture cleans up, and the thread gets its
    // former device back before this one is destroyed.
    void TearDown() override
    {
        FlareManager::Get().RemoveCamera(camera);
        GetCameraRegistry()->SetCurrentCamera(0, nullptr);
        DestroyShaderGlobalState();
        SetGfxDeviceForThread(&device);
        CameraTest::TearDown();
    }
    Texture2D* NewTexture(int size)
    {
        Texture2D* texture = Own(Object::Produce<Texture2D>());
        EXPECT_TRUE(texture->InitTexture(size, size, kTexFormatRGBA32, 0, 1, 1));
        return texture;
    }
    // Reset leaves a flare with one default element, and the rest are copies of it. The element
    // count must be at least 1 for the result to be a usable flare.
    Flare* NewFlare(Texture* texture, int elements)
    {
        Flare* flare = Own(Object::Produce<Flare>());
        flare->Reset();
        flare->SetTexture(texture);
        flare->GetElements().resize(size_t(elements), flare->GetElements()[0]);
        return flare;
    }
    // The object is moved before the component is added, so the flare registers at its final
    // position. A null flare is accepted and still takes a slot, which the tests of the table use.
    LensFlare* NewLensFlare(Flare* flare, const Vector3f& position)
    {
        GameObject* go = MakeObject();
        go->FindComponent<Transform>()->SetPosition(position);
        LensFlare* lensFlare = Add<LensFlare>(*go);
        lensFlare->SetFlare(flare);
        return lensFlare;
    }
    // Draws with the current camera's view matrix. Fades are not advanced here; a test that needs
    // them calls UpdateVisibility itself.
    void RenderFlares() { FlareManager::Get().RenderFlares(camera->GetWorldToCameraMatrix(), *GetShaderGlobalState()); }
    const std::vector<SpriteRecordingBuffer::Draw>& Draws() { return sprites.Geometry().draws; }

    SpriteDevice sprites;
    Camera* camera = nullptr;
};

TEST_F(FlareAndHaloTest, ResetGivesTheDefaultFlareAndLensFlare)
{
    LensFlare* lensFlare = NewLensFlare(nullptr, Vector3f(0, 0, 0));
    EXPECT_EQ(lensFlare->GetColor(), ColorRGBA(1, 1, 1, 0));
    EXPECT_EQ(lensFlare->GetBrightness(), 1.0f);
    EXPECT_EQ(lensFlare->GetFadeSpeed(), 3.0f);
    // The value 6 is bits 1 and 2, so rays of a default flare pass through those two layers.
    EXPECT_EQ(lensFlare->GetIgnoreLayers(), 6u);

    Flare* flare = NewFlare(nullptr, 1);
    ASSERT_EQ(flare->GetElements().size(), 1u);
    const FlareElement& e = flare->GetElements()[0];
    EXPECT_EQ(e.m_ImageIndex, 0u);
    EXPECT_EQ(e.m_Size, 0.5f);
    EXPECT_EQ(e.m_Color, ColorRGBA(1, 1, 1, 0));
    EXPECT_TRUE(e.m_UseLightColor && e.m_Zoom && e.m_Fade);
    EXPECT_FALSE(e.m_Rotate);

    DynamicArray<uint8_t> bytes(kMemSerialization);
    BinaryWriteTransfer writer(bytes, 0);
    // The element is reached through a const reference, so the transfer is given a copy to work
    // on.
    FlareElement written = e;
    writer.Transfer(written, "element");
    EXPECT_EQ(writer.GetPosition(), 32u) << "four words, a colour and four bools, unpadded";
}

// A slot is an index into the fade list of every camera. When another flare takes over a freed
// slot, its fade must restart at 0 in all the lists, or the new flare would appear with the
// brightness of the old one.
TEST_F(FlareAndHaloTest, AFreedSlotIsReusedAtFadeZeroForEveryCamera)
{
    Camera* other = MakeCamera();
    FlareManager& manager = FlareManager::Get();
    LensFlare* flares[3] = {NewLensFlare(nullptr, Vector3f()), NewLensFlare(nullptr, Vector3f()),
                            NewLensFlare(nullptr, Vector3f())};
    manager.AddCamera(camera);
    manager.AddCamera(other);
    // A value other than 0 and 1 marks all entries, so a reset of the wrong slot, or of one camera
    // only, would be noticed.
    for (const Camera* c : {camera, (Camera*)other})
        for (float& fade : *manager.GetFades(c))
            fade = 0.5f;
    // The number is kept before disabling, because the component forgets its slot and reports -1
    // from then on.
    const int32_t freed = flares[1]->GetSlot();
    flares[1]->SetEnabled(false);
    EXPECT_EQ(flares[1]->GetSlot(), -1);
    EXPECT_FALSE(manager.GetSlot(freed)->used);
    LensFlare* added = NewLensFlare(nullptr, Vector3f());
    EXPECT_EQ(added->GetSlot(), freed);
    for (const Camera* c : {camera, (Camera*)other})
    {
        const std::vector<float>& fades = *manager.GetFades(c);
        EXPECT_EQ(fades[size_t(freed)], 0.0f);
        EXPECT_EQ(fades[size_t(flares[0]->GetSlot())], 0.5f);
        EXPECT_EQ(fades[size_t(flares[2]->GetSlot())], 0.5f);
    }
    // The fixture's clean-up removes only its own camera, so the second one is taken out here.
    manager.RemoveCamera(other);
}

// While registered, a component passes its changes on to its slot. Disabled, it keeps them to
// itself and hands them over when it is enabled again.
TEST_F(FlareAndHaloTest, TheSlotFollowsTheComponentWhileItIsRegistered)
{
    LensFlare* lensFlare = NewLensFlare(nullptr, Vector3f(1, 2, 3));
    const int32_t slot = lensFlare->GetSlot();
    lensFlare->SetEnabled(false);
    lensFlare->SetBrightness(0.25f);
    EXPECT_EQ(FlareManager::Get().GetSlot(slot)->brightness, 1.0f) << "a disabled flare keeps its slot as it was";
    // Enabling may give another slot, so the number is asked for again instead of reusing the one
    // above.
    lensFlare->SetEnabled(true);
    EXPECT_EQ(FlareManager::Get().GetSlot(lensFlare->GetSlot())->brightness, 0.25f);

    lensFlare->SetDirectional(true);
    Transform* transform = lensFlare->GetGameObject()->FindComponent<Transform>();
    // A quarter turn about y swings the forward axis from +z to +x, so the entry should hold (1,
    // 0, 0).
    transform->SetLocalRotation(EulerToQuaternion(Vector3f(0, 3.14159265f / 2, 0), kOrderZXY));
    // The component is told of the new rotation by a direct call, and the slot is read only after
    // that.
    lensFlare->OnTransformChanged();
    const FlareEntry& entry = *FlareManager::Get().GetSlot(lensFlare->GetSlot());
    EXPECT_TRUE(entry.directional);
    EXPECT_NEAR(entry.position.x, 1.0f, 1e-5f) << "the forward axis, not the position";
    // This is the check that decides: x is 1 for the forward axis and for the position (1, 2, 3)
    // alike, but z would be 3 if the position had been stored.
    EXPECT_NEAR(entry.position.z, 0.0f, 1e-5f);
}

// The layer component adds its camera to the flare table when enabled and removes it when
// disabled. The fades go with it, so they restart from 0.
TEST_F(FlareAndHaloTest, ReenablingAFlareLayerFadesEveryFlareInAgain)
{
    LensFlare* lensFlare = NewLensFlare(nullptr, Vector3f(0, 0, 10));
    FlareLayer* layer = Add<FlareLayer>(*camera->GetGameObject());
    // One update is enough to reach 1, since without a time manager the step counts as a whole
    // second.
    FlareManager::Get().UpdateVisibility();
    EXPECT_EQ((*FlareManager::Get().GetFades(camera))[size_t(lensFlare->GetSlot())], 1.0f);
    layer->SetEnabled(false);
    EXPECT_EQ(FlareManager::Get().GetFades(camera), nullptr);
    layer->SetEnabled(true);
    EXPECT_EQ((*FlareManager::Get().GetFades(camera))[size_t(lensFlare->GetSlot())], 0.0f);
}

TEST_F(FlareAndHaloTest, AFlareReadBackKeepsItsElementsInOrder)
{
    Flare* flare = NewFlare(nullptr, 3);
    // The indices 7, 8 and 9 differ from the default 0 and from each other, so lost, swapped or
    // defaulted elements all fail the comparison.
    for (uint32_t i = 0; i < 3; ++i)
        flare->GetElements()[i].m_ImageIndex = 7 + i;
    flare->SetTextureLayout(4);
    DynamicArray<uint8_t> bytes(kMemSerialization);
    WriteObjectToBuffer(bytes, *flare, 0);
    Flare* read = Own(Object::Produce<Flare>());
    ASSERT_TRUE(ReadObjectFromBuffer(*read, bytes, 0));
    ASSERT_EQ(read->GetElements().size(), 3u);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(read->GetElements()[i].m_ImageIndex, 7 + i);
    EXPECT_EQ(read->GetTextureLayout(), 4);
    EXPECT_TRUE(read->GetUseFog());
}

// With a speed of 3 and a step of 0.1 a fade rises by 0.3 and falls by 0.15, and it stays between
// 0 and 1.
TEST_F(FlareAndHaloTest, FadesRiseAtTheSpeedAndFallAtHalfIt)
{
    float fade = 0.0f;
    std::vector<float> seen{fade};
    for (int i = 0; i < 4; ++i)
        seen.push_back(fade = AdvanceFlareFade(fade, 1.0f, 3.0f, 0.1f));
    for (int i = 0; i < 2; ++i)
        seen.push_back(fade = AdvanceFlareFade(fade, 0.0f, 3.0f, 0.1f));
    // The start value is included, which makes 1 + 4 + 2 = 7 entries. The fourth rise would reach
    // 1.2 and is held at 1; the two falls then give 0.85 and 0.7.
    const float expected[] = {0.0f, 0.3f, 0.6f, 0.9f, 1.0f, 0.85f, 0.7f};
    ASSERT_EQ(seen.size(), std::size(expected));
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_NEAR(seen[i], expected[i], 1e-5f) << i;
    // Without a frame delta (no time manager) a step is a whole second.
    EXPECT_EQ(AdvanceFlareFade(0.0f, 1.0f, 3.0f, 1.0f), 1.0f);
    // A full second takes off 1.5, which is held at 0.
    EXPECT_EQ(AdvanceFlareFade(1.0f, 0.0f, 3.0f, 1.0f), 0.0f);
}

// Three flares on the view axis, with a far plane at 1000: one in front, one beyond the far plane
// and one behind the camera.
TEST_F(FlareAndHaloTest, VisibilityFadesInOnScreenAndOutBeyondTheFarPlane)
{
    LensFlare* near = NewLensFlare(nullptr, Vector3f(0, 0, 10));
    LensFlare* far = NewLensFlare(nullptr, Vector3f(0, 0, 2000));
    LensFlare* behind = NewLensFlare(nullptr, Vector3f(0, 0, -10));
    FlareManager::Get().AddCamera(camera);
    // The reference is taken after all the flares exist. Another flare could make the list grow
    // and leave the reference pointing at old storage.
    std::vector<float>& fades = *FlareManager::Get().GetFades(camera);
    // The fade starts at 1 so that the fall can be seen. From 0, a flare that was ignored and one
    // that faded out would look the same.
    fades[size_t(far->GetSlot())] = 1.0f;
    FlareManager::Get().UpdateVisibility();
    EXPECT_EQ(fades[size_t(near->GetSlot())], 1.0f) << "unblocked without a raycast service: fully on in one step";
    EXPECT_EQ(fades[size_t(far->GetSlot())], 0.0f);
    EXPECT_EQ(fades[size_t(behind->GetSlot())], 0.0f) << "behind the camera it projects onto the screen mirrored";
}

// Hits everything on the layers of its mask; remembers the last ray.
class FakeRaycast : public RaycastInterface
{
public:
    // Reports a hit when the ray's mask and the blocking layers share a bit. With no blocking
    // layers set, nothing is hit. The hit record is left unfilled, so a caller may use the
    // returned flag only.
    bool Raycast(const Vector3f& origin, const Vector3f& direction, float maxDistance, uint32_t layerMask, int32_t,
                 RaycastHit*) override
    {
        lastOrigin = origin;
        lastDirection = direction;
        lastDistance = maxDistance;
        lastMask = layerMask;
        return (layerMask & blockingLayers) != 0;
    }
    size_t RaycastAll(const Vector3f&, const Vector3f&, float, uint32_t, int32_t, std::vector<RaycastHit>&) override
    {
        return 0;
    }
    int32_t GetHitGameObject(const RaycastHit&) override { return 0; }
    size_t CollideParticlesWithWorld(const ParticleCollisionInput&, uint32_t, bool, int, bool,
                                     std::vector<ParticleCollisionRecord>&) override
    {
        return 0;
    }
    size_t CollideParticlesWithColliders(const ParticleCollisionInput&, const int32_t*, size_t, bool,
                                         std::vector<ParticleCollisionRecord>&) override
    {
        return 0;
    }
    uint32_t blockingLayers = 0;
    Vector3f lastOrigin, lastDirection;
    float lastDistance = 0;
    uint32_t lastMask = 0;
};

// The same flare is updated twice, once with a clear path and once blocked, so the raycast is the
// one thing that changes.
TEST_F(FlareAndHaloTest, ABlockedRayHidesTheFlare)
{
    FakeRaycast raycast;
    RaycastInterface* previous = GetRaycastInterface();
    SetRaycastInterface(&raycast);
    // The flare lies 10 units along +z from the camera, which gives the direction (0, 0, 1) and
    // the distance 10 expected below.
    LensFlare* lensFlare = NewLensFlare(nullptr, Vector3f(0, 0, 10));
    FlareManager::Get().AddCamera(camera);
    std::vector<float>& fades = *FlareManager::Get().GetFades(camera);
    FlareManager::Get().UpdateVisibility();
    EXPECT_EQ(fades[size_t(lensFlare->GetSlot())], 1.0f);
    EXPECT_EQ(raycast.lastDirection, Vector3f(0, 0, 1));
    EXPECT_EQ(raycast.lastDistance, 10.0f);
    EXPECT_EQ(raycast.lastMask, ~6u) << "the ignored layers do not hide it";
    // Bit 0 is not among the ignored bits 1 and 2, so it is part of the mask ~6 and the ray is
    // stopped. One step of 1.5 then takes the fade from 1 to 0.
    raycast.blockingLayers = 1;
    FlareManager::Get().UpdateVisibility();
    EXPECT_EQ(fades[size_t(lensFlare->GetSlot())], 0.0f);
    // The fake lives on this test's stack, so the global pointer has to be reset before it goes
    // out of scope.
    SetRaycastInterface(previous);
}

// An element is a quad of 4 vertices and 6 indices, so three make 12 and 18. The chunk is
// requested at exactly that size.
TEST_F(FlareAndHaloTest, AFlareOfThreeElementsIsTwelveVerticesInOneDraw)
{
    NewLensFlare(NewFlare(NewTexture(4), 3), Vector3f(0, 0, 10));
    FlareManager::Get().AddCamera(camera);
    RenderFlares();
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(Draws()[0].range.vertexCount, 12);
    EXPECT_EQ(Draws()[0].range.indexCount, 18);
    EXPECT_EQ(sprites.Geometry().chunks.back()->maxVertices, 12);
}

// Only neighbours with the same texture are merged. In ABA the two flares with A are separated by
// B and need three draws; in AAB the first two share one, which leaves two.
TEST_F(FlareAndHaloTest, FlaresSharingATextureInARowShareADraw)
{
    struct Case
    {
        const char* order;
        size_t draws;
    };
    for (const Case& c : {Case{"ABA", 3}, Case{"AAB", 2}})
    {
        Texture* textures[2] = {NewTexture(4), NewTexture(8)};
        std::vector<LensFlare*> made;
        // The letters index the texture pair: 'A' picks 0 and 'B' picks 1.
        for (const char* t = c.order; *t != '\0'; ++t)
            made.push_back(NewLensFlare(NewFlare(textures[*t - 'A'], 1), Vector3f(0, 0, 10)));
        FlareManager::Get().AddCamera(camera);
        // The device keeps its records across the loop, so those of the previous case are dropped
        // before counting.
        sprites.Geometry().draws.clear();
        RenderFlares();
        EXPECT_EQ(Draws().size(), c.draws) << c.order;
        // Disabling frees the slots. Otherwise the flares of the first case would be drawn again
        // and counted in the second.
        for (LensFlare* lensFlare : made)
            lensFlare->SetEnabled(false);
    }
}

// The insets 0.125 and 0.0625 are half a texel of a texture 4 wide and 8 high: 0.5 / 4 and 0.5 /
// 8.
TEST_F(FlareAndHaloTest, LayoutRectanglesAreInsetByHalfATexelAndNotClamped)
{
    const FlareLayoutRect whole = GetFlareLayoutRect(0, 2, 0.125f, 0.0625f);
    EXPECT_EQ(whole.u0, 0.125f);
    EXPECT_EQ(whole.u1, 0.875f);
    // Image 1 of layout 2 covers 1 to 2 in height and is inset to 1.0625 and 1.9375. The values
    // lie above 1 and are left that way.
    const FlareLayoutRect below = GetFlareLayoutRect(1, 2, 0.125f, 0.0625f);
    EXPECT_EQ(below.w0, 1.0625f);
    EXPECT_EQ(below.w1, 1.9375f);
    const FlareLayoutRect medium = GetFlareLayoutRect(1, 1, 0.125f, 0.0625f);
    EXPECT_EQ(medium.u0, 0.0f) << "images 0 to 2 of layout 1 start at their cell's edges";
    EXPECT_EQ(medium.w0, 0.5f);
}

// One halo of colour (200, 100, 40, 255) at a view depth.
HaloEntry HaloAt(float depth, float size = 1.0f)
{
    HaloEntry entry;
    entry.color = ColorRGBA32(200, 100, 40, 255);
    entry.size = size;
    // View space looks along -z, so a halo in front of the camera has a negative depth.
    entry.viewPosition = Vector3f(0, 0, depth);
    return entry;
}

// For a halo of size 1 the colour is full from a distance of 2, goes down on the way to 1 and is 0
// there.
TEST_F(FlareAndHaloTest, HalosFadeFromTwoRadiiToOne)
{
    struct Case
    {
        float depth;
        ColorRGBA32 color;
    };
    const Case cases[] = {{-3.0f, ColorRGBA32(200, 100, 40, 255)},
                          {-1.5f, ColorRGBA32(200 * 129 / 256, 100 * 129 / 256, 40 * 129 / 256, 255 * 129 / 256)},
                          {-1.0f, ColorRGBA32(0, 0, 0, 0)}};
    for (const Case& c : cases)
    {
        SpriteVertex vertices[21];
        BuildHaloVertices(HaloAt(c.depth), Vector3f(), false, vertices);
        // A halo is 21 vertices with the centre first. Checking the first and the last shows that
        // the colour reaches both ends of the run.
        EXPECT_EQ(vertices[0].color, c.color) << c.depth;
        EXPECT_EQ(vertices[20].color, c.color) << c.depth;
        EXPECT_NEAR(vertices[0].z, c.depth + 0.333f, 1e-6f) << "the centre lies nearer the camera";
        // Vertex 2 is the middle of the left edge: one radius to the left, with u at 0 and v half
        // way.
        EXPECT_EQ(vertices[2].x, -1.0f);
        EXPECT_EQ(vertices[2].u, 0.0f);
        EXPECT_EQ(vertices[2].v, 0.5f);
    }
}

// Adds 68 halos, of which two must be left out: one nearer than its radius and one on a layer the
// camera does not show.
TEST_F(FlareAndHaloTest, HalosInFrontAreDrawnInOneCall)
{
    HaloManager halos;
    for (int i = 0; i < 65; ++i)
    {
        const int32_t handle = halos.AddHalo();
        halos.UpdateHalo(handle, Vector3f(0, 0, 10), ColorRGBA32(255, 255, 255, 255), 1.0f, 1);
    }
    // At a distance equal to its radius a halo has faded to 0 but still puts its vertices in the
    // draw; at 0.9 it is dropped. That puts the limit just below one radius.
    for (float depth : {1.0f, 0.9f})
        halos.UpdateHalo(halos.AddHalo(), Vector3f(0, 0, depth), ColorRGBA32(255, 255, 255, 255), 1.0f, 1);
    const int32_t hidden = halos.AddHalo();
    halos.UpdateHalo(hidden, Vector3f(0, 0, 10), ColorRGBA32(255, 255, 255, 255), 1.0f, 1u << 5);
    // Clears bit 5 alone, the layer of the halo added last, so the others stay visible.
    camera->SetCullingMask(~(1u << 5));
    halos.RenderHalos(nullptr, *GetShaderGlobalState(), camera->GetWorldToCameraMatrix());
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(Draws()[0].range.vertexCount, 66 * 21) << "65 halos and the one at one radius; not the one nearer";
    EXPECT_EQ(sprites.Geometry().chunks.back()->topology, int32_t(kTopologyTriangleStrip));
    EXPECT_EQ(halos.FindHalo(hidden)->viewPosition.z, -10.0f) << "a culled halo's view position is still stored";

    // The records are not cleared, so the count staying at 1 means that this call added none.
    halos.RenderHalos(ShaderWithPasses("Replacement", 1), *GetShaderGlobalState(), camera->GetWorldToCameraMatrix());
    EXPECT_EQ(Draws().size(), 1u) << "a camera with a replacement shader draws no halos";
}

// A new handle is the last entry's plus 1, so removing the last one makes its number available
// again, while a gap in the middle is not filled.
TEST_F(FlareAndHaloTest, HaloHandlesCountOnFromTheLastEntry)
{
    HaloManager halos;
    EXPECT_EQ(halos.AddHalo(), 1);
    EXPECT_EQ(halos.AddHalo(), 2);
    EXPECT_EQ(halos.AddHalo(), 3);
    halos.RemoveHalo(3);
    EXPECT_EQ(halos.AddHalo(), 3);
    // Removing from the middle must not renumber the others: 1 and 3 are still found under their
    // old handles.
    halos.RemoveHalo(2);
    EXPECT_EQ(halos.GetHaloCount(), 2u);
    EXPECT_NE(halos.FindHalo(1), nullptr);
    EXPECT_NE(halos.FindHalo(3), nullptr);
    EXPECT_EQ(halos.FindHalo(2), nullptr);

    GameObject* go = MakeObject();
    // The layer is set before the component is added, so the halo registers with it: layer 3
    // becomes the mask 1 << 3 = 8.
    go->SetLayer(3);
    Halo* halo = Add<Halo>(*go);
    ASSERT_NE(halo->GetHandle(), 0);
    // The component uses the shared manager and not the local one above, so its handle has to be
    // looked up there.
    const HaloEntry* entry = GetHaloManager().FindHalo(halo->GetHandle());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->color, ColorRGBA32(128, 128, 128, 255));
    EXPECT_EQ(entry->size, 5.0f);
    EXPECT_EQ(entry->layerMask, 1u << 3);
    halo->SetEnabled(false);
    // Handles start at 1, which leaves 0 free to mean that the component has no entry.
    EXPECT_EQ(halo->GetHandle(), 0);
}
} // namespace
