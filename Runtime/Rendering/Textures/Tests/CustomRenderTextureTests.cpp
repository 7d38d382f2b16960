/*
 * Tests how custom render textures turn update requests into draws, using a device that logs its
 * calls instead of a real GPU. A test builds a texture, sets its zones or modes, and queues an
 * update; the manager's FrameUpdate then carries out the request, and the test reads the logged
 * lines or the zone arrays left on the texture. All tests share one manager, so the fixture shuts
 * it down before and after each of them. Textures reach the manager when they awake, which is why
 * the setup helper ends with that call.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Foundation/Serialize/BinaryReadTransfer.h"
#include "Runtime/Foundation/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Rendering/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Rendering/TextureDrawing/CustomRenderTexture.h"
#include "Runtime/Rendering/TextureDrawing/CustomRenderTextureManager.h"

namespace
{
// Skips names already registered, so these classes can also be added by another test file's
// registration function.
void RegisterCustomTextureClasses(TypeRegistry& registry)
{
    for (auto [name, add] : {std::pair{"RenderTexture", &RenderTexture::RegisterClass},
                             {"CustomRenderTexture", &CustomRenderTexture::RegisterClass}})
        if (registry.FindByName(name) == nullptr)
            add(registry);
}
const TypeSystemTestRegistration s_Registration(&RegisterCustomTextureClasses);

// Builds a zone that differs only in the plane: z is centred on 0.5 with size 1 and so covers the
// full depth. The default pass of -1 names no particular shader pass.
UpdateZoneInfo Zone(float x, float y, float w, float h, int pass = -1)
{
    UpdateZoneInfo zone;
    zone.updateZoneCenter = Vector3f(x, y, 0.5f);
    zone.updateZoneSize = Vector3f(w, h, 1.0f);
    zone.passIndex = pass;
    return zone;
}

// Fixture with a shader global state and a manager free of earlier textures and requests. The
// exact counts in the request test depend on that clean start. On the way out the base class is
// torn down first, while the global state still exists, and the state is destroyed last.
class CustomRenderTextureTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        context = CreateShaderGlobalState(false);
        GetCustomRenderTextureManager().Shutdown();
    }
    void TearDown() override
    {
        CameraTest::TearDown();
        GetCustomRenderTextureManager().Shutdown();
        DestroyShaderGlobalState();
    }
    // A 2D texture (or the given dimension) updated on demand.
    CustomRenderTexture* NewTexture(int width, int height, Material* material, int dimension = kTexDim2D, int depth = 1)
    {
        CustomRenderTexture* texture = Own(Object::Produce<CustomRenderTexture>());
        texture->SetName("Custom");
        texture->SetWidth(width);
        texture->SetHeight(height);
        texture->SetDimension(dimension);
        texture->SetVolumeDepth(depth);
        texture->SetMaterial(material);
        texture->SetUpdateMode(kCustomRenderTextureOnDemand);
        // Comes after the setters so that the texture awakes with its final size, material and
        // mode. From here on the manager knows the texture.
        texture->OnCreatedOrLoaded(kAwakeModeDefault);
        return texture;
    }
    // Two passes by default, so that zones and textures can name pass 1 as well as pass 0.
    Material* ZoneMaterial(int passes = 2)
    {
        return Own(Material::CreateMaterial(ShaderWithPasses("Zones", passes), 0));
    }
    std::vector<std::string> Lines(const char* prefix) const
    {
        std::vector<std::string> lines;
        // With a start position of 0, rfind can only match at the beginning of the line, which
        // makes this a prefix test. Matches keep the order of the log.
        for (const std::string& line : device.GetLog())
            if (line.rfind(prefix, 0) == 0)
                lines.push_back(line);
        return lines;
    }
    // Queues one update, runs a frame and returns one line per draw call. The log is cleared just
    // before the frame, so calls made while the test was setting up do not count. Any other work
    // pending in the manager would run in the same frame.
    std::vector<std::string> UpdateOnce(CustomRenderTexture& texture)
    {
        texture.Update(1);
        device.ClearLog();
        GetCustomRenderTextureManager().FrameUpdate(true);
        return Lines("DrawNullGeometry");
    }
    ShaderGlobalState* context = nullptr;
};

TEST_F(CustomRenderTextureTest, ZonesAreDrawnInGroupsOfOnePassAndAtMostSixteen)
{
    Material* material = ZoneMaterial();
    CustomRenderTexture* texture = NewTexture(64, 64, material);

    // No zones were set, so the update falls back to a single zone over the whole texture. The
    // middle argument is the vertex count: 6 per zone, for two triangles.
    EXPECT_EQ(UpdateOnce(*texture), (std::vector<std::string>{"DrawNullGeometry(0, 6, 1)"})) << "one whole zone";
    ASSERT_EQ(texture->GetZoneCenters().size(), 1u);
    EXPECT_EQ(texture->GetZoneCenters()[0], Vector4f(0.5f, 0.5f, 0.5f, 0.0f));
    EXPECT_EQ(texture->GetZoneSizesAndRotations()[0], Vector4f(1.0f, 1.0f, 1.0f, 0.0f));

    // The zones name different passes and so cannot share a draw, although two zones would easily
    // fit in one.
    const UpdateZoneInfo two[] = {Zone(0.25f, 0.5f, 0.5f, 1.0f, 0), Zone(0.75f, 0.5f, 0.5f, 1.0f, 1)};
    texture->SetUpdateZones(two, 2);
    EXPECT_EQ(UpdateOnce(*texture).size(), 2u) << "two passes, two draws";

    // One draw takes at most 16 zones, so 20 are split into 16 and 4: 16 * 6 = 96 vertices, then 4
    // * 6 = 24.
    std::vector<UpdateZoneInfo> twenty(20, Zone(0.5f, 0.5f, 0.1f, 0.1f));
    texture->SetUpdateZones(twenty.data(), twenty.size());
    EXPECT_EQ(UpdateOnce(*texture),
              (std::vector<std::string>{"DrawNullGeometry(0, 96, 1)", "DrawNullGeometry(0, 24, 1)"}));
}

TEST_F(CustomRenderTextureTest, WrappedZonesRepeatOnTheOppositeSide)
{
    CustomRenderTexture* texture = NewTexture(64, 64, ZoneMaterial());
    // The zone spans x from 0.85 to 1.05 and overhangs the right edge by 0.05. Wrapping adds a
    // copy centred at 0.95 - 1 = -0.05, which fills 0 to 0.05 on the left. Two zones make 12
    // vertices, and the copy keeps the primitive id of its source, 0.
    const UpdateZoneInfo zone = Zone(0.95f, 0.5f, 0.2f, 0.2f);
    texture->SetUpdateZones(&zone, 1);
    texture->SetWrapUpdateZones(true);
    EXPECT_EQ(UpdateOnce(*texture), (std::vector<std::string>{"DrawNullGeometry(0, 12, 1)"}));
    ASSERT_EQ(texture->GetZoneCenters().size(), 2u);
    EXPECT_NEAR(texture->GetZoneCenters()[1].x, -0.05f, 1e-6f);
    EXPECT_EQ(texture->GetZoneCenters()[1].y, 0.5f);
    EXPECT_EQ(texture->GetZonePrimitiveIDs()[1], 0.0f);

    // A zone in a corner joining a group of 13 brings three copies: the group
    // of 17 is drawn in parts the shader arrays can hold.
    std::vector<UpdateZoneInfo> zones(13, Zone(0.5f, 0.5f, 0.1f, 0.1f));
    // This zone overhangs in both x and y, so it is copied across each edge and across the corner.
    // That gives 13 + 1 + 3 = 17 zones, drawn as 16 (96 vertices) and 1 (6 vertices). The split
    // happens only when drawing; the group itself stays whole.
    zones.push_back(Zone(0.95f, 0.95f, 0.2f, 0.2f));
    texture->SetUpdateZones(zones.data(), zones.size());
    EXPECT_EQ(UpdateOnce(*texture),
              (std::vector<std::string>{"DrawNullGeometry(0, 96, 1)", "DrawNullGeometry(0, 6, 1)"}));
    ASSERT_EQ(texture->GetZoneGroups().size(), 1u);
    EXPECT_EQ(texture->GetZoneGroups()[0].zoneCount, 17);
}

TEST_F(CustomRenderTextureTest, ZoneSpaceConversionAndVolumeSlices)
{
    CustomRenderTexture* texture = NewTexture(256, 128, ZoneMaterial(), kTexDim3D, 4);
    UpdateZoneInfo zone = Zone(0.5f, 0.5f, 1.0f, 1.0f);
    // In z the zone runs from -0.25 to 0.25, which is -1 to 1 in units of the 4 slices. The start
    // is clamped to 0 and the end is exclusive, so only slice 0 is updated.
    zone.updateZoneCenter.z = 0.0f;
    zone.updateZoneSize.z = 0.5f;
    texture->SetUpdateZones(&zone, 1);
    int first = -1, end = -1;
    // A zone reaching below slice 0 updates from slice 0.
    CustomRenderTextureManager::GetUpdateSliceRange(*texture, first, end);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(end, 1);
    // Changing the space converts the stored zones instead of reinterpreting their numbers: 0.5 *
    // 256 = 128, 0.5 * 128 = 64, and a z size of 0.5 * 4 = 2.
    texture->SetUpdateZoneSpace(kCustomRenderTextureZonePixel);
    EXPECT_EQ(texture->GetUpdateZones()[0].updateZoneCenter, Vector3f(128.0f, 64.0f, 0.0f));
    EXPECT_EQ(texture->GetUpdateZones()[0].updateZoneSize, Vector3f(256.0f, 128.0f, 2.0f));
    zone = texture->GetUpdateZones()[0];
    // Centre 3 and size 4 reach from slice 1 to 5. The end is clamped to the depth of 4, which
    // leaves slices 1, 2 and 3 and so three draws.
    zone.updateZoneCenter.z = 3.0f;
    zone.updateZoneSize.z = 4.0f;
    texture->SetUpdateZones(&zone, 1);
    CustomRenderTextureManager::GetUpdateSliceRange(*texture, first, end);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(end, 4) << "slices past the last are not drawn";
    EXPECT_EQ(UpdateOnce(*texture).size(), 3u);
}

TEST_F(CustomRenderTextureTest, ACubeUpdatesTheFacesOfItsMask)
{
    CustomRenderTexture* texture = NewTexture(16, 16, ZoneMaterial(), kTexDimCube);
    // 5 is binary 101, which selects faces 0 and 2, with one draw for each.
    texture->SetCubemapFaceMask(5);
    EXPECT_EQ(UpdateOnce(*texture).size(), 2u);
    EXPECT_EQ(texture->GetDataDepth(), 6);
}

// A samples B, yet A is created first and asks for its update first. Only the recorded dependency
// can put B ahead of it. The sizes differ so that the viewport lines tell which texture is being
// drawn.
TEST_F(CustomRenderTextureTest, ATextureUpdatesAfterTheTexturesItSamples)
{
    ShaderText text = MakeSimpleShaderText("Reads", "void main() {}\n", "void main() {}\n");
    text.properties.push_back(MakeShaderProperty("_Source", kSerializedPropTexture, 0, 0, 0, 0, "white", 2));
    Material* readsB = Own(Material::CreateMaterial(LoadShader(text), 0));
    CustomRenderTexture* a = NewTexture(8, 8, readsB);
    CustomRenderTexture* b = NewTexture(16, 16, ZoneMaterial());
    FastPropertyName source;
    source.Init("_Source");
    readsB->SetTexture(source, b);
    CustomRenderTextureManager& manager = GetCustomRenderTextureManager();
    // Records the link on both sides, as an instance id in A's set of dependencies and in B's set
    // of users.
    manager.RefreshDependencies(*a);
    EXPECT_EQ(a->GetDependsOn().count(b->GetInstanceID()), 1u);
    EXPECT_EQ(b->GetUsedBy().count(a->GetInstanceID()), 1u);

    a->Update(1);
    b->Update(1);
    device.ClearLog();
    manager.FrameUpdate(true);
    std::vector<std::string> viewports = Lines("SetViewport");
    // Collapses runs of the same viewport, so setting it more than once for one target does not
    // disturb the order check.
    viewports.erase(std::unique(viewports.begin(), viewports.end()), viewports.end());
    ASSERT_GE(viewports.size(), 2u);
    EXPECT_EQ(viewports[0], "SetViewport({0, 0, 16, 16})") << "B first";
    EXPECT_EQ(viewports[1], "SetViewport({0, 0, 8, 8})");
}

TEST_F(CustomRenderTextureTest, RequestsFollowTheModes)
{
    Material* material = ZoneMaterial();
    CustomRenderTexture* texture = NewTexture(8, 8, material);
    CustomRenderTextureManager& manager = GetCustomRenderTextureManager();
    EXPECT_TRUE(manager.IsRegistered(*texture));
    // A count of 2 takes up two places in the request list, which the mode changes below then
    // remove one at a time.
    texture->Update(2);
    texture->Initialize();
    EXPECT_EQ(manager.GetUpdateRequests().size(), 2u);
    EXPECT_EQ(manager.GetInitRequests().size(), 1u);
    // Each mode change registers the texture again and takes one update request away: 2 becomes 1
    // here, and 0 after the initialisation mode changes.
    texture->SetUpdateMode(kCustomRenderTextureRealtime);
    EXPECT_EQ(manager.GetUpdateRequests().size(), 1u) << "one request leaves";
    texture->SetInitializationMode(kCustomRenderTextureRealtime);
    EXPECT_TRUE(manager.GetUpdateRequests().empty()) << "and one more at each re-registration";
    EXPECT_TRUE(manager.GetInitRequests().empty());
    EXPECT_EQ(manager.GetRealtimeUpdates().size(), 1u);
    EXPECT_EQ(manager.GetRealtimeInits().size(), 1u);
    texture->Update(3);
    EXPECT_TRUE(manager.GetUpdateRequests().empty()) << "realtime textures are not queued";

    // Initialised without a material of its own: cleared to the colour.
    texture->SetInitializationColor(ColorRGBA(0.0f, 0.0f, 1.0f, 1.0f));
    device.ClearLog();
    manager.FrameUpdate(true);
    EXPECT_EQ(Lines("Clear(").size(), 1u);
    EXPECT_EQ(Lines("Clear(")[0], "Clear(1, {0, 0, 1, 1}, 1, 0)");
}

TEST_F(CustomRenderTextureTest, AnOutOfRangePassIsReplacedByZero)
{
    Material* material = ZoneMaterial(2);
    material->SetName("Two Passes");
    CustomRenderTexture* texture = NewTexture(8, 8, material);
    // Pass 1 is the last valid index of a two-pass material. Index 2 is the first invalid one and
    // is replaced by 0, not clamped to 1, with one logged message.
    texture->SetShaderPass(1);
    EXPECT_EQ(texture->GetShaderPass(), 1u);
    LogCapture log;
    texture->SetShaderPass(2);
    EXPECT_EQ(log.Count("Trying to set a non existing pass 2 on material Two Passes for Custom Texture Custom. "
                        "Setting pass to 0 instead."),
              1u);
    EXPECT_EQ(texture->GetShaderPass(), 0u);
}

TEST_F(CustomRenderTextureTest, DoubleBufferingKeepsASecondBufferInStep)
{
    CustomRenderTexture* texture = NewTexture(8, 4, ZoneMaterial());
    texture->SetDoubleBuffered(true);
    // The second buffer is looked up only after a frame has run, both when the flag is switched on
    // and when it is switched off.
    UpdateOnce(*texture);
    RenderTexture* second = texture->GetSecondBuffer();
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second->GetName(), "Custom_2");
    EXPECT_EQ(second->GetHideFlags(), 61u);
    EXPECT_EQ(second->GetWidth(), 8);
    EXPECT_EQ(second->GetHeight(), 4);
    EXPECT_EQ(RenderTexture::GetActive(0), nullptr) << "the previous target is put back";
    texture->SetDoubleBuffered(false);
    UpdateOnce(*texture);
    EXPECT_EQ(texture->GetSecondBuffer(), nullptr);
}
} // namespace

namespace
{
// Writes a configured texture to bytes and reads them into a fresh object. The numbers are binary
// fractions such as 0.25 and 0.75, so exact comparison is sound. The zones differ in pass and
// centre, which would reveal swapped or repeated entries.
TEST_F(CustomRenderTextureTest, TheStoredFormReadsBackItsFields)
{
    Material* material = ZoneMaterial();
    CustomRenderTexture* source = NewTexture(32, 16, material);
    const UpdateZoneInfo zones[2] = {Zone(0.25f, 0.5f, 0.5f, 1.0f, 1), Zone(0.75f, 0.5f, 0.5f, 1.0f)};
    source->SetUpdateZones(zones, 2);
    source->SetInitializationColor(ColorRGBA(0.5f, 0.25f, 0.0f, 1.0f));
    source->SetUpdatePeriod(0.5f);
    source->SetCubemapFaceMask(5);
    source->SetDoubleBuffered(true);
    source->SetWrapUpdateZones(true);
    source->SetShaderPass(1);
    // The writer lives in its own block, so it is finished with the buffer before the reader takes
    // its pointer and size.
    DynamicArray<uint8_t> bytes(kMemTempAlloc);
    {
        BinaryWriteTransfer writer(bytes, 0);
        source->TransferBinaryWrite(writer);
    }
    CustomRenderTexture* read = Own(Object::Produce<CustomRenderTexture>());
    BinaryReadTransfer reader(bytes.Data(), bytes.Size(), 0, kMemBaseObject);
    read->TransferBinaryRead(reader);
    EXPECT_EQ(read->GetWidth(), 32);
    // The material is stored as a reference, so reading must lead back to the same object and not
    // to a copy.
    EXPECT_EQ(read->GetMaterial(), material);
    EXPECT_EQ(read->GetInitializationColor(), ColorRGBA(0.5f, 0.25f, 0.0f, 1.0f));
    EXPECT_EQ(read->GetUpdateMode(), kCustomRenderTextureOnDemand);
    EXPECT_EQ(read->GetUpdatePeriod(), 0.5f);
    EXPECT_EQ(read->GetCubemapFaceMask(), 5u);
    EXPECT_TRUE(read->GetDoubleBuffered());
    EXPECT_TRUE(read->GetWrapUpdateZones());
    EXPECT_EQ(read->GetShaderPass(), 1u);
    ASSERT_EQ(read->GetUpdateZones().size(), 2u);
    EXPECT_EQ(read->GetUpdateZones()[0].passIndex, 1);
    EXPECT_EQ(read->GetUpdateZones()[1].updateZoneCenter, Vector3f(0.75f, 0.5f, 0.5f));
    // The read object never had its awake call, unlike those from NewTexture, so the manager must
    // not know it yet.
    EXPECT_FALSE(GetCustomRenderTextureManager().IsRegistered(*read)) << "it joins the manager when it awakes";
}
} // namespace
