// Contexts, entry points and capabilities on a real driver (Mesa's llvmpipe
// here), each case in a child process of its own, on EGL without a display
// and on GLX under a private Xvfb.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "Runtime/Foundation/CommandLine/CommandLine.h"
#include "Runtime/GfxDevice/opengles/GLApi.h"
#include "Runtime/GfxDevice/opengles/GraphicsContext.h"
#include "Runtime/GfxDevice/opengles/Tests/GLTestProcess.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"

namespace
{
// An unset variable reads as an empty string, so callers can build a std::string from it, and atoi
// turns it into 0.
const char* Env(const char* name)
{
    const char* value = getenv(name);
    return value != nullptr ? value : "";
}

// Prints the computed capabilities and then, under keys starting with "gl.", limits asked straight
// from the driver, so that the parent process can compare the two. The context must be current, as
// the second half queries GL.
void ReportCaps(GLApi& api, GLContextLevel level)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    ReportGLChildValue("level", level);
    ReportGLChildValue("glesVersion", caps.gl.glesVersion);
    ReportGLChildValue("shaderCaps", caps.shaderCaps);
    ReportGLChildValue("fixedVersionString", caps.fixedVersionString.CStr());
    ReportGLChildValue("rawVersionString", caps.rawVersionString.CStr());
    ReportGLChildValue("driverVersionString", caps.driverVersionString.CStr());
    ReportGLChildValue("maxVertexAttribs", caps.gl.maxVertexAttribs);
    ReportGLChildValue("maxSimultaneousTextures", caps.maxSimultaneousTextures);
    ReportGLChildValue("maxMRTs", caps.maxMRTs);
    ReportGLChildValue("maxRandomWriteTargets", caps.maxRandomWriteTargets);
    ReportGLChildValue("maxSamples", caps.gl.maxSamples);
    ReportGLChildValue("maxAnisotropy", caps.maxAnisotropy);
    ReportGLChildValue("hasProgramBinary", caps.gl.hasProgramBinary);
    ReportGLChildValue("hasTextureStorage", caps.gl.hasTextureStorage);
    ReportGLChildValue("hasComputeShaders", caps.hasComputeShaders);
    ReportGLChildValue("hasTessellation", caps.gl.hasTessellation);
    ReportGLChildValue("hasSRGBDecode", caps.gl.hasSRGBDecode);
    ReportGLChildValue("hasBlitScaledResolve", caps.gl.hasBlitScaledResolve);
    ReportGLChildValue("supportsSparseTextures", caps.supportsSparseTextures);
    ReportGLChildValue("hasES3Compatibility", caps.gl.hasES3Compatibility);
    ReportGLChildValue("hasInstancing", caps.hasInstancing);
    ReportGLChildValue("renderTexture0", caps.supportsRenderTextureFormat[0]);
    ReportGLChildValue("renderTexture2", caps.supportsRenderTextureFormat[2]);
    ReportGLChildValue("textureFormat10", caps.supportsTextureFormat[10]);
    // The driver's own answers, to compare with.
    const auto clampTo = [](int value, int limit) { return value < limit ? value : limit; };
    // The clamps repeat the ceilings expected of the capabilities: a driver that offers 16 vertex
    // attributes should show up as 15, and one that offers 192 combined texture units as 32.
    ReportGLChildValue("gl.maxVertexAttribs", clampTo(api.GetInteger(GL_MAX_VERTEX_ATTRIBS), 15));
    ReportGLChildValue("gl.maxSimultaneousTextures", clampTo(api.GetInteger(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS), 32));
    ReportGLChildValue("gl.maxColorAttachments", clampTo(api.GetInteger(GL_MAX_COLOR_ATTACHMENTS), 8));
    ReportGLChildValue("gl.maxSamples", api.GetInteger(GL_MAX_SAMPLES));
    ReportGLChildValue("gl.maxAnisotropy", api.GetInteger(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT));
    // The expected number is the smaller of the storage buffer bindings, cut at 24, and the image
    // units: 96 bindings with 8 units give 8.
    ReportGLChildValue("gl.randomWrite", clampTo(clampTo(api.GetInteger(GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS), 24),
                                                 api.GetInteger(GL_MAX_IMAGE_UNITS)));
    ReportGLChildValue("gl.programBinaryFormats", api.GetInteger(GL_NUM_PROGRAM_BINARY_FORMATS));
    ReportGLChildValue("gl.hasSRGBDecode", api.HasExtension("GL_EXT_texture_sRGB_decode"));
    ReportGLChildValue("gl.hasAnisotropic", api.HasExtension("GL_EXT_texture_filter_anisotropic"));
}
} // namespace

// The child side: what to do comes from the environment.
TEST(GLContextChild, DISABLED_Scenario)
{
    SetupGLChildCommandLine();

    const std::string backend = Env("SORVI_GL_BACKEND");
    GLContextPlatform* platform = backend == "glx" ? CreateGLXContextPlatform() : CreateEGLContextPlatform();
    ASSERT_NE(platform, nullptr) << "no " << backend << " window system";
    // Installed before the master context is created, because context creation goes through the
    // installed platform.
    const ScopedSeamInstall<GLContextPlatform, ModuleInterfaceSeam> installedPlatform(GLContextPlatformSeam(),
                                                                                      platform);
    const GLContextLevel requested = atoi(Env("SORVI_GL_LEVEL"));
    // The level obtained can be lower than the one requested; it is reported before GLApi::Init
    // gets the chance to change it through the pointer.
    GLContextLevel level = CreateMasterGraphicsContext(requested);
    ReportGLChildValue("obtained", level);
    ASSERT_NE(level, kGLContextLevelNone);
    {
        // The block ends the API table's life while its context still exists.
        GLApi api;
        api.Init(&level);
        ReportCaps(api, level);
    }
    // The context goes before the platform, whose window-system calls are needed to delete it.
    DestroyMasterGraphicsContext();
    ReportGLChildValue("masterAfterDestroy", HasMasterGraphicsContext());
    DestroyGLContextPlatform(platform);
}

namespace
{
struct Backend
{
    const char* name;
};

// Runs each test once per backend name. The names reach the child through its environment, so the
// parent process itself never opens a context here.
class GLContextOnDriver : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        if (std::string(GetParam()) == "glx")
        {
            // The server belongs to the fixture and lives until the test ends, so a test that
            // calls Run twice uses the same display for both children.
            m_Xvfb = std::make_unique<ScopedXvfb>();
            if (m_Xvfb->Display().empty())
                GTEST_SKIP() << "Xvfb is not available";
        }
    }

    // Runs the child scenario at one level and checks its exit code. The extra entries are further
    // NAME=value settings, such as driver overrides or command-line arguments. A failed exit code
    // does not stop the test, so the values read afterwards may be absent.
    GLChildResult Run(int level, const std::vector<std::string>& extra = {})
    {
        std::vector<std::string> environment = {"SORVI_GL_BACKEND=" + std::string(GetParam()),
                                                "SORVI_GL_LEVEL=" + std::to_string(level)};
        if (std::string(GetParam()) == "glx")
        {
            environment.push_back("DISPLAY=" + m_Xvfb->Display());
            environment.push_back("EGL_PLATFORM=x11");
        }
        else
            environment.push_back("EGL_PLATFORM=surfaceless");
        environment.insert(environment.end(), extra.begin(), extra.end());
        GLChildResult result = RunGLChildTest("GLContextChild.DISABLED_Scenario", environment);
        EXPECT_EQ(result.exitCode, 0) << result.output;
        return result;
    }

    std::unique_ptr<ScopedXvfb> m_Xvfb;
};

// Finds the first line that begins with start and hands back what follows it through rest, which
// is left untouched when there is no match. A line shorter than start compares unequal, so it
// needs no length check.
bool HasLineStarting(const std::string& output, const std::string& start, std::string* rest = nullptr)
{
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        if (line.compare(0, start.size(), start) == 0)
        {
            if (rest != nullptr)
                *rest = line.substr(start.size());
            return true;
        }
    return false;
}
} // namespace

// Level 12 is the value of kGLContextLevelCore45. The test ties the lines printed at start-up to
// the stored strings, and the stored limits to the driver's own answers.
TEST_P(GLContextOnDriver, DesktopLevel12PrintsTheDriverLinesAndMatchingCaps)
{
    const GLChildResult r = Run(kGLContextLevelCore45);
    ASSERT_EQ(r.GetInt("obtained"), 12);
    EXPECT_EQ(r.GetInt("level"), 12);
    std::string renderer, vendor, version, gles;
    EXPECT_TRUE(HasLineStarting(r.output, "Renderer: ", &renderer));
    EXPECT_TRUE(HasLineStarting(r.output, "Vendor:   ", &vendor));
    EXPECT_TRUE(HasLineStarting(r.output, "Version:  ", &version));
    EXPECT_TRUE(HasLineStarting(r.output, "GLES:     ", &gles));
    EXPECT_FALSE(renderer.empty());
    EXPECT_FALSE(vendor.empty());
    EXPECT_NE(version.find("(Core Profile)"), std::string::npos) << version;
    EXPECT_EQ(version, r.Get("rawVersionString"));
    EXPECT_EQ(gles, "0");
    EXPECT_EQ(r.Get("fixedVersionString"), "OpenGL " + version);
    EXPECT_EQ(r.Get("driverVersionString"), "n/a");

    EXPECT_EQ(r.GetInt("maxVertexAttribs"), r.GetInt("gl.maxVertexAttribs"));
    EXPECT_EQ(r.GetInt("maxSimultaneousTextures"), r.GetInt("gl.maxSimultaneousTextures"));
    // A fixed number, not the driver's answer, so the driver has to offer at least eight colour
    // attachments for this to hold.
    EXPECT_EQ(r.GetInt("maxMRTs"), 8);
    EXPECT_EQ(r.GetInt("maxRandomWriteTargets"), r.GetInt("gl.randomWrite"));
    EXPECT_EQ(r.GetInt("maxSamples"), r.GetInt("gl.maxSamples"));
    // The anisotropy limit is a valid query only with the extension; without it the driver's
    // answer means nothing and the capability must be 1.
    EXPECT_EQ(r.GetInt("maxAnisotropy"), r.GetInt("gl.hasAnisotropic") ? r.GetInt("gl.maxAnisotropy") : 1);
    EXPECT_EQ(r.GetInt("hasProgramBinary"), r.GetInt("gl.programBinaryFormats") > 0 ? 1 : 0);
    EXPECT_EQ(r.GetInt("renderTexture0"), 1);
    EXPECT_EQ(r.GetInt("renderTexture2"), 1);
    EXPECT_EQ(r.GetInt("textureFormat10"), 1);
    EXPECT_EQ(r.GetInt("masterAfterDestroy"), 0);
}

// Compares a normal run with one under -force-clamped. Texture storage, compute and tessellation
// belong to OpenGL 4.5 itself and must survive; the features expected to vanish come from
// extensions.
TEST_P(GLContextOnDriver, ClampedKeepsLevelFeaturesAndDropsExtensionOnlyOnes)
{
    const GLChildResult open = Run(kGLContextLevelCore45);
    const GLChildResult clamped = Run(kGLContextLevelCore45, {"SORVI_GL_ARGS=-force-clamped"});
    ASSERT_EQ(clamped.GetInt("level"), 12);
    for (const char* kept : {"hasTextureStorage", "hasComputeShaders", "hasTessellation"})
        EXPECT_EQ(clamped.GetInt(kept), 1) << kept;
    EXPECT_EQ(clamped.GetInt("hasSRGBDecode"), 0);
    EXPECT_EQ(clamped.GetInt("hasBlitScaledResolve"), 0);
    EXPECT_EQ(clamped.GetInt("supportsSparseTextures"), 0);
    EXPECT_EQ(clamped.GetInt("maxAnisotropy"), 1);
    // The unclamped device does take the extension where the driver has it.
    EXPECT_EQ(open.GetInt("hasSRGBDecode"), open.GetInt("gl.hasSRGBDecode"));
}

// Mesa is told to offer no more than OpenGL 4.1, so the request for level 12 has to step down
// until level 8 succeeds. The shader capability 41 follows from that level.
TEST_P(GLContextOnDriver, VersionOverrideEndsTheFallbackLoopAtTheDriversLevel)
{
    const GLChildResult r = Run(kGLContextLevelCore45, {"MESA_GL_VERSION_OVERRIDE=4.1"});
    EXPECT_EQ(r.GetInt("obtained"), 8);
    EXPECT_EQ(r.GetInt("level"), 8);
    EXPECT_EQ(r.GetInt("shaderCaps"), 41);
}

// On OpenGL ES the version string is kept as the driver gives it, without a prefix of its own:
// "OpenGL ES " is ten characters, the length compared below.
TEST_P(GLContextOnDriver, ESLevel3GivesAnES3Context)
{
    const GLChildResult r = Run(kGLContextLevelES31);
    ASSERT_EQ(r.GetInt("obtained"), 3);
    EXPECT_EQ(r.GetInt("level"), 3);
    EXPECT_EQ(r.GetInt("glesVersion"), 3);
    EXPECT_EQ(r.GetInt("shaderCaps"), 50);
    EXPECT_EQ(r.Get("fixedVersionString"), r.Get("rawVersionString"));
    EXPECT_EQ(r.Get("fixedVersionString").compare(0, 10, "OpenGL ES "), 0);
}

TEST_P(GLContextOnDriver, ESVersionOverrideLowersLevel3To2)
{
    // With the driver held at ES 3.0, the check is on the level after GLApi::Init and not on the
    // one context creation returned.
    const GLChildResult r = Run(kGLContextLevelES31, {"MESA_GLES_VERSION_OVERRIDE=3.0"});
    EXPECT_EQ(r.GetInt("level"), 2);
    EXPECT_EQ(r.GetInt("shaderCaps"), 40);
}

// The generator puts the backend's name into the test name, so a failure reads as egl or glx
// instead of 0 or 1.
INSTANTIATE_TEST_SUITE_P(Backends, GLContextOnDriver, ::testing::Values("egl", "glx"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });
