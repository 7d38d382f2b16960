// One splash frame drawn on the OpenGL device (Mesa's llvmpipe through
// surfaceless EGL) with the engine's logo from the built-in resource file our
// composer writes, in a child process of its own.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/GfxDevice/Core/BuiltinTextures.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Persistence/Loading/PersistentStorage.h"
#include "Runtime/Persistence/Serialize/SerializedFileRegistry.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexture.h"
#include "Runtime/Rendering/ScreenGUI/GUITextureDrawing.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/ScriptMapper.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"
#include "Runtime/Rendering/Sprites/Sprite.h"
#include "Runtime/Rendering/Shaders/Tests/ShaderTestSupport.h"
#include "Runtime/Rendering/Tests/GLChildDevice.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"
#include "Runtime/Rendering/TextureDrawing/SplashScreen.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/Shell/Objects/BuiltinResourceManager.h"
#include "Runtime/Shell/Settings/PlayerSettings.h"
#include "Runtime/Shell/Window/ScreenManager.h"
#include "Tools/DataFolder/BuiltinResourceFile.h"
// The child-process runner; its definitions come with the render texture tests
// of this program.
#include "Runtime/GfxDevice/opengles/Tests/GLTestProcess.h"

namespace
{
void RegisterSplashGLClasses(TypeRegistry& registry)
{
    // The first entry spells out std::pair so that the list's type can be deduced; the braces
    // after it follow. Classes already present by name are skipped, as other tests in the program
    // may have added them.
    for (auto [name, add] : {std::pair{"Shader", &Shader::RegisterClass},
                             {"Material", &Material::RegisterClass},
                             {"ScriptMapper", &ScriptMapper::RegisterClass},
                             {"PlayerSettings", &PlayerSettings::RegisterClass},
                             {"Sprite", &Sprite::RegisterClass},
                             {"Texture2D", &Texture2D::RegisterClass}})
        if (registry.FindByName(name) == nullptr)
            add(registry);
}
const TypeSystemTestRegistration s_Registration(&RegisterSplashGLClasses);

// A clock that stands where a test sets it.
// The GUI-texture material's pass, as the player binds it once its shaders are up.
class MaterialPass final : public GUITexturePassInterface
{
public:
    int32_t BindPass(Texture* texture) override { return BindGUITextureMaterialPass(texture); }
};

// Time moves only when the test sets it, so the fade does not depend on how fast the machine runs.
class ManualClock final : public SplashScreenClockInterface
{
public:
    double Now() override { return now; }
    double now = 0.0;
};

// Returns text because results go to the parent process as strings. A failed readback gives words
// that match no colour, and alpha is left out.
std::string PixelAt(GfxDevice& device, int x, int y)
{
    uint8_t p[4] = {0, 0, 0, 0};
    GfxImageDestination image{p, 1, 1, 4, 4};
    if (!device.ReadbackImage(&image, x, y, 1, 1, 0, 0))
        return "no readback";
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
}

// The DISABLED_ prefix keeps googletest from running this in an ordinary run; the parent test
// below starts it by name in a child process.
TEST(SplashScreenGLChild, DISABLED_Scenario)
{
    GLChildDevice gl;
    GfxDevice* device = gl.Get();
    ASSERT_NE(device, nullptr);
    GetFileSystem().AcquireMemoryHandler();
    // The registry may already exist, so it is destroyed at the end only if it was created here.
    const bool ownsPropertyNames = !PropertyNameRegistryExists();
    if (ownsPropertyNames)
        CreatePropertyNameRegistry();
    {
        const char* const file = "mem:/Resources/sorvi default resources";
        std::string error;
        ASSERT_TRUE(WriteBuiltinResourceFile(file, error)) << error;
        // The file must be written and the built-in reference redirected to it before the resource
        // manager initialises and looks there.
        GetSerializedFileRegistry().AddPathRedirect(kBuiltinResourceReference, file);
        GetBuiltinResourceManager().InitializeBuiltinResources();
        ScriptMapper* mapper = Object::Produce<ScriptMapper>();
        mapper->Reset();
        // The mapper takes its slot before the GUI shader is added to it and before anything is
        // drawn.
        GlobalManagerSlots::SetManager(kScriptMapperSlot, mapper);
        const int32_t guiShader = GetSerializedFileRegistry().GetInstanceIDFromPathAndFileID(
            BuiltinResourceManager::kResourcePath, kGUITextureShaderLocalID);
        Shader* guiTextureShader = ObjectCast<Shader>(ResolvePPtr(guiShader));
        if (guiTextureShader != nullptr)
            mapper->AddShader(*guiTextureShader);
        MaterialPass pass;
        ScopedSeamInstall<GUITexturePassInterface> installPass(GUITexturePassSeam(), &pass);
        Texture2D* white = Object::Produce<Texture2D>();
        white->Reset();
        white->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, 1);
        // i % 4 and i / 4 walk the columns and rows of the 4x4 texture, so all 16 texels turn
        // white before the upload.
        for (int i = 0; i < 16; ++i)
            white->SetPixel(0, i % 4, i / 4, ColorRGBA(1, 1, 1, 1));
        white->Apply(false, false);
        BuiltinTextureSet builtins;
        builtins.white = white;
        SetBuiltinTextures(builtins);

        PlayerSettings* settings = Object::Produce<PlayerSettings>();
        settings->Reset();
        // Blue can't be mistaken for the white logo, and an overlay opacity of 0 keeps the
        // background from being tinted.
        settings->splashScreen.m_SplashScreenBackgroundColor = ColorRGBA(0, 0, 1, 1);
        settings->splashScreen.m_SplashScreenOverlayOpacity = 0.0f;
        GlobalManagerSlots::SetManager(kPlayerSettingsSlot, settings);

        // With no render texture active, the size read next is that of the device's default
        // target.
        RenderTexture::SetActive(nullptr);
        const int width = device->GetCurrentTargetWidth(), height = device->GetCurrentTargetHeight();
        ReportGLChildValue("size", std::to_string(width) + "x" + std::to_string(height));
        CreateScreenManager();
        // The screen takes the target's size, so positions worked out from it match the pixels
        // read back.
        GetScreenManager()->screen.width = width;
        GetScreenManager()->screen.height = height;

        // Begun at 0 s, drawn at 1 s: the engine logo alone, fully faded in.
        ManualClock clock;
        ScopedSeamInstall<SplashScreenClockInterface> installClock(SplashScreenClockSeam(), &clock);
        SplashScreen::Begin();
        clock.now = 1.0;
        ReportGLChildValue("logo", SplashScreen::GetStatus().logoTexture != nullptr);
        SplashScreen::Draw(true);
        ReportGLChildValue("corner", PixelAt(*device, 5, 5));
        ReportGLChildValue("centre", PixelAt(*device, width / 2, height / 2));
        // Between the logo's face and its bars: clear texels show the background.
        const float g = float(std::min(width, height));
        const float areaWidth = (float(width) + g) / 2.0f, areaHeight = (float(height) + g) / 2.0f;
        const float logoWidth = std::min(areaWidth, areaHeight * 2.0f) * (0.8f / 1.03f);
        const int gapX = int(float(width) / 2.0f + (30.5f / 64.0f - 0.5f) * logoWidth);
        ReportGLChildValue("gap", PixelAt(*device, gapX, height / 2));

        // Tear-down runs from users to what they use. Each manager leaves its slot, and the white
        // texture the built-in set, before being destroyed, so no global keeps a dangling pointer.
        SplashScreen::Reset();
        DestroyScreenManager();
        GlobalManagerSlots::ClearManager(settings);
        DestroyObjectInstance(settings);
        ClearBuiltinTextures();
        DestroyObjectInstance(white);
        if (Material* material = GetGUITextureMaterial())
            DestroyObjectInstance(material);
        // Forgetting the material clears the remembered pointer to the object just destroyed.
        ForgetGUITextureMaterial();
        GlobalManagerSlots::ClearManager(mapper);
        DestroyObjectInstance(mapper);
        if (guiTextureShader != nullptr)
            DestroyObjectInstance(guiTextureShader);
        GetBuiltinResourceManager().DestroyBuiltinResources();
        // Emptied, the process's manager keeps its filled flag: put back the
        // unfilled one the other tests start from.
        GetBuiltinResourceManager() = BuiltinResourceManager();
    }
    // Waits until the block has closed, so the installed pass and clock are already gone.
    if (ownsPropertyNames)
        DestroyPropertyNameRegistry();
    GetFileSystem().ReleaseMemoryHandler();
}

TEST(SplashScreenGL, AFrameShowsTheBackgroundAroundTheLogo)
{
    const GLChildResult result =
        RunGLChildTest("SplashScreenGLChild.DISABLED_Scenario", {"EGL_PLATFORM=surfaceless", "SORVI_GL_ARGS="});
    // Checked first, since a child that failed may have reported only some of its values; its
    // output is attached to explain why.
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.Get("logo"), "1") << result.output;
    // Corner and gap must be pure background while the centre is white, which together show a logo
    // that is drawn, opaque where it should be and clear between its parts.
    EXPECT_EQ(result.Get("corner"), "0,0,255") << result.output;
    EXPECT_EQ(result.Get("centre"), "255,255,255") << "the logo's opaque white texels" << result.output;
    EXPECT_EQ(result.Get("gap"), "0,0,255") << result.Get("size") << result.output;
}
} // namespace
