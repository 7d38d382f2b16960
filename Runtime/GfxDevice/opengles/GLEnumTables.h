#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/Types/GLContextLevel.h"
#include "Runtime/GfxDevice/opengles/GLDefinitions.h"

struct GraphicsCaps;
class GLApi;

// One row of the GL texture-format table.
struct GLFormatRow
{
    GLenum internalFormat;
    GLenum format;
    GLenum type;
    uint32_t flags;
    int swizzle;
    int bytes; // one pixel, or one block of a block-compressed row
};

enum GLFormatFlags : uint32_t
{
    kGLFormatCompressed = 0x1,
    kGLFormatETC2 = 0x2,
    kGLFormatStorage = 0x4,
    kGLFormatDepth = 0x8,
    kGLFormatStencil = 0x10,
    kGLFormatFloat32 = 0x20,
    kGLFormatFloat16 = 0x40,
    kGLFormatInteger = 0x80,
};

// Every engine enumeration that reaches GL, translated once per context
// level and capabilities; 0xBEEFBEEF marks a value without a GL counterpart.
class GLEnumTables
{
public:
    static constexpr int kFormatRowCount = 82;
    static constexpr int kTextureFormatCount = 64;
    static constexpr int kRenderTextureFormatCount = 24;

    GLEnumTables();
    void Build(const GraphicsCaps& caps, GLContextLevel level);

    // The row of an engine texture format (row 0 when it has no GL format),
    // its sRGB twin when asked for.
    int FormatRow(int textureFormat, bool sRGB) const;
    // -1 for a render-texture format without a GL format.
    int RenderTextureRow(int renderTextureFormat, bool sRGB) const;
    int DepthRow(int depthFormat) const;
    const GLFormatRow& RowRecord(int row) const;
    int SRGBTwin(int row) const;

    // 0 draw framebuffer, 1 read framebuffer, then the texture targets by
    // engine texture dimension (2 to 7).
    GLenum Target(int index) const;
    GLenum BufferTarget(int index) const;
    GLenum VertexType(int vertexFormat) const;
    GLenum LabelKind(int kind) const;

    static const GLenum* Swizzle(int row);
    static GLenum SRGBDecode(int mode);
    static GLenum ShaderStage(int stage);
    // The engine stage of a GL stage, 0xBEEFBEEF when unknown.
    static uint32_t ShaderStageFromGL(GLenum stage);
    static GLenum Topology(int topology);
    static GLenum DrawBuffer(int code);
    static GLenum MinFilter(int filter, bool mipmaps);
    static GLenum MagFilter(int filter);
    static GLenum WrapMode(int mode);
    static GLbitfield BlitMask(int mask);
    static GLbitfield MemoryBarrier(int kind);
    // Engine compare function 0-8, stencil operation 0-7, blend factor 0-10
    // and blend operation 0-35 (0xBEEFBEEF for the logical operations).
    static GLenum CompareFunction(int function);
    static GLenum StencilOperation(int operation);
    static GLenum BlendFactor(int factor);
    static GLenum BlendEquation(int operation);

    static bool HasDepthAndStencil(const GLFormatRow& row)
    {
        return (row.flags & (kGLFormatDepth | kGLFormatStencil)) == (kGLFormatDepth | kGLFormatStencil);
    }
    static bool IsFloat(const GLFormatRow& row) { return (row.flags & (kGLFormatFloat32 | kGLFormatFloat16)) != 0; }
    static bool IsInteger(const GLFormatRow& row) { return (row.flags & kGLFormatInteger) != 0; }

private:
    void BuildFormatTable(const GraphicsCaps& caps, GLContextLevel level);

    GLFormatRow m_Rows[kFormatRowCount] = {};
    GLenum m_Targets[8] = {};
    GLenum m_BufferTargets[10] = {};
    GLenum m_VertexTypes[5] = {};
    GLenum m_LabelKinds[10] = {};
};

// The text of a GL error code.
const char* GetGLErrorText(GLenum error);
// Drains and reports the GL errors of the source's context; true when there
// were none (or the source cannot report errors).
bool CheckGLErrors(const GLApi* source, const char* message, const char* file, int line);
// Logs "message: text" (the text alone without a message) as an error.
void ReportGLError(const char* message, const char* text, const char* file, int line);
