/*
 * Turns engine enumeration values into the GL constants for one context level and one set of
 * capabilities. Build fills the member tables that the const lookups read, while the static
 * lookups use constant tables and work without it. A texture, render-texture or depth format
 * becomes a row number first, an sRGB request may move that number to the next row, and RowRecord
 * then yields the GL data. Out-of-range input gives a fallback such as row 0, the unmapped marker
 * or an empty bit mask. The free functions drain the GL error queue and log what they find.
 */
#include "Runtime/GfxDevice/opengles/GLEnumTables.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/GfxDevice/opengles/GLApi.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"

namespace
{
// A separate marker is needed because 0 is itself a valid GL value: GL_ZERO, GL_NONE and GL_POINTS
// are all 0.
constexpr GLenum kNone = kGLUnmappedValue;

// Engine texture format -> row; formats not listed have row 0.
constexpr int kTextureFormatRows[GLEnumTables::kTextureFormatCount] = {
    0,  13, 20, 1,  3,  9,  27, 17, 5,  14, // 0-9
    37, 39, 41, 19, 7,  21, 22, 23, 24, 25, // 10-19
    27, 0,  28, 26, 45, 46, 43, 44, 0,  0,  // 20-29
    48, 52, 50, 54, 58, 56, 57, 0,  0,  0,  // 30-39
    0,  66, 67, 68, 69, 60, 62, 64, 70, 72, // 40-49
    74, 76, 78, 80, 70, 72, 74, 76, 78, 80, // 50-59
    0,  0,  0,  0,
};

// Render-texture format -> row; -1 has no GL format at all.
constexpr int kRenderTextureRows[GLEnumTables::kRenderTextureFormatCount] = {
    3, 0, 23, 0, 17, 19, 18, 0, 11, 0, 16, 27, 25, 22, 24, 21, 12, 32, 31, 30, 7, -1, 29, 15,
};

// Row 33 is the 16-bit depth row and row 34 the depth-stencil row, so these numbers must follow
// the row order in BuildFormatTable.
constexpr int kDepthRows[3] = {0, 33, 34};

// Rows with an sRGB counterpart map to the next row.
bool HasSRGBTwin(int row)
{
    // The second row of a pair is not listed, so applying the step twice is harmless: 37 gives 38,
    // and 38 stays 38. Row 45 is left out because the BPTC float format has no sRGB form and the
    // row after it is a different format.
    switch (row)
    {
    case 1:
    case 3:
    case 5:
    case 7:
    case 9:
    case 37:
    case 39:
    case 41:
    case 46:
    case 48:
    case 50:
    case 52:
    case 54:
    case 58:
    case 60:
    case 62:
    case 64:
    case 70:
    case 72:
    case 74:
    case 76:
    case 78:
    case 80:
        return true;
    default:
        return false;
    }
}

// An entry gives the sources for red, green, blue and alpha in that order. Entry 4 is the
// identity. Entry 7 takes alpha from red and zeroes the colour, which suits alpha data kept in a
// single red channel, as format row 13 can do.
constexpr GLenum kSwizzles[9][4] = {
    {GL_ZERO, GL_ZERO, GL_ZERO, GL_ONE},   {GL_RED, GL_ZERO, GL_ZERO, GL_ONE},    {GL_RED, GL_GREEN, GL_ZERO, GL_ONE},
    {GL_RED, GL_GREEN, GL_BLUE, GL_ONE},   {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}, {GL_BLUE, GL_GREEN, GL_RED, GL_ONE},
    {GL_BLUE, GL_GREEN, GL_RED, GL_ALPHA}, {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED},   {GL_ALPHA, GL_RED, GL_GREEN, GL_BLUE},
};

// ShaderStage reads this table by index and ShaderStageFromGL searches it by value, so one order
// serves both directions.
constexpr GLenum kShaderStages[6] = {GL_VERTEX_SHADER,   GL_TESS_CONTROL_SHADER, GL_TESS_EVALUATION_SHADER,
                                     GL_GEOMETRY_SHADER, GL_FRAGMENT_SHADER,     GL_COMPUTE_SHADER};
// Index 2 has no GL primitive mode here, and Topology returns the marker for it.
constexpr GLenum kTopologies[6] = {GL_TRIANGLES, GL_TRIANGLE_STRIP, kNone, GL_LINES, GL_LINE_STRIP, GL_POINTS};
// The position is the barrier kind passed to MemoryBarrier. An entry is a single bit, so a caller
// can OR several results together.
constexpr GLbitfield kMemoryBarriers[13] = {
    GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT, GL_ELEMENT_ARRAY_BARRIER_BIT,       GL_UNIFORM_BARRIER_BIT,
    GL_TEXTURE_FETCH_BARRIER_BIT,       GL_SHADER_IMAGE_ACCESS_BARRIER_BIT, GL_COMMAND_BARRIER_BIT,
    GL_PIXEL_BUFFER_BARRIER_BIT,        GL_TEXTURE_UPDATE_BARRIER_BIT,      GL_BUFFER_UPDATE_BARRIER_BIT,
    GL_FRAMEBUFFER_BARRIER_BIT,         GL_TRANSFORM_FEEDBACK_BARRIER_BIT,  GL_ATOMIC_COUNTER_BARRIER_BIT,
    GL_SHADER_STORAGE_BARRIER_BIT};

template <typename T, size_t N> T Lookup(const T (&table)[N], int index, T fallback)
{
    // The table length is deduced from the array, so adding entries widens the accepted range
    // without further edits. For a table of 6, indices 0 to 5 are read, while -1 and 6 give the
    // fallback. Table and fallback must have the same type for T to be deduced.
    return index >= 0 && size_t(index) < N ? table[index] : fallback;
}
} // namespace

// Until Build runs the member tables hold zeros from their initialisers, so the const enum lookups
// return 0 for a valid index, not the unmapped marker.
GLEnumTables::GLEnumTables() = default;

void GLEnumTables::Build(const GraphicsCaps& caps, GLContextLevel level)
{
    const GLCapsRecord& gl = caps.gl;
    // The format table first: the other tables do not depend on it, but its
    // mapping is what the rest of the device asks for most.
    BuildFormatTable(caps, level);

    // Separate draw and read bindings exist only along with the resolve support. Without it both
    // indices name the one GL_FRAMEBUFFER binding, so binding index 1 also changes index 0.
    m_Targets[0] = gl.hasMultisampleResolve ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
    m_Targets[1] = gl.hasMultisampleResolve ? GL_READ_FRAMEBUFFER : GL_FRAMEBUFFER;
    m_Targets[2] = GL_TEXTURE_2D;
    // Indices 3, 5, 6 and 7 hold the marker when the capability is absent, so a caller must check
    // for it before handing the value to GL.
    m_Targets[3] = caps.has3DTexture ? GL_TEXTURE_3D : kNone;
    m_Targets[4] = GL_TEXTURE_CUBE_MAP;
    m_Targets[5] = caps.supports2DArrayTextures ? GL_TEXTURE_2D_ARRAY : kNone;
    m_Targets[6] = caps.supportsCubemapArrayTextures ? GL_TEXTURE_CUBE_MAP_ARRAY : kNone;
    m_Targets[7] = gl.hasTextureBuffer ? GL_TEXTURE_BUFFER : kNone;

    // The OES half-float enum has a different value from the core one, and ES 2.0 knows just the
    // extension's. BuildFormatTable makes the same choice for texture data.
    const GLenum half = level == kGLContextLevelES20 ? GL_HALF_FLOAT_OES : GL_HALF_FLOAT;
    const GLenum vertexTypes[5] = {GL_FLOAT, half, GL_UNSIGNED_BYTE, GL_BYTE, GL_UNSIGNED_INT};
    for (int i = 0; i < 5; ++i)
        m_VertexTypes[i] = vertexTypes[i];

    // No capability is consulted for these, so a returned enum does not tell whether the context
    // supports that buffer target.
    const GLenum bufferTargets[10] = {
        GL_ELEMENT_ARRAY_BUFFER,     GL_ARRAY_BUFFER,         GL_COPY_WRITE_BUFFER, GL_COPY_READ_BUFFER,
        GL_DISPATCH_INDIRECT_BUFFER, GL_DRAW_INDIRECT_BUFFER, GL_UNIFORM_BUFFER,    GL_TRANSFORM_FEEDBACK_BUFFER,
        GL_SHADER_STORAGE_BUFFER,    GL_ATOMIC_COUNTER_BUFFER};
    for (int i = 0; i < 10; ++i)
        m_BufferTargets[i] = bufferTargets[i];

    // Chooses between two debug-label extensions, which name the first five object kinds with
    // different enums. The last five kinds use the same enum in both.
    const bool khr = gl.hasDebugMarkers;
    // The position is the kind number that callers pass. GLFramebufferManager::LabelFramebuffer
    // uses 7, 8 and 9, which are the texture, renderbuffer and framebuffer entries here.
    const GLenum labels[10] = {khr ? GLenum(GL_BUFFER) : GL_BUFFER_OBJECT_EXT,
                               khr ? GLenum(GL_SHADER) : GL_SHADER_OBJECT_EXT,
                               khr ? GLenum(GL_PROGRAM) : GL_PROGRAM_OBJECT_EXT,
                               khr ? GLenum(GL_VERTEX_ARRAY) : GL_VERTEX_ARRAY_OBJECT_EXT,
                               khr ? GLenum(GL_QUERY) : GL_QUERY_OBJECT_EXT,
                               GL_TRANSFORM_FEEDBACK,
                               GL_SAMPLER,
                               GL_TEXTURE,
                               GL_RENDERBUFFER,
                               GL_FRAMEBUFFER};
    for (int i = 0; i < 10; ++i)
        m_LabelKinds[i] = labels[i];
}

void GLEnumTables::BuildFormatTable(const GraphicsCaps& caps, GLContextLevel level)
{
    const GLCapsRecord& gl = caps.gl;
    // ES 2.0 texture uploads take unsized internal formats, but immutable storage demands sized
    // ones, so having texture storage is enough to switch to sized formats even on ES 2.0.
    const bool sized = level != kGLContextLevelES20 || gl.hasTextureStorage;
    // This bit is zero without texture storage, so ORing it into a row's flags leaves the row
    // unmarked for storage.
    const uint32_t T = gl.hasTextureStorage ? uint32_t(kGLFormatStorage) : 0u;
    // The S3TC rows have their own flag set because the Vivante workaround takes immutable storage
    // away from them and leaves the other compressed rows alone.
    const uint32_t S = kGLFormatCompressed | (gl.isVivanteWorkaround ? 0 : T);
    const GLenum H = level == kGLContextLevelES20 ? GL_HALF_FLOAT_OES : GL_HALF_FLOAT;
    const GLenum D16 = gl.hasNVDepthNonlinear ? GL_DEPTH_COMPONENT16_NONLINEAR_NV : GL_DEPTH_COMPONENT16;
    // In ES 2.0 an unsized internal format must equal the upload format. With sRGB support and no
    // sized formats, the upload format therefore has to be the sRGB enum too; otherwise it stays
    // plain GL_RGB or GL_RGBA.
    const bool srgbUnsized = caps.hasSRGB && !sized;
    const GLenum srgb = sized ? GL_SRGB8 : GL_SRGB;
    const GLenum srgbFormat = srgbUnsized ? GL_SRGB : GL_RGB;
    const GLenum srgbAlpha = sized ? GL_SRGB8_ALPHA8 : GL_SRGB_ALPHA;
    const GLenum srgbAlphaFormat = srgbUnsized ? GL_SRGB_ALPHA : GL_RGBA;
    // Without sRGB support the sRGB row repeats the linear enum. Row 38 then equals row 37, so the
    // texture still loads but is sampled without conversion.
    const auto srgbOr = [&](GLenum srgbValue, GLenum plain) { return caps.hasSRGB ? srgbValue : plain; };

    // The BGRA rule of rows 7 and 8.
    GLenum bgraInternal, bgraFormat;
    // With value 1 the data is uploaded as BGRA directly. Desktop GL has no BGRA internal format,
    // so it stores RGBA8, while ES needs a BGRA internal format, sized when texture storage is
    // used. Otherwise the data is uploaded as if it were RGBA.
    if (gl.swizzleSupport == 1)
    {
        bgraFormat = GL_BGRA;
        if (!IsGLESLevel(level))
            bgraInternal = GL_RGBA8;
        else
            bgraInternal = gl.hasTextureStorage ? GL_BGRA8_EXT : GL_BGRA;
    }
    else
    {
        bgraFormat = GL_RGBA;
        bgraInternal = sized ? GL_RGBA8 : GL_RGBA;
    }

    // The depth rule of row 34.
    GLenum depthInternal = D16, depthFormat = GL_DEPTH_COMPONENT, depthType = GL_UNSIGNED_SHORT;
    // The order is a preference: packed 24/8, then 24-bit depth, then the 16-bit default set
    // above. Row 34 carries both the depth and the stencil flag whichever branch runs, so its
    // internalFormat is what tells the choice.
    if (gl.hasPackedDepthStencil)
    {
        depthInternal = GL_DEPTH24_STENCIL8;
        depthFormat = GL_DEPTH_STENCIL;
        depthType = GL_UNSIGNED_INT_24_8;
    }
    else if (gl.hasDepth24)
    {
        depthInternal = GL_DEPTH_COMPONENT24;
        depthType = GL_UNSIGNED_INT;
    }

    // With value 2 the alpha-only row is stored as R8 and uploaded as GL_RED, because core
    // profiles have dropped GL_ALPHA. Swizzle entry 7 then brings red back as alpha.
    const bool redAlpha = gl.swizzleSupport == 2;
    const uint32_t alphaStorage = (level != kGLContextLevelES20 && gl.hasTextureStorage && gl.swizzleSupport != 0)
                                      ? uint32_t(kGLFormatStorage)
                                      : 0u;
    const uint32_t C = kGLFormatCompressed | T;
    const uint32_t E = kGLFormatCompressed | kGLFormatETC2 | T;

    // The position of a row is its identity: the format maps, HasSRGBTwin and fixed numbers
    // elsewhere rely on it, so inserting a row shifts everything after it. For example, texture
    // format 10 maps to row 37, and its sRGB form is row 38. Too few entries would still compile
    // and leave zeroed rows at the end. Compressed rows have format and type 0, since GL takes
    // compressed data by internal format alone.
    const GLFormatRow rows[kFormatRowCount] = {
        {0, 0, 0, 0, 0, 0},
        {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, T, 3, 3},
        {srgb, srgbFormat, GL_UNSIGNED_BYTE, T, 3, 3},
        {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, T, 4, 4},
        {srgbAlpha, srgbAlphaFormat, GL_UNSIGNED_BYTE, T, 4, 4},
        {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, T, 5, 3},
        {srgb, srgbFormat, GL_UNSIGNED_BYTE, T, 5, 3},
        {bgraInternal, bgraFormat, GL_UNSIGNED_BYTE, T, 6, 4},
        {srgbAlpha, bgraFormat, GL_UNSIGNED_BYTE, T, 6, 4},
        {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, T, 8, 4},
        {srgbAlpha, GL_RGBA, GL_UNSIGNED_BYTE, T, 8, 4},
        {GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, T, 4, 4},
        {GL_R8, GL_RED, GL_UNSIGNED_BYTE, T, 1, 1},
        {redAlpha ? GLenum(GL_R8) : GL_ALPHA, redAlpha ? GLenum(GL_RED) : GL_ALPHA, GL_UNSIGNED_BYTE, alphaStorage, 7,
         1},
        {GL_R16, GL_RED, GL_UNSIGNED_SHORT, T, 7, 2},
        {GL_RG16, GL_RG, GL_UNSIGNED_SHORT, T, 2, 4},
        {GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT, T, 4, 8},
        {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, T, 3, 2},
        {GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, T, 4, 2},
        {GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, T, 4, 2},
        {GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, T, 6, 2},
        {GL_R16F, GL_RED, H, T | kGLFormatFloat16, 1, 2},
        {GL_RG16F, GL_RG, H, T | kGLFormatFloat16, 2, 4},
        {GL_RGBA16F, GL_RGBA, H, T | kGLFormatFloat16, 4, 8},
        {GL_R32F, GL_RED, GL_FLOAT, T | kGLFormatFloat32, 1, 4},
        {GL_RG32F, GL_RG, GL_FLOAT, T | kGLFormatFloat32, 2, 8},
        {GL_RGB32F, GL_RGB, GL_FLOAT, T | kGLFormatFloat32, 3, 12},
        {GL_RGBA32F, GL_RGBA, GL_FLOAT, T | kGLFormatFloat32, 4, 16},
        {GL_RGB9_E5, GL_RGB, GL_UNSIGNED_INT_5_9_9_9_REV, T, 3, 4},
        {GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV, T, 3, 4},
        {GL_R32I, GL_RED_INTEGER, GL_INT, T | kGLFormatInteger, 1, 4},
        {GL_RG32I, GL_RG_INTEGER, GL_INT, T | kGLFormatInteger, 2, 8},
        {GL_RGBA32I, GL_RGBA_INTEGER, GL_INT, T | kGLFormatInteger, 4, 16},
        {D16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, T | kGLFormatDepth, 4, 2},
        {depthInternal, depthFormat, depthType, T | kGLFormatDepth | kGLFormatStencil, 4, 3},
        {GL_STENCIL_INDEX8, 0, 0, T | kGLFormatStencil, 4, 1},
        {0x8ED1, 0, 0, T, 4, 0},
        {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 0, 0, S, 3, 8},
        {srgbOr(GL_COMPRESSED_SRGB_S3TC_DXT1_EXT, GL_COMPRESSED_RGB_S3TC_DXT1_EXT), 0, 0, S, 3, 8},
        {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, S, 4, 16},
        {srgbOr(GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT), 0, 0, S, 4, 16},
        {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, S, 4, 16},
        {srgbOr(GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT), 0, 0, S, 4, 16},
        {GL_COMPRESSED_RED_RGTC1, 0, 0, C, 1, 8},
        {GL_COMPRESSED_RG_RGTC2, 0, 0, C, 2, 16},
        {GL_COMPRESSED_RGB_BPTC_UNSIGNED_FLOAT, 0, 0, C, 3, 16},
        {GL_COMPRESSED_RGBA_BPTC_UNORM, 0, 0, C, 4, 16},
        {srgbOr(GL_COMPRESSED_SRGB_ALPHA_BPTC_UNORM, GL_COMPRESSED_RGBA_BPTC_UNORM), 0, 0, C, 4, 16},
        {GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, 0, 0, C, 3, 32},
        {srgbOr(GL_COMPRESSED_SRGB_PVRTC_2BPPV1_EXT, GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG), 0, 0, C, 3, 32},
        {GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, 0, 0, C, 3, 32},
        {srgbOr(GL_COMPRESSED_SRGB_PVRTC_4BPPV1_EXT, GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG), 0, 0, C, 3, 32},
        {GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, 0, 0, C, 4, 32},
        {srgbOr(GL_COMPRESSED_SRGB_ALPHA_PVRTC_2BPPV1_EXT, GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG), 0, 0, C, 4, 32},
        {GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, 0, 0, C, 4, 32},
        {srgbOr(GL_COMPRESSED_SRGB_ALPHA_PVRTC_4BPPV1_EXT, GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG), 0, 0, C, 4, 32},
        {GL_ATC_RGB_AMD, 0, 0, C, 3, 8},
        {GL_ATC_RGBA_INTERPOLATED_ALPHA_AMD, 0, 0, C, 4, 16},
        {level == kGLContextLevelES20 ? GL_ETC1_RGB8_OES : GLenum(GL_COMPRESSED_RGB8_ETC2), 0, 0, E, 3, 16},
        {level == kGLContextLevelES20 ? GL_ETC1_RGB8_OES : GLenum(GL_COMPRESSED_SRGB8_ETC2), 0, 0, E, 3, 16},
        {GL_COMPRESSED_RGB8_ETC2, 0, 0, E, 3, 8},
        {GL_COMPRESSED_SRGB8_ETC2, 0, 0, E, 3, 8},
        {GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, 0, 0, E, 4, 8},
        {GL_COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2, 0, 0, E, 4, 8},
        {GL_COMPRESSED_RGBA8_ETC2_EAC, 0, 0, E, 4, 16},
        {GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC, 0, 0, E, 4, 16},
        {GL_COMPRESSED_R11_EAC, 0, 0, E, 1, 8},
        {GL_COMPRESSED_SIGNED_R11_EAC, 0, 0, E, 1, 8},
        {GL_COMPRESSED_RG11_EAC, 0, 0, E, 2, 16},
        {GL_COMPRESSED_SIGNED_RG11_EAC, 0, 0, E, 2, 16},
        {GL_COMPRESSED_RGBA_ASTC_4x4_KHR, 0, 0, C, 4, 16},
        {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4_KHR, 0, 0, C, 4, 16},
        {GL_COMPRESSED_RGBA_ASTC_5x5_KHR, 0, 0, C, 4, 16},
        {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_5x5_KHR, 0, 0, C, 4, 16},
        {GL_COMPRESSED_RGBA_ASTC_6x6_KHR, 0, 0, C, 4, 16},
        {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_6x6_KHR, 0, 0, C, 4, 16},
        {GL_COMPRESSED_RGBA_ASTC_8x8_KHR, 0, 0, C, 4, 16},
        {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_8x8_KHR, 0, 0, C, 4, 16},
        {GL_COMPRESSED_RGBA_ASTC_10x10_KHR, 0, 0, C, 4, 16},
        {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_10x10_KHR, 0, 0, C, 4, 16},
        {GL_COMPRESSED_RGBA_ASTC_12x12_KHR, 0, 0, C, 4, 16},
        {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x12_KHR, 0, 0, C, 4, 16},
    };
    // The rows depend on run-time capabilities, so they are built locally and copied. A second
    // Build overwrites the records in place, and references from RowRecord then show the new
    // contents.
    for (int i = 0; i < kFormatRowCount; ++i)
        m_Rows[i] = rows[i];
}

int GLEnumTables::SRGBTwin(int row) const
{
    // Relies on an sRGB row directly following its linear row. A row without a pair comes back
    // unchanged, so an sRGB request on, say, row 17 quietly yields the linear format.
    return HasSRGBTwin(row) ? row + 1 : row;
}

int GLEnumTables::FormatRow(int textureFormat, bool sRGB) const
{
    // An index outside the 64 formats gives row 0, the same result as an unlisted format.
    const int row = Lookup(kTextureFormatRows, textureFormat, 0);
    return sRGB ? SRGBTwin(row) : row;
}

int GLEnumTables::RenderTextureRow(int renderTextureFormat, bool sRGB) const
{
    // Both an out-of-range index and format 21 give -1. RowRecord turns -1 into row 0, so a caller
    // that must tell the two apart has to test the number first.
    const int row = Lookup(kRenderTextureRows, renderTextureFormat, -1);
    // Rows -1 and 0 pass through untouched. Format 0 is row 3, and row 4 with sRGB.
    return sRGB && row > 0 ? SRGBTwin(row) : row;
}

int GLEnumTables::DepthRow(int depthFormat) const
{
    // Values other than 1 and 2 give row 0, the empty row.
    return Lookup(kDepthRows, depthFormat, 0);
}

const GLFormatRow& GLEnumTables::RowRecord(int row) const
{
    // Clamping to row 0 means the reference is valid for whatever row number comes in; the record
    // then has no flags and zero bytes.
    return m_Rows[row >= 0 && row < kFormatRowCount ? row : 0];
}

GLenum GLEnumTables::Target(int index) const
{
    return Lookup(m_Targets, index, kNone);
}
GLenum GLEnumTables::BufferTarget(int index) const
{
    return Lookup(m_BufferTargets, index, kNone);
}
GLenum GLEnumTables::VertexType(int vertexFormat) const
{
    return Lookup(m_VertexTypes, vertexFormat, kNone);
}
GLenum GLEnumTables::LabelKind(int kind) const
{
    return Lookup(m_LabelKinds, kind, kNone);
}

const GLenum* GLEnumTables::Swizzle(int row)
{
    // An entry number outside 0 to 8 falls back to the identity swizzle, so the result is never
    // null. It points at four values.
    return kSwizzles[row >= 0 && row < 9 ? row : 4];
}
GLenum GLEnumTables::SRGBDecode(int mode)
{
    return mode == 0 ? GL_DECODE_EXT : GL_SKIP_DECODE_EXT;
}
GLenum GLEnumTables::ShaderStage(int stage)
{
    return Lookup(kShaderStages, stage, kNone);
}

uint32_t GLEnumTables::ShaderStageFromGL(GLenum stage)
{
    // A linear search over six entries: GL_FRAGMENT_SHADER gives 4. The failure value is the
    // marker and not -1, so compare against that.
    for (uint32_t i = 0; i < 6; ++i)
        if (kShaderStages[i] == stage)
            return i;
    return kNone;
}

GLenum GLEnumTables::Topology(int topology)
{
    return Lookup(kTopologies, topology, kNone);
}

GLenum GLEnumTables::DrawBuffer(int code)
{
    // Code 1 and codes above 10 have no mapping. Codes 3 to 10 are colour attachments 0 to 7, so
    // code 5 gives GL_COLOR_ATTACHMENT2; this works because the attachment enums are consecutive.
    if (code == 0)
        return GL_NONE;
    if (code == 2)
        return GL_BACK;
    if (code >= 3 && code <= 10)
        return GLenum(GL_COLOR_ATTACHMENT0 + (code - 3));
    return kNone;
}

GLenum GLEnumTables::MinFilter(int filter, bool mipmaps)
{
    // Filter 2 blends between mip levels and has no meaning without them, so the plain table gives
    // the marker there.
    constexpr GLenum plain[3] = {GL_NEAREST, GL_LINEAR, kNone};
    constexpr GLenum mipped[3] = {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR};
    return mipmaps ? Lookup(mipped, filter, kNone) : Lookup(plain, filter, kNone);
}

GLenum GLEnumTables::MagFilter(int filter)
{
    // Magnification has no mipmap modes, so filter 2 becomes GL_LINEAR.
    constexpr GLenum table[3] = {GL_NEAREST, GL_LINEAR, GL_LINEAR};
    return Lookup(table, filter, kNone);
}

GLenum GLEnumTables::WrapMode(int mode)
{
    constexpr GLenum table[2] = {GL_REPEAT, GL_CLAMP_TO_EDGE};
    return Lookup(table, mode, kNone);
}

GLbitfield GLEnumTables::BlitMask(int mask)
{
    // The argument is an index and not a bit set: 1 means depth, and 3 means colour with depth. An
    // unknown index gives 0, a mask that selects no buffer.
    constexpr GLbitfield table[4] = {GL_COLOR_BUFFER_BIT, GL_DEPTH_BUFFER_BIT, GL_STENCIL_BUFFER_BIT,
                                     GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT};
    return Lookup(table, mask, GLbitfield(0));
}

GLbitfield GLEnumTables::MemoryBarrier(int kind)
{
    // An unknown kind gives 0, so ORing it into a larger mask has no effect; the marker would set
    // unrelated bits.
    return Lookup(kMemoryBarriers, kind, GLbitfield(0));
}

const char* GetGLErrorText(GLenum error)
{
    // The results are string literals, so the caller must not free them. GL_NO_ERROR has no case
    // and reads as an unknown error.
    switch (error)
    {
    case GL_INVALID_ENUM:
        return "GL_INVALID_ENUM: enum argument out of range";
    case GL_INVALID_VALUE:
        return "GL_INVALID_VALUE: Numeric argument out of range";
    case GL_INVALID_OPERATION:
        return "GL_INVALID_OPERATION: Operation illegal in current state";
    case GL_STACK_OVERFLOW_KHR:
        return "GL_STACK_OVERFLOW_KHR: OpenGL stack overflow";
    case GL_STACK_UNDERFLOW_KHR:
        return "GL_STACK_UNDERFLOW_KHR: OpenGL stack underflow";
    case GL_OUT_OF_MEMORY:
        return "GL_OUT_OF_MEMORY: Not enough memory left to execute command";
    case GL_INVALID_FRAMEBUFFER_OPERATION:
        return "GL_INVALID_FRAMEBUFFER_OPERATION: Framebuffer is not complete or incompatible with command";
    default:
        return "Unknown error";
    }
}

void ReportGLError(const char* message, const char* text, const char* file, int line)
{
    // The message may be null or empty, and then the text stands alone without the colon.
    String entry = message != nullptr && message[0] != '\0' ? String(message) + ": " + text : String(text);
    constexpr uint32_t kGLErrorLogMode = 2;
    LogMessage(entry.CStr(), 0, file, line, kGLErrorLogMode);
}

bool CheckGLErrors(const GLApi* source, const char* message, const char* file, int line)
{
    // Having no way to ask counts as no error, so true does not prove that the earlier GL calls
    // succeeded.
    if (source == nullptr || source->glGetError == nullptr)
        return true;
    GLenum error = source->glGetError();
    if (error == GL_NO_ERROR)
        return true;
    constexpr int kMaxReports = 10;
    int reports = 0;
    // glGetError hands out one recorded error at a time, so it is called until it returns
    // GL_NO_ERROR. Errors left behind would be blamed on a later, unrelated check.
    while (error != GL_NO_ERROR)
    {
        ReportGLError(message, GetGLErrorText(error), file, line);
        // The cap ends the loop if GL keeps returning errors. The test follows the report, so the
        // eleventh error is still logged before the loop stops.
        if (++reports > kMaxReports)
        {
            PrintfConsole("GLES: error count exceeds %i, stop reporting errors\n", kMaxReports);
            break;
        }
        error = source->glGetError();
    }
    return false;
}

GLenum GLEnumTables::CompareFunction(int function)
{
    // Indices 0 and 8 both give GL_ALWAYS, so the mapping cannot be reversed.
    static const GLenum kTable[] = {GL_ALWAYS,  GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                                    GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return Lookup(kTable, function, kNone);
}

GLenum GLEnumTables::StencilOperation(int operation)
{
    // Entries 3 and 4 clamp at the ends of the stencil range, while 6 and 7 wrap around.
    static const GLenum kTable[] = {GL_KEEP, GL_ZERO,   GL_REPLACE,   GL_INCR,
                                    GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
    return Lookup(kTable, operation, kNone);
}

GLenum GLEnumTables::BlendFactor(int factor)
{
    // The order is the engine's and does not follow the GL values. Ordinary alpha blending, for
    // instance, is factor 5 for the source and 10 for the destination.
    static const GLenum kTable[] = {GL_ZERO,
                                    GL_ONE,
                                    GL_DST_COLOR,
                                    GL_SRC_COLOR,
                                    GL_ONE_MINUS_DST_COLOR,
                                    GL_SRC_ALPHA,
                                    GL_ONE_MINUS_SRC_COLOR,
                                    GL_DST_ALPHA,
                                    GL_ONE_MINUS_DST_ALPHA,
                                    GL_SRC_ALPHA_SATURATE,
                                    GL_ONE_MINUS_SRC_ALPHA};
    return Lookup(kTable, factor, kNone);
}

GLenum GLEnumTables::BlendEquation(int operation)
{
    static const GLenum kTable[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
    static const GLenum kAdvanced[] = {0x9294, 0x9295, 0x9296, 0x9297, 0x9298, 0x9299, 0x929A, 0x929B,
                                       0x929C, 0x929E, 0x92A0, 0x92AD, 0x92AE, 0x92AF, 0x92B0};
    // Operations 5 to 20 lie between the two tables and give the marker.
    if (operation >= 0 && operation <= 4)
        return kTable[operation];
    // Operation 21 reads entry 0 and 35 reads entry 14, the last one, so the bounds and the table
    // must change together.
    if (operation >= 21 && operation <= 35)
        return kAdvanced[operation - 21];
    return kNone;
}
