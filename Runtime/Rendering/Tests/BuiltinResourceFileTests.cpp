// The built-in resource file our composer writes into data folders, read back
// through the built-in table and the serialized-file registry as the player
// reads it.
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/GfxDevice/Types/GfxDeviceTypes.h"
#include "Runtime/Persistence/Loading/PersistentStorage.h"
#include "Runtime/Persistence/Serialize/SerializedFileRegistry.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/Shell/Objects/BuiltinResourceManager.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"
#include "Tools/DataFolder/BuiltinResourceFile.h"
#include "Tools/ShaderWriter/VulkanProgramWriter.h"

namespace
{
// A registry of its own and the memory file system for the test.
class BuiltinResourceFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GetFileSystem().AcquireMemoryHandler();
        DestroySerializedFileRegistry();
        CreateSerializedFileRegistry();
        // The shaders read their property names, as in the player, where the
        // name registry exists before any file is read.
        ownsPropertyNames = !PropertyNameRegistryExists();
        if (ownsPropertyNames)
            CreatePropertyNameRegistry();
    }
    void TearDown() override
    {
        manager.DestroyBuiltinResources();
        DestroySerializedFileRegistry();
        CreateSerializedFileRegistry();
        GetFileSystem().ReleaseMemoryHandler();
        if (ownsPropertyNames)
            DestroyPropertyNameRegistry();
    }
    BuiltinResourceManager manager;
    bool ownsPropertyNames = false;
};

TEST_F(BuiltinResourceFileTest, TheTableFindsWhatTheComposerWrites)
{
    const char* const file = "mem:/Resources/sorvi default resources";
    std::string error;
    ASSERT_TRUE(WriteBuiltinResourceFile(file, error)) << error;
    GetSerializedFileRegistry().AddPathRedirect(kBuiltinResourceReference, file);
    manager.InitializeBuiltinResources();
    LogCapture log;

    Object* errorShader = manager.GetResource(TypeOf<Shader>(), "Internal-ErrorShader.shader");
    ASSERT_NE(errorShader, nullptr);
    EXPECT_STREQ(errorShader->GetName(), "Hidden/InternalErrorShader");
    for (const char* mesh : {"Cube.fbx", "New-Sphere.fbx", "New-Capsule.fbx", "Quad.fbx"})
        EXPECT_NE(manager.GetResource(TypeOf<Mesh>(), mesh), nullptr) << mesh;

    // Soft: white, opaque at the centre, fading outwards to clear corners.
    Texture2D* soft = ObjectCast<Texture2D>(manager.GetResource(TypeOf<Texture2D>(), "Soft.psd"));
    ASSERT_NE(soft, nullptr);
    ASSERT_EQ(soft->GetDataWidth(), 32);
    ASSERT_EQ(soft->GetDataHeight(), 32);
    float previous = 2.0f;
    for (int x = 16; x < 32; ++x)
    {
        const ColorRGBA pixel = soft->GetPixel(0, x, 16);
        EXPECT_EQ(pixel.r + pixel.g + pixel.b, 3.0f) << x;
        EXPECT_LE(pixel.a, previous) << x;
        previous = pixel.a;
    }
    EXPECT_GT(soft->GetPixel(0, 16, 16).a, 0.95f);
    EXPECT_GT(soft->GetPixel(0, 24, 16).a, 0.2f);
    EXPECT_EQ(soft->GetPixel(0, 0, 0).a, 0.0f);
    EXPECT_LT(soft->GetPixel(0, 31, 16).a, 0.01f);

    // The built-in font's material draws the font's atlas.
    Material* fontMaterial = ObjectCast<Material>(manager.GetResource(TypeOf<Material>(), "Arial.ttf"));
    Object* fontTexture = manager.GetResource(TypeOf<Texture2D>(), "Arial.ttf");
    ASSERT_NE(fontMaterial, nullptr);
    ASSERT_NE(fontTexture, nullptr);
    FastPropertyName mainTex;
    mainTex.Init("_MainTex");
    EXPECT_EQ(fontMaterial->GetTexture(mainTex), fontTexture);

    // The shaders found by name sit at their own ids of the same file.
    std::vector<BuiltinNamedShader> shaders(std::begin(kBuiltinNamedShaders), std::end(kBuiltinNamedShaders));
    shaders.insert(shaders.end(), std::begin(kBuiltinGUIShaders), std::end(kBuiltinGUIShaders));
    shaders.insert(shaders.end(), std::begin(kBuiltinGIDebugShaders), std::end(kBuiltinGIDebugShaders));
    for (const BuiltinNamedShader& named : shaders)
    {
        const int32_t id = GetSerializedFileRegistry().GetInstanceIDFromPathAndFileID(
            BuiltinResourceManager::kResourcePath, named.localID);
        Shader* shader = ObjectCast<Shader>(Object::FindByInstanceID(id));
        ASSERT_NE(shader, nullptr) << named.name;
        EXPECT_STREQ(shader->GetName(), named.name);
    }
    for (const std::string& message : log.Messages())
        ADD_FAILURE() << message;
}

// Every built-in shader (the render paths', the reflection probes' cube
// filters, the blits, video decode, GUI, UI, terrain...) carries the
// programs of every device a composed game lists; a device none of them has
// programs for refuses the file with a line for each shader.
TEST_F(BuiltinResourceFileTest, TheFileIsWholeOnEveryListedDevice)
{
    const char* const file = "mem:/Resources/sorvi default resources";
    const std::vector<int> listed = ComposedGraphicsApis({kGfxApiOpenGLCore});
    if (VulkanCompilerAvailable())
    {
        EXPECT_EQ(listed,
                  (std::vector<int>{kGfxApiOpenGLCore, kGfxApiVulkan, kGfxApiD3D11, kGfxApiD3D12, kGfxApiD3D9}));
    }
    std::string error;
    EXPECT_TRUE(WriteBuiltinResourceFile(file, listed, error)) << error;

    std::vector<int> withES = listed;
    withES.push_back(kGfxApiOpenGLES2);
    error.clear();
    EXPECT_FALSE(WriteBuiltinResourceFile(file, withES, error));
    for (const char* shader : {"Hidden/Internal-DeferredShading", "Hidden/CubeBlur", "Hidden/BlitCopy"})
        EXPECT_NE(error.find(std::string("built-in shader '") + shader + "' has no OpenGL ES 2 programs"),
                  std::string::npos)
            << error;
    EXPECT_EQ(error.find("Direct3D"), std::string::npos) << error;
}
} // namespace
