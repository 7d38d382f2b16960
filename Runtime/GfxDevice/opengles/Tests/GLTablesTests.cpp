// The extension query and checks over scripted driver answers, the level
// clamp, the format and enum translation tables and GL error draining.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/CommandLine/CommandLine.h"
#include "Runtime/GfxDevice/opengles/GLApi.h"
#include "Runtime/GfxDevice/opengles/GLCapabilities.h"
#include "Runtime/GfxDevice/opengles/GLEnumTables.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"

namespace
{
// The scripted entry points are plain functions without user data, so their answers live in these
// shared variables. SetUp does not reset them, so a test has to assign whatever it depends on.
std::string s_Extensions;
std::vector<std::string> s_ExtensionList;
std::vector<GLenum> s_Errors;

const GLubyte* APIENTRY ScriptedGetString(GLenum name)
{
    // The pointer refers to the string's own buffer and goes stale once a test assigns
    // s_Extensions again.
    return name == GL_EXTENSIONS ? reinterpret_cast<const GLubyte*>(s_Extensions.c_str()) : nullptr;
}
const GLubyte* APIENTRY ScriptedGetStringi(GLenum, GLuint index)
{
    return index < s_ExtensionList.size() ? reinterpret_cast<const GLubyte*>(s_ExtensionList[index].c_str()) : nullptr;
}
// The memory figures, in kilobytes, of the two memory extensions.
constexpr GLint kDedicatedKB = 3 * 1024 * 1024 + 700;
// Only the first value carries the expected answer, 1536 MB. The other three are below 1 MB, so
// reading the wrong element would show up.
constexpr GLint kFreeTextureKB[4] = {1536 * 1024, 1, 2, 3};
void APIENTRY ScriptedGetIntegerv(GLenum name, GLint* value)
{
    // This query fills four integers, so the caller's buffer needs room for four; other names
    // write one.
    if (name == 0x87FC)
        std::copy(std::begin(kFreeTextureKB), std::end(kFreeTextureKB), value);
    else
        *value = name == GL_NUM_EXTENSIONS ? GLint(s_ExtensionList.size()) : name == 0x9047 ? kDedicatedKB : 0;
}
GLenum APIENTRY ScriptedGetError()
{
    if (s_Errors.empty())
        return GL_NO_ERROR;
    // One error leaves the queue per call, so a caller has to loop until GL_NO_ERROR to see them
    // all.
    const GLenum error = s_Errors.front();
    s_Errors.erase(s_Errors.begin());
    return error;
}

// Points four GLApi entries at the scripted functions and starts each test with an empty command
// line. Tests call SetLevelForQueries before asking about extensions, since the level decides
// whether the single string or the indexed list is read.
class ScriptedDriver : public ::testing::Test
{
protected:
    void SetUp() override
    {
        api.glGetString = ScriptedGetString;
        api.glGetStringi = ScriptedGetStringi;
        api.glGetIntegerv = ScriptedGetIntegerv;
        api.glGetError = ScriptedGetError;
        SetCommandLine({});
    }
    void TearDown() override { SetCommandLine({}); }
    void SetCommandLine(std::vector<const char*> arguments)
    {
        // The program name takes slot 0, so an empty list still gives a count of 1. Only pointers
        // are stored, so arguments must outlive the vector, as string literals do.
        m_Arguments = {"player"};
        m_Arguments.insert(m_Arguments.end(), arguments.begin(), arguments.end());
        SetupCommandLine(int(m_Arguments.size()), m_Arguments.data());
    }

    GLApi api;

private:
    std::vector<const char*> m_Arguments;
};
} // namespace

TEST_F(ScriptedDriver, ES2ExtensionStringMatchesWholeNamesOnly)
{
    api.SetLevelForQueries(kGLContextLevelES20);
    // The longer name comes first, so the first substring hit is only a prefix and the search has
    // to go on to the whole name after it.
    s_Extensions = "GL_OES_texture_half_float_linear GL_OES_texture_half_float";
    EXPECT_TRUE(api.HasExtension("GL_OES_texture_half_float"));
    // The string changes without another SetLevelForQueries, so the answers have to follow the
    // driver's current string, not one kept from the first query.
    s_Extensions = "GL_OES_texture_half_float_linear";
    EXPECT_FALSE(api.HasExtension("GL_OES_texture_half_float"));
    EXPECT_TRUE(api.HasExtension("GL_OES_texture_half_float_linear"));
    EXPECT_EQ(std::string(api.GetExtensionsString().CStr()), s_Extensions);
}

TEST_F(ScriptedDriver, IndexedExtensionsCompareExactlyAndNoExtensionsTurnsEveryQueryOff)
{
    // At this level the names come one by one through glGetStringi. GetExtensionsString puts a
    // space before each, hence the leading space expected below.
    api.SetLevelForQueries(kGLContextLevelCore45);
    s_ExtensionList = {"GL_ARB_compute_shader", "GL_EXT_texture_filter_anisotropic"};
    EXPECT_TRUE(api.HasExtension("GL_ARB_compute_shader"));
    EXPECT_FALSE(api.HasExtension("GL_ARB_compute"));
    EXPECT_EQ(std::string(api.GetExtensionsString().CStr()),
              " GL_ARB_compute_shader GL_EXT_texture_filter_anisotropic");

    // Level 1 with every extension a check looks for, then "no-extensions".
    api.SetLevelForQueries(kGLContextLevelES20);
    s_Extensions = "GL_NV_draw_instanced GL_EXT_texture_compression_s3tc GL_OES_depth_texture GL_EXT_copy_image";
    GraphicsCaps caps;
    EXPECT_TRUE(SupportsInstancing(api, kGLContextLevelES20, false));
    EXPECT_FALSE(SupportsInstancing(api, kGLContextLevelES20, true));
    EXPECT_TRUE(SupportsS3TC(api, kGLContextLevelES20, false));
    EXPECT_TRUE(SupportsDepthTextures(api, kGLContextLevelES20));
    EXPECT_TRUE(SupportsCopyImage(api, kGLContextLevelES20, false));
    // s_Extensions still lists all four names, so the refusals below come from the switch alone,
    // which works without setting the level again.
    SetCommandLine({"-no-extensions"});
    EXPECT_FALSE(api.HasExtension("GL_NV_draw_instanced"));
    EXPECT_FALSE(SupportsInstancing(api, kGLContextLevelES20, false));
    EXPECT_FALSE(SupportsS3TC(api, kGLContextLevelES20, false));
    EXPECT_FALSE(SupportsDepthTextures(api, kGLContextLevelES20));
    EXPECT_FALSE(SupportsCopyImage(api, kGLContextLevelES20, false));
    // Level-implied answers do not depend on extensions.
    EXPECT_TRUE(SupportsInstancing(api, kGLContextLevelCore45, false));
    // These caps give 2; VendorRulesOfTheChecks gets 0 at the same level once a renderer string is
    // set.
    EXPECT_EQ(GetSwizzleSupport(api, kGLContextLevelCore45, false, caps), 2);
}

TEST_F(ScriptedDriver, ClampedLevel4StillFollowsTessellationAndGeometryExtensions)
{
    api.SetLevelForQueries(kGLContextLevelES31AEP);
    s_ExtensionList = {"GL_EXT_tessellation_shader", "GL_EXT_geometry_shader"};
    EXPECT_TRUE(SupportsTessellation(api, kGLContextLevelES31AEP, true));
    EXPECT_TRUE(SupportsGeometryShaders(api, kGLContextLevelES31AEP, true));
    // The extension is still listed, so it is the lower level that turns the answer to no.
    EXPECT_FALSE(SupportsTessellation(api, kGLContextLevelES31, true));
}

TEST_F(ScriptedDriver, VideoMemoryComesFromTheDriversMemoryExtensions)
{
    api.SetLevelForQueries(kGLContextLevelCore45);
    // With both extensions listed the first one wins: 3146428 KB / 1024 is 3072.7, cut to 3072.
    // The second alone gives 1572864 / 1024 = 1536, and with neither the result is 0.
    const struct
    {
        std::vector<std::string> extensions;
        int megabytes;
    } cases[] = {{{"GL_NVX_gpu_memory_info", "GL_ATI_meminfo"}, 3072},
                 {{"GL_ATI_meminfo"}, 1536},
                 {{"GL_ARB_compute_shader"}, 0}};
    for (const auto& c : cases)
    {
        s_ExtensionList = c.extensions;
        // The failure message reads the first name, so every case needs at least one extension.
        EXPECT_EQ(QueryVideoMemoryMB(api), c.megabytes) << c.extensions[0];
    }
    s_ExtensionList.clear();
}

TEST_F(ScriptedDriver, VendorRulesOfTheChecks)
{
    api.SetLevelForQueries(kGLContextLevelCore41);
    GraphicsCaps caps;
    // The checks get level Core45, yet the AMD flag together with version 3.3 makes both answers
    // no.
    caps.gl.isAMD = true;
    caps.gl.glMajorVersion = 3;
    caps.gl.glMinorVersion = 3;
    EXPECT_FALSE(SupportsTextureStorage(api, kGLContextLevelCore45, false, caps));
    EXPECT_FALSE(SupportsETC2(api, kGLContextLevelCore45, false, caps));
    // The version stays 3.3, so clearing the flag alone brings texture storage back.
    caps.gl.isAMD = false;
    EXPECT_TRUE(SupportsTextureStorage(api, kGLContextLevelCore45, false, caps));
    caps.rendererString = "ATI Radeon HD 4850";
    EXPECT_EQ(GetSwizzleSupport(api, kGLContextLevelCore45, false, caps), 0);
}

TEST(GLCapabilityRules, ContextLevelIsClampedToTheDriversVersion)
{
    // Asking for 12 drops to what the version carries: 4.0 gives 7, 3.3 gives 6 and 3.2 gives 5,
    // while 4.6 leaves 12. Asking for 3 gives 2 on version 3.0 and 1 on 2.0, but 3.2 does not
    // raise it. Level 5 stays 5 even on 3.1.
    struct Case
    {
        GLContextLevel level;
        int major, minor;
        GLContextLevel expected;
    } cases[] = {{5, 3, 1, 5}, {12, 4, 6, 12}, {12, 4, 0, 7}, {12, 4, 5, 12}, {12, 3, 3, 6},
                 {3, 3, 0, 2}, {3, 2, 0, 1},   {3, 3, 2, 3},  {12, 3, 2, 5}};
    for (const Case& c : cases)
        EXPECT_EQ(ClampContextLevelToVersion(c.level, c.major, c.minor), c.expected)
            << c.level << " " << c.major << "." << c.minor;
}

TEST(GLCapabilityRules, OldMobileGPUsAreKnownAtLevel1Only)
{
    GraphicsCaps caps;
    caps.rendererString = "Mali-400 MP";
    EXPECT_TRUE(IsOldMobileGPU(kGLContextLevelES20, caps));
    EXPECT_FALSE(IsOldMobileGPU(kGLContextLevelES30, caps));
    // The shared start of the name is not enough to count as old, even at level 1.
    caps.rendererString = "Mali-G78";
    EXPECT_FALSE(IsOldMobileGPU(kGLContextLevelES20, caps));
}

TEST(GLEnumTableRules, SRGBFormatsFollowTheLevelAndStorage)
{
    GraphicsCaps caps;
    caps.hasSRGB = true;
    GLEnumTables tables;
    // Build fills the rows from the caps and the level, so it has to run before a lookup and again
    // after either changes.
    tables.Build(caps, kGLContextLevelCore45);
    const GLFormatRow& core = tables.RowRecord(tables.FormatRow(4, true));
    EXPECT_EQ(core.internalFormat, GLenum(GL_SRGB8_ALPHA8));
    EXPECT_EQ(core.format, GLenum(GL_RGBA));

    tables.Build(caps, kGLContextLevelES20);
    const GLFormatRow& es2 = tables.RowRecord(tables.FormatRow(4, true));
    // The sRGB extension of OpenGL ES 2.0 takes unsized formats and wants both values equal, so
    // the upload format changes along with the internal one.
    EXPECT_EQ(es2.internalFormat, GLenum(GL_SRGB_ALPHA));
    EXPECT_EQ(es2.format, GLenum(GL_SRGB_ALPHA));
    EXPECT_EQ(tables.RowRecord(tables.FormatRow(4, false)).internalFormat, GLenum(GL_RGBA8));
}

TEST(GLEnumTableRules, AlphaFormatUsesSwizzledRedWhereSwizzlingExists)
{
    GraphicsCaps caps;
    caps.gl.swizzleSupport = 2;
    GLEnumTables tables;
    tables.Build(caps, kGLContextLevelCore45);
    const GLFormatRow& alpha = tables.RowRecord(tables.FormatRow(1, false));
    EXPECT_EQ(alpha.internalFormat, GLenum(GL_R8));
    // The data sits in the red channel and the swizzle moves it: a stored 0.5 is sampled with red
    // 0 and alpha 0.5.
    const GLenum* swizzle = GLEnumTables::Swizzle(alpha.swizzle);
    EXPECT_EQ(swizzle[0], GLenum(GL_ZERO));
    EXPECT_EQ(swizzle[3], GLenum(GL_RED));
    // The level is unchanged, so the swizzle support alone decides between GL_R8 and GL_ALPHA.
    caps.gl.swizzleSupport = 0;
    tables.Build(caps, kGLContextLevelCore45);
    EXPECT_EQ(tables.RowRecord(tables.FormatRow(1, false)).internalFormat, GLenum(GL_ALPHA));
}

TEST(GLEnumTableRules, MappingsAndMarkers)
{
    GraphicsCaps caps;
    GLEnumTables tables;
    tables.Build(caps, kGLContextLevelCore45);
    // Unmapped formats give row 0, all zero.
    const GLFormatRow& none = tables.RowRecord(tables.FormatRow(37, false));
    EXPECT_EQ(tables.FormatRow(37, false), 0);
    EXPECT_EQ(none.internalFormat, 0u);
    EXPECT_EQ(tables.FormatRow(200, false), 0);
    // ASTC RGB and RGBA share a row.
    EXPECT_EQ(tables.FormatRow(48, false), tables.FormatRow(54, false));
    // Here a missing row is -1, not row 0 as with FormatRow, so callers must test for it before
    // using the result as an index.
    EXPECT_EQ(tables.RenderTextureRow(21, false), -1);
    EXPECT_EQ(tables.DepthRow(2), 34);
    EXPECT_EQ(tables.Target(3), kGLUnmappedValue); // no 3D textures in these caps
    EXPECT_EQ(tables.Target(0), GLenum(GL_FRAMEBUFFER));
    EXPECT_EQ(GLEnumTables::Topology(2), kGLUnmappedValue);
    EXPECT_EQ(GLEnumTables::ShaderStageFromGL(GL_FRAGMENT_SHADER), 4u);
    EXPECT_EQ(GLEnumTables::ShaderStageFromGL(0x1234), kGLUnmappedValue);
    // The index is not the attachment number: 4 selects attachment 1.
    EXPECT_EQ(GLEnumTables::DrawBuffer(4), GLenum(GL_COLOR_ATTACHMENT1));
    // Depth-stencil row by the depth rule.
    caps.gl.hasPackedDepthStencil = true;
    // The caps are read during Build, so the new flag reaches row 34 only after this call.
    tables.Build(caps, kGLContextLevelCore45);
    EXPECT_EQ(tables.RowRecord(34).internalFormat, GLenum(GL_DEPTH24_STENCIL8));
    EXPECT_TRUE(GLEnumTables::HasDepthAndStencil(tables.RowRecord(34)));
}

TEST(GLEnumTableRules, BufferTargetsDecodeAndFilters)
{
    GraphicsCaps caps;
    GLEnumTables tables;
    tables.Build(caps, kGLContextLevelCore45);
    // The last two cases lie just outside the mapped indices, 10 after 9 and -1 before 0, and must
    // give the marker.
    const std::pair<int, GLenum> buffers[] = {{0, GL_ELEMENT_ARRAY_BUFFER},     {1, GL_ARRAY_BUFFER},
                                              {4, GL_DISPATCH_INDIRECT_BUFFER}, {9, GL_ATOMIC_COUNTER_BUFFER},
                                              {10, kGLUnmappedValue},           {-1, kGLUnmappedValue}};
    for (const auto& [index, target] : buffers)
        EXPECT_EQ(tables.BufferTarget(index), target) << index;
    EXPECT_EQ(GLEnumTables::SRGBDecode(0), GLenum(GL_DECODE_EXT));
    EXPECT_EQ(GLEnumTables::SRGBDecode(1), GLenum(GL_SKIP_DECODE_EXT));
    // Filter 0 point, 1 bilinear, 2 trilinear: trilinear needs mipmaps to minify.
    struct Filter
    {
        int filter;
        GLenum plain, mipped, mag;
    };
    // With mipmaps, filter 1 is linear within the nearest level and filter 2 also blends two
    // levels. Magnifying uses no mipmaps, so both share GL_LINEAR there. Filter 3 is past the last
    // one and gives the marker throughout.
    const Filter filters[] = {{0, GL_NEAREST, GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST},
                              {1, GL_LINEAR, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR},
                              {2, kGLUnmappedValue, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR},
                              {3, kGLUnmappedValue, kGLUnmappedValue, kGLUnmappedValue}};
    for (const Filter& f : filters)
    {
        EXPECT_EQ(GLEnumTables::MinFilter(f.filter, false), f.plain) << f.filter;
        EXPECT_EQ(GLEnumTables::MinFilter(f.filter, true), f.mipped) << f.filter;
        EXPECT_EQ(GLEnumTables::MagFilter(f.filter), f.mag) << f.filter;
    }
}

TEST_F(ScriptedDriver, GLErrorsAreDrainedAndReportedUpToEleven)
{
    // A known code followed by an unknown one: both must be logged in a single call, which leaves
    // the queue empty for the next check.
    s_Errors = {GL_INVALID_ENUM, 0x1234};
    {
        LogCapture log;
        EXPECT_FALSE(CheckGLErrors(&api, "plugin", __FILE__, __LINE__));
        EXPECT_EQ(log.Count("plugin: GL_INVALID_ENUM: enum argument out of range"), 1u);
        EXPECT_EQ(log.Count("plugin: Unknown error"), 1u);
    }
    EXPECT_TRUE(CheckGLErrors(&api, "plugin", __FILE__, __LINE__));
    // Of 15 errors 11 are read and 4 stay. The limit means a driver that keeps returning errors
    // cannot hold the caller in the loop.
    s_Errors.assign(15, GL_OUT_OF_MEMORY);
    {
        LogCapture log;
        EXPECT_FALSE(CheckGLErrors(&api, nullptr, __FILE__, __LINE__));
        EXPECT_EQ(log.Count("GL_OUT_OF_MEMORY: Not enough memory left to execute command"), 11u);
    }
    EXPECT_EQ(s_Errors.size(), 4u); // the rest stays unread
    // The queue is shared, so the four left over would otherwise reach a later test.
    s_Errors.clear();
}
