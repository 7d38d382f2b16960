// The albedo render on the OpenGL device (Mesa's llvmpipe through
// surfaceless EGL), in a child process of its own: four composed cubes of
// the lit sample shader, each placed by its realtime scale-offset in one
// quadrant of a 6 x 6 render, make a checker whose cells are 3 texels wide;
// the render is dilated and halved into 3 x 3 texels.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/GI/Tests/GIGLTestSupport.h"
#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/GI/Realtime/EnlightenRuntimeManager.h"
#include "Runtime/GI/Realtime/GIAlbedo.h"
#include "Runtime/GI/Realtime/RadiosityData.h"
#include "Runtime/GI/RadiosityKit/InputBuffers.h"
#include "Runtime/GI/Tests/GITestSupport.h"
#include "Tools/GI/GIDataWriter.h"
#include "Tools/Testing/TemporaryFolder.h"
// The child-process runner, compiled into this program once, here.
#include "Runtime/GfxDevice/opengles/Tests/GLTestProcess.cpp"
#include "Runtime/Rendering/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Rendering/Lighting/Light.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Mesh/MeshFilter.h"
#include "Runtime/Rendering/Renderers/MeshRenderer.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexture.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexturePool.h"
#include "Runtime/Rendering/Shaders/ScriptMapper.h"
#include "Runtime/Rendering/Tests/ComposedGLChildScene.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/Landscape/Terrain/Terrain.h"
#include "Runtime/Landscape/Terrain/TerrainData.h"
#include "Runtime/Landscape/Terrain/TerrainManager.h"
#include "Tools/ShaderWriter/SampleShaders.h"

namespace
{
void RegisterAlbedoGLClasses(TypeRegistry& registry)
{
    RegisterMissingTestClasses(registry, {{"Mesh", &Mesh::RegisterClass},
                                          {"MeshFilter", &MeshFilter::RegisterClass},
                                          {"MeshRenderer", &MeshRenderer::RegisterClass},
                                          {"Light", &Light::RegisterClass},
                                          {"Texture2D", &Texture2D::RegisterClass},
                                          {"RenderTexture", &RenderTexture::RegisterClass},
                                          {"ScriptMapper", &ScriptMapper::RegisterClass},
                                          {"TerrainData", &TerrainData::RegisterClass},
                                          {"Terrain", &Terrain::RegisterClass}});
}
const TypeSystemTestRegistration s_Registration(&RegisterAlbedoGLClasses);

constexpr int kRender = 6, kOut = kRender / 2;
// The cells' colours (bytes) in the order of the cubes: (u, v) quadrants
// (0, 0), (1, 0), (0, 1), (1, 1).
constexpr int kCells[4][3] = {{204, 51, 51}, {51, 204, 51}, {51, 51, 204}, {153, 153, 153}};
const char* const kDescription = "product Checker\n"
                                 "shader \"Sample/Lit Color\" lit\n"
                                 "material A \"Sample/Lit Color\" color 0.8 0.2 0.2 1\n"
                                 "material B \"Sample/Lit Color\" color 0.2 0.8 0.2 1\n"
                                 "material C \"Sample/Lit Color\" color 0.2 0.2 0.8 1\n"
                                 "material D \"Sample/Lit Color\" color 0.6 0.6 0.6 1\n"
                                 "scene Assets/Scenes/Checker.sorvi\n"
                                 "object A position 0 0 0 mesh Cube material A components MeshFilter MeshRenderer\n"
                                 "object B position 2 0 0 mesh Cube material B components MeshFilter MeshRenderer\n"
                                 "object C position 4 0 0 mesh Cube material C components MeshFilter MeshRenderer\n"
                                 "object D position 6 0 0 mesh Cube material D components MeshFilter MeshRenderer\n"
                                 "realtime-gi A face +y output 2 clusters 1 albedo 0.8 0.2 0.2\n"
                                 "realtime-gi B face +y output 2 clusters 1 albedo 0.2 0.8 0.2\n"
                                 "realtime-gi C face +y output 2 clusters 1 albedo 0.2 0.2 0.8\n"
                                 "realtime-gi D face +y output 2 clusters 1 albedo 0.6 0.6 0.6\n";

std::string Hex(const std::vector<uint8_t>& bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t b : bytes)
        text += std::string(1, kDigits[b >> 4]) + kDigits[b & 15];
    return text;
}

class GIAlbedoGLChild : public CameraTest
{
};

TEST_F(GIAlbedoGLChild, DISABLED_Scenario)
{
    {
        ComposedGLChildScene scene("Checker", kDescription);
        GfxDevice* gfx = scene.Device();
        ASSERT_NE(gfx, nullptr);
        ReportGLChildValue("complaint", scene.Complaint().empty() ? "none" : scene.Complaint());
        std::vector<GIRendererItem> items;
        for (const char* name : {"A", "B", "C", "D"})
            for (GameObject* gameObject : scene.GameObjects())
                if (std::string(gameObject->GetName()) == name)
                    if (auto* renderer =
                            ObjectCast<MeshRenderer>(gameObject->FindComponentOfType(TypeOf<MeshRenderer>())))
                    {
                        GIRendererItem item;
                        item.instanceID = renderer->GetInstanceID();
                        const int cell = int(items.size());
                        const float st[4] = {0.5f, 0.5f, 0.5f * float(cell % 2), 0.5f * float(cell / 2)};
                        std::copy(st, st + 4, item.scaleOffset);
                        items.push_back(item);
                    }
        ReportGLChildValue("items", (long long)items.size());
        const GITestSupport::TemporaryPoolScope pool;
        if (scene.Complaint().empty() && items.size() == 4)
        {
            gfx->BeginFrame();
            std::vector<uint8_t> out(size_t(kOut * kOut * 4));
            const bool rendered = RenderGIAlbedo(kRender, kRender, items, out.data(), kGIMetaAlbedo, nullptr);
            gfx->EndFrame();
            ReportGLChildValue("rendered", (long long)rendered);
            ReportGLChildValue("albedo", Hex(out));
        }
    }
    SetGfxDeviceForThread(&device);
}

// Each output texel is the truncated mean of its 2 x 2 block of the render,
// whose texel (x, y) lies in the cell of quadrant (x / 3, y / 3); the bytes
// come red, green, blue, alpha.
TEST(GIAlbedoRenderGL, TheCheckerIsDilatedAndHalvedIntoTheBoxAverageInRGBAOrder)
{
    const GLChildResult result = GITestSupport::RunHeadlessGLChild("GIAlbedoGLChild.DISABLED_Scenario");
    ASSERT_EQ(result.exitCode, 0) << result.output.substr(0, 4000);
    ASSERT_EQ(result.Get("complaint"), "none");
    ASSERT_EQ(result.GetInt("items"), 4);
    ASSERT_EQ(result.GetInt("rendered"), 1);
    std::vector<uint8_t> expected;
    for (int y = 0; y < kOut; ++y)
        for (int x = 0; x < kOut; ++x)
        {
            int sums[3] = {0, 0, 0};
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                {
                    const int rx = 2 * x + dx, ry = 2 * y + dy;
                    const int* cell = kCells[(rx / 3) + 2 * (ry / 3)];
                    for (int c = 0; c < 3; ++c)
                        sums[c] += cell[c];
                }
            for (int c = 0; c < 3; ++c)
                expected.push_back(uint8_t(sums[c] / 4));
            expected.push_back(255);
        }
    EXPECT_EQ(result.Get("albedo"), Hex(expected));
}
// A terrain of one orange layer, its terrain manager and the built-in
// "Diffuse" (the base map's shader, every terrain shader falling back to it)
// in the script mapper: the terrain item's albedo is its base map's colour.
class GITerrainAlbedoGLChild : public CameraTest
{
};

// An orange layer under the terrain's left half, a blue one under its right.
const char* const kTerrainDescription = "product TerrainAlbedo\n"
                                        "terrain Field resolution 33 size 4 1 4 base-map 16\n"
                                        "terrain-layer Field color 0.8 0.4 0.2 1 tile 4 4\n"
                                        "terrain-layer Field color 0.2 0.4 0.8 1 tile 4 4\n"
                                        "terrain-paint Field 1 0.5 0 1 1\n"
                                        "scene Assets/Scenes/Field.sorvi\n"
                                        "object Ground terrain-data Field components Terrain\n";
constexpr int kOrange[3] = {204, 102, 51}, kBlue[3] = {51, 102, 204};
// The items' chunks: the whole terrain, its right half, its left half.
constexpr float kTerrainChunks[3][4] = {{1, 1, 0, 0}, {0.5f, 1, 0.5f, 0}, {0.5f, 1, 0, 0}};

// A system of the terrain alone, its 4 x 4 output in two clusters side by
// side, refreshed as the frame update refreshes it: each cluster's albedo
// (bytes of 0..255) as "r g b r g b", or the step that failed.
std::string RefreshTerrainSystem(Terrain& terrain)
{
    const GITestSupport::KitAllocatorScope kit;
    const TemporaryFolder folder("sorvi-gi-terrain");
    Hash128 inputHash, radiosityHash;
    for (int i = 0; i < 16; ++i)
        inputHash.bytes[i] = uint8_t(0x10 + i), radiosityHash.bytes[i] = uint8_t(0xA0 + i);
    GIDataWriter::Quad field{};
    const float corner[3] = {0, 0, 0}, edgeU[3] = {4, 0, 0}, edgeV[3] = {0, 0, 4};
    std::copy(corner, corner + 3, field.corner), std::copy(edgeU, edgeU + 3, field.edgeU);
    std::copy(edgeV, edgeV + 3, field.edgeV);
    field.clustersU = 2, field.clustersV = 1;
    field.outputWidth = field.outputHeight = 4;
    if (!GIDataWriter::WriteSystem(folder.Path(), radiosityHash, GIDataWriter::BuildSystem({field}, inputHash)))
        return "not written";
    Object* const previous = GlobalManagerSlots::GetManager(kLightmapSettingsSlot);
    LightmapSettings* settings = Object::Produce<LightmapSettings>();
    settings->Reset();
    GlobalManagerSlots::SetManager(kLightmapSettingsSlot, settings);
    EnlightenRendererInformation renderer;
    renderer.renderer = PPtr<Object>(&terrain);
    renderer.dynamicLightmapSTInSystem = Vector4f(1, 1, 0, 0);
    GITestSupport::AddOneRendererSystem(settings->GetEnlightenSceneMapping(), inputHash, radiosityHash, renderer);
    std::string result = "not refreshed";
    {
        EnlightenRuntimeManager manager;
        manager.LoadGIData(folder.Path().c_str());
        const RadiosityData* data = manager.GetStore().FindRadiosityData(radiosityHash);
        if (RefreshSystemInput(manager, inputHash, false) && data != nullptr && data->albedoBuffer != nullptr &&
            data->albedoBuffer->clusterCount == 2)
        {
            result.clear();
            for (uint32_t c = 0; c < 2; ++c)
                for (int channel = 0; channel < 3; ++channel)
                    result += (result.empty() ? "" : " ") +
                              std::to_string(int(std::lround(data->albedoBuffer->values[c][channel] * 255.0f)));
        }
    }
    GlobalManagerSlots::SetManager(kLightmapSettingsSlot, previous);
    DestroyObjectInstance(settings);
    return result;
}

TEST_F(GITerrainAlbedoGLChild, DISABLED_Scenario)
{
    TerrainManager terrains;
    TerrainInterface* const previous = GetTerrainInterface();
    SetTerrainInterface(&terrains);
    {
        ComposedGLChildScene scene("TerrainAlbedo", kTerrainDescription);
        ReportGLChildValue("complaint", scene.Complaint().empty() ? "none" : scene.Complaint());
        Shader* diffuse = LoadTestShader(MakeDiffuseShaderText("Diffuse"));
        ScriptMapper* mapper = ObjectCast<ScriptMapper>(GlobalManagerSlots::GetManager(kScriptMapperSlot));
        Terrain* terrain = nullptr;
        for (GameObject* gameObject : scene.GameObjects())
            if (Terrain* found = gameObject->FindComponent<Terrain>())
                terrain = found;
        ReportGLChildValue("terrain", (long long)(terrain != nullptr && mapper != nullptr));
        if (scene.Complaint().empty() && terrain != nullptr && mapper != nullptr)
        {
            mapper->AddShader(*diffuse);
            // Made again with the shader there.
            terrain->GetGameObject()->Deactivate(kNormalDeactivate);
            terrain->GetGameObject()->Activate();
            const GITestSupport::TemporaryPoolScope pool;
            LogCapture log;
            long long rendered = 0;
            for (int chunk = 0; chunk < 3; ++chunk)
            {
                GIRendererItem item;
                item.instanceID = terrain->GetInstanceID();
                item.chunkScale[0] = kTerrainChunks[chunk][0], item.chunkScale[1] = kTerrainChunks[chunk][1];
                item.chunkOffset[0] = kTerrainChunks[chunk][2], item.chunkOffset[1] = kTerrainChunks[chunk][3];
                scene.Device()->BeginFrame();
                std::vector<uint8_t> out(size_t(kOut * kOut * 4));
                rendered += RenderGIAlbedo(kRender, kRender, {item}, out.data(), kGIMetaAlbedo, nullptr);
                scene.Device()->EndFrame();
                ReportGLChildValue(("albedo" + std::to_string(chunk)).c_str(), Hex(out));
            }
            ReportGLChildValue("rendered", rendered);
            ReportGLChildValue("system", RefreshTerrainSystem(*terrain));
            ReportGLChildValue("no-meta", (long long)log.Count("does not have Meta pass"));
        }
        DestroyObjectInstance(diffuse);
    }
    SetTerrainInterface(previous);
    SetGfxDeviceForThread(&device);
}

// The whole terrain shows its left half orange and its right half blue; a
// chunk's scale and offset pick its half of the base map for the whole render.
TEST(GIAlbedoRenderGL, ATerrainsAlbedoIsItsBaseMapThroughTheDiffuseMetaPass)
{
    const GLChildResult result = GITestSupport::RunHeadlessGLChild("GITerrainAlbedoGLChild.DISABLED_Scenario");
    ASSERT_EQ(result.exitCode, 0) << result.output.substr(0, 4000);
    ASSERT_EQ(result.Get("complaint"), "none");
    ASSERT_EQ(result.GetInt("terrain"), 1);
    ASSERT_EQ(result.GetInt("rendered"), 3);
    EXPECT_EQ(result.GetInt("no-meta"), 0);
    // The system's refresh gives its left cluster the orange and its right one the blue.
    std::istringstream system(result.Get("system"));
    for (const int* colour : {kOrange, kBlue})
        for (int c = 0; c < 3; ++c)
        {
            int value = -1;
            system >> value;
            EXPECT_NEAR(value, colour[c], 4) << result.Get("system");
        }
    for (int chunk = 0; chunk < 3; ++chunk)
    {
        const std::string albedo = result.Get(("albedo" + std::to_string(chunk)).c_str());
        ASSERT_EQ(albedo.size(), size_t(kOut * kOut * 8)) << chunk;
        for (int y = 0; y < kOut; ++y)
            for (int x = 0; x < kOut; ++x)
            {
                // The base map is filtered across the layers' border: the
                // column at the border is a blend.
                if (x == (chunk == 0 ? 1 : chunk == 1 ? 0 : 2))
                    continue;
                const int* colour = chunk == 2 || (chunk == 0 && x == 0) ? kOrange : kBlue;
                const size_t texel = size_t(y * kOut + x) * 8;
                for (size_t c = 0; c < 4; ++c)
                    EXPECT_NEAR(std::stoi(albedo.substr(texel + c * 2, 2), nullptr, 16), c < 3 ? colour[c] : 255, 3)
                        << "chunk " << chunk << " texel " << x << ", " << y << " channel " << c;
            }
    }
}
} // namespace
