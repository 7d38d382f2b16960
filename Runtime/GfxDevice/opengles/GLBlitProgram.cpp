// The blit program of each GL context, and the device's copies into render
// textures, screenshots and image read-back built on it.
#include "Runtime/GfxDevice/opengles/GLBlitProgram.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/Core/GfxImageServices.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLEnumTables.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Foundation/Memory/LabelledObject.h"

namespace
{
const char kVertexFormat[] =
    "%s\n%s\nprecision highp float;\nATTRIBUTE_IN vec4 vertex;\nuniform vec4 uvOffsetAndScale;\nVARYING_OUT vec2 "
    "texCoord;\nvoid main()\n{\n    gl_Position = vec4(vertex.xy, 0.0, 1.0);\n    texCoord = vertex.zw * "
    "uvOffsetAndScale.zw + uvOffsetAndScale.xy;\n}\n";
const char kFragmentFormat[] =
    "%s\n%s\nprecision mediump float;\nVARYING_IN vec2 texCoord;\n#ifdef DECLARE_FRAG_COLOR\n    "
    "DECLARE_FRAG_COLOR;\n#endif\nuniform sampler2D tex;\n%svoid main()\n{\n    vec4 c = SAMPLE_TEXTURE_2D(tex, "
    "texCoord);\n    FRAG_COLOR = %s;\n}\n";
const char kDefinesES2[] = "#define ATTRIBUTE_IN attribute\n#define VARYING_IN varying\n#define VARYING_OUT "
                           "varying\n#define FRAG_COLOR gl_FragColor\n#define SAMPLE_TEXTURE_2D texture2D\n";
const char kDefines[] = "#define ATTRIBUTE_IN in\n#define VARYING_IN in\n#define VARYING_OUT out\n#define "
                        "DECLARE_FRAG_COLOR out vec4 fragColor\n#define FRAG_COLOR fragColor\n#define "
                        "SAMPLE_TEXTURE_2D texture\n";
const char kLinearToSRGB[] = "vec3 LinearToSRGB(vec3 c)\n{\n    return mix(c * 12.92, pow(c, vec3(0.41666)) * 1.055 - "
                             "vec3(0.055), step(vec3(0.003130), c));\n}\n";

GLuint CompileShader(GLApi& api, GLenum stage, const char* text)
{
    const GLuint shader = api.glCreateShader(stage);
    api.glShaderSource(shader, 1, &text, nullptr);
    api.glCompileShader(shader);
    return shader;
}

GLRenderSurface* AsGL(RenderSurface* surface)
{
    return static_cast<GLRenderSurface*>(surface);
}

// Colour channels and alpha of a GL pixel format; false when unknown.
bool DescribeChannels(GLenum format, int* colors, bool* alpha)
{
    *alpha = false;
    switch (format)
    {
    case GL_DEPTH_COMPONENT:
    case GL_DEPTH_STENCIL:
        *colors = 0;
        return true;
    case GL_RED:
    case GL_RED_INTEGER:
        *colors = 1;
        return true;
    case GL_ALPHA:
        *colors = 0;
        *alpha = true;
        return true;
    case GL_RG:
    case GL_RG_INTEGER:
        *colors = 2;
        return true;
    case GL_RGB:
    case GL_RGB_INTEGER:
        *colors = 3;
        return true;
    case GL_RGBA:
    case GL_RGBA_INTEGER:
        *colors = 3;
        *alpha = true;
        return true;
    default:
        return false;
    }
}

// Whether glCopyTexSubImage2D can copy from one format row into another.
bool CanCopyTexSubImage(const GLEnumTables& tables, int sourceRow, int destinationRow, GLContextLevel level)
{
    if (sourceRow == destinationRow)
        return true;
    const GLFormatRow& s = tables.RowRecord(sourceRow);
    const GLFormatRow& d = tables.RowRecord(destinationRow);
    if (GLEnumTables::IsInteger(s) != GLEnumTables::IsInteger(d))
        return false;
    if (IsGLDesktopLevel(level))
        return true;
    if (GLEnumTables::IsFloat(s) || GLEnumTables::IsFloat(d))
        return false;
    int sourceColors = 0, destinationColors = 0;
    bool sourceAlpha = false, destinationAlpha = false;
    if (!DescribeChannels(s.format, &sourceColors, &sourceAlpha) ||
        !DescribeChannels(d.format, &destinationColors, &destinationAlpha))
        return false;
    return (sourceColors > 0 || sourceAlpha) && (destinationColors > 0 || destinationAlpha) &&
           sourceColors >= destinationColors && (sourceAlpha || !destinationAlpha);
}
} // namespace

bool GLBlitProgram::Build(GfxDeviceGLES& device, bool keepAlpha, bool convertToSRGB)
{
    if (m_Program != 0)
        return true;
    GLApi& api = device.GetApi();
    const GLContextLevel level = api.GetLevel();
    const char* version = level == kGLContextLevelES20 ? "" : IsGLESLevel(level) ? "#version 300 es" : "#version 150";
    const char* defines = level == kGLContextLevelES20 ? kDefinesES2 : kDefines;
    const char* helper = convertToSRGB ? kLinearToSRGB : "";
    const char* output = convertToSRGB
                             ? (keepAlpha ? "vec4(LinearToSRGB(c.rgb), c.a)" : "vec4(LinearToSRGB(c.rgb), 1.0)")
                             : (keepAlpha ? "c" : "vec4(c.rgb, 1.0)");
    std::vector<char> vertex(sizeof(kVertexFormat) + 512), fragment(sizeof(kFragmentFormat) + 1024);
    snprintf(vertex.data(), vertex.size(), kVertexFormat, version, defines);
    snprintf(fragment.data(), fragment.size(), kFragmentFormat, version, defines, helper, output);
    const GLuint vs = CompileShader(api, GL_VERTEX_SHADER, vertex.data());
    const GLuint fs = CompileShader(api, GL_FRAGMENT_SHADER, fragment.data());
    m_Program = api.glCreateProgram();
    api.glAttachShader(m_Program, vs);
    api.glAttachShader(m_Program, fs);
    api.glBindAttribLocation(m_Program, 0, "vertex");
    api.glLinkProgram(m_Program);
    api.glDeleteShader(vs);
    api.glDeleteShader(fs);
    m_TexLocation = api.glGetUniformLocation(m_Program, "tex");
    m_UVLocation = api.glGetUniformLocation(m_Program, "uvOffsetAndScale");
    if (m_Program != 0)
    {
        static const float kVertices[12] = {-1, 3, 0, 2, -1, -1, 0, 0, 3, -1, 2, 0};
        static const uint16_t kIndices[3] = {0, 1, 2};
        api.glGenBuffers(1, &m_VertexBuffer);
        api.BindArrayBuffer(m_VertexBuffer);
        api.glBufferData(GL_ARRAY_BUFFER, sizeof(kVertices), kVertices, GL_STATIC_DRAW);
        api.glGenBuffers(1, &m_IndexBuffer);
        api.BindElementArrayBuffer(m_IndexBuffer);
        api.glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(kIndices), kIndices, GL_STATIC_DRAW);
        api.BindElementArrayBuffer(0);
    }
    GLDeviceState& state = device.GetState();
    m_Depth = state.CreateDepthState(DepthStateDesc{0, 0});
    StencilStateDesc stencil;
    stencil.frontFunc = stencil.backFunc = 0;
    m_Stencil = state.CreateStencilState(stencil);
    m_Blend = state.CreateBlendState(BlendStateDesc());
    m_Raster = state.CreateRasterState(RasterStateDesc{0, 0, 0.0f});
    return m_Program != 0;
}

void GLBlitProgram::Destroy(GLApi& api)
{
    if (m_Program != 0)
    {
        if (api.GetProgram() == m_Program)
            api.UseProgram(0, false);
        api.glDeleteProgram(m_Program);
    }
    api.DeleteBuffer(m_VertexBuffer);
    api.DeleteBuffer(m_IndexBuffer);
    *this = GLBlitProgram();
}

void GLBlitProgram::Blit(GfxDeviceGLES& device, int textureWidth, int textureHeight, int32_t textureID, int sourceX,
                         int sourceY, int sourceWidth, int sourceHeight, int destinationX, int destinationY,
                         int destinationWidth, int destinationHeight)
{
    if (!Build(device, true, false) || textureWidth <= 0 || textureHeight <= 0)
        return;
    GLApi& api = device.GetApi();
    const float s = float(1.0 / double(textureWidth)), t = float(1.0 / double(textureHeight));
    m_LastUV[0] = float(sourceX) * s;
    m_LastUV[1] = float(sourceY) * t;
    m_LastUV[2] = float(sourceWidth) * s;
    m_LastUV[3] = float(sourceHeight) * t;
    const bool scissor = device.IsScissorEnabled();
    RectInt oldScissor, oldViewport;
    device.GetScissorRect(&oldScissor);
    device.GetViewport(&oldViewport);
    const RectInt target{destinationX, destinationY, destinationWidth, destinationHeight};
    device.SetViewport(&target);
    device.DisableScissor();
    device.GetFramebuffers().ApplyPending();
    device.GetState().SetProgram(m_Program, false, 0, 0);
    api.VertexAttribPointer(0, m_VertexBuffer, 0, 4, 0, 16, 0);
    for (int i = 1; i < GLApi::kMaxVertexAttribs && i < GetGraphicsCaps().gl.maxVertexAttribs; ++i)
        api.DisableVertexAttrib(i);
    api.BindElementArrayBuffer(m_IndexBuffer);
    const GLTextureRecord* record = device.FindTextureRecord(DeviceTextureId{textureID});
    device.GetState().SetTexture(record != nullptr ? record->name : 0, 2, 0, 4);
    api.glUniform1i(m_TexLocation, 0);
    api.glUniform4fv(m_UVLocation, 1, m_LastUV);
    device.SetBlendState(m_Blend);
    device.SetRasterState(m_Raster);
    device.SetDepthState(m_Depth);
    device.SetStencilState(static_cast<const DeviceStencilState*>(m_Stencil), 0);
    api.glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, nullptr);
    api.BindElementArrayBuffer(0);
    device.SetViewport(&oldViewport);
    if (scissor)
        device.SetScissorRect(&oldScissor);
}

void GfxDeviceGLES::BlitTexture(DeviceTextureId texture, int sourceX, int sourceY, int sourceWidth, int sourceHeight,
                                int destinationX, int destinationY, int destinationWidth, int destinationHeight)
{
    const GLTextureRecord* record = FindTextureRecord(texture);
    if (record == nullptr)
        return;
    GetFramebuffers().GetBlitProgram().Blit(*this, record->width, record->height, texture.m_ID, sourceX, sourceY,
                                            sourceWidth, sourceHeight, destinationX, destinationY, destinationWidth,
                                            destinationHeight);
}

bool GfxDeviceGLES::CaptureScreenshot(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* outPixels)
{
    if (outPixels == nullptr || width <= 0 || height <= 0)
        return false;
    GLFramebufferManager& framebuffers = GetFramebuffers();
    framebuffers.ApplyPending();
    const GLContextObject read = m_Api.GetFramebufferBinding(1);
    m_Api.BindFramebuffer(1, m_Api.GetFramebufferBinding(0));
    m_Api.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, outPixels);
    m_Api.BindFramebuffer(1, read);
    return true;
}

bool GfxDeviceGLES::ReadbackImage(GfxImageDestination* image, int32_t x, int32_t y, int32_t width, int32_t height,
                                  int32_t destinationX, int32_t destinationY)
{
    if (image == nullptr || image->data == nullptr || width <= 0 || height <= 0 || destinationX < 0 ||
        destinationY < 0 || destinationX + width > image->width || destinationY + height > image->height)
        return false;
    int pixelSize = 0;
    switch (image->format)
    {
    case 1:
        pixelSize = 1;
        break;
    case 3:
        pixelSize = 3;
        break;
    case 4:
    case 5:
        pixelSize = 4;
        break;
    case 7:
        pixelSize = 2;
        break;
    case 17:
        pixelSize = 8;
        break;
    case 6:
    case 20:
        pixelSize = 16;
        break;
    default:
        return false;
    }
    GLFramebufferManager& framebuffers = GetFramebuffers();
    framebuffers.ApplyPending();
    const GLContextObject read = m_Api.GetFramebufferBinding(1), draw = m_Api.GetFramebufferBinding(0);
    m_Api.BindFramebuffer(1, draw);
    GLRenderSurface* source = AsGL(framebuffers.GetCurrentSetup().color[0]);
    GLRenderSurface* intermediate = nullptr;
    if (source != nullptr && source->format == 0)
        source->format = 3;
    if (source != nullptr && NeedsResolve(source, nullptr))
        intermediate = CreateIntermediateSurface(source, nullptr);
    const GLEnumTables& tables = m_Api.GetEnumTables();
    const GLFormatRow& own = tables.RowRecord(tables.FormatRow(image->format, false));
    const bool halfImage = image->format == 6 || image->format == 17 || image->format == 20;
    GLenum readFormat = GL_RGBA;
    GLenum readType =
        halfImage ? (m_Level == kGLContextLevelES20 ? GL_HALF_FLOAT_OES : GL_HALF_FLOAT) : GL_UNSIGNED_BYTE;
    if (GetGraphicsCaps().gl.hasReadFormatQuery)
    {
        readFormat = GLenum(m_Api.GetInteger(GL_IMPLEMENTATION_COLOR_READ_FORMAT));
        readType = GLenum(m_Api.GetInteger(GL_IMPLEMENTATION_COLOR_READ_TYPE));
    }
    const bool permits = (image->format == 1 && readFormat == GL_ALPHA) ||
                         (image->format == 3 && readFormat == GL_RGB) ||
                         (image->format == 4 && readFormat == GL_RGBA) ||
                         (image->format == 7 && readFormat == GL_UNSIGNED_SHORT_5_6_5) ||
                         ((image->format == 17 || image->format == 20) && readFormat == GL_RGBA);
    const bool halfRead = readType == GL_HALF_FLOAT || readType == GL_HALF_FLOAT_OES;
    uint8_t* destination = image->data + intptr_t(destinationY) * image->rowBytes + intptr_t(destinationX) * pixelSize;
    const bool direct = image->format != 5 && image->format != 6 &&
                        ((readFormat == own.format && readType == own.type && width == image->width && permits) ||
                         (halfRead && image->format == 20) ||
                         (IsGLDesktopLevel(m_Level) && readType == GL_FLOAT && image->format == 17));
    bool done = true;
    if (direct)
        m_Api.glReadPixels(x, y, width, height, own.format, own.type, destination);
    else
    {
        const int temporaryFormat = (halfRead || readType == GL_FLOAT) && halfImage ? 20 : 4;
        const GLFormatRow& row = tables.RowRecord(tables.FormatRow(temporaryFormat, false));
        const int temporaryPixel = temporaryFormat == 20 ? 16 : 4;
        std::vector<uint8_t> temporary(size_t(width) * size_t(height) * size_t(temporaryPixel));
        m_Api.glReadPixels(x, y, width, height, row.format, row.type, temporary.data());
        done = GfxImageServicesSeam()->ConvertPixels(temporaryFormat, temporary.data(), width * temporaryPixel,
                                                     image->format, destination, image->rowBytes, width, height);
    }
    m_Api.BindFramebuffer(0, draw);
    if (intermediate != nullptr)
    {
        DestroyRenderSurfacePlatform(intermediate);
        DeallocRenderSurface(intermediate);
    }
    m_Api.BindFramebuffer(1, read);
    return done;
}

void GfxDeviceGLES::GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle, int32_t x, int32_t y,
                                          int32_t width, int32_t height)
{
    GLRenderSurface* destination = AsGL(color.object);
    if (destination == nullptr || destination->backBuffer)
        return;
    GLFramebufferManager& framebuffers = GetFramebuffers();
    framebuffers.ApplyPending();
    GLTextureRecord* record = FindTextureRecord(destination->textureID);
    if (record == nullptr)
        return;
    const GLContextObject draw = m_Api.GetFramebufferBinding(0), read = m_Api.GetFramebufferBinding(1);
    m_Api.BindFramebuffer(1, draw);
    GLRenderSurface* source = AsGL(framebuffers.GetCurrentSetup().color[0]);
    if (source == nullptr)
        return;
    GLRenderSurface* intermediate = nullptr;
    const GLEnumTables& tables = m_Api.GetEnumTables();
    const auto rowOf = [&](const GLRenderSurface* surface)
    {
        return surface->backBuffer ? tables.RenderTextureRow(GetGraphicsCaps().gl.backBufferFormat,
                                                             (surface->flags & kGLSurfaceSRGB) != 0)
                                   : surface->format;
    };
    if (NeedsResolve(source, destination))
    {
        if (x == 0 && y == 0 && width == source->width && height == source->height &&
            rowOf(source) == rowOf(destination))
        {
            ResolveInto(source, destination);
            m_Api.BindFramebuffer(1, read);
            return;
        }
        intermediate = CreateIntermediateSurface(source, destination);
        source = intermediate;
    }
    const GLFormatRow& sourceRow = tables.RowRecord(rowOf(source));
    const GLFormatRow& destinationRow = tables.RowRecord(destination->format);
    const GLTextureRecord* sourceTexture = FindTextureRecord(source->textureID);
    BindTextureForDraw(record->name, 2, 0);
    if (sourceTexture != nullptr && !source->backBuffer && !GLEnumTables::IsInteger(sourceRow))
    {
        const GLContextObject target = framebuffers.GetFramebufferForSurface(destination, nullptr);
        m_Api.BindFramebuffer(0, target);
        m_Api.BindFramebuffer(1, target);
        framebuffers.GetBlitProgram().Blit(*this, sourceTexture->width, sourceTexture->height, source->textureID.m_ID,
                                           x, y, width, height, 0, 0, width, height);
        m_Api.BindFramebuffer(0, draw);
    }
    else if (CanCopyTexSubImage(tables, rowOf(source), destination->format, m_Level))
        m_Api.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
    else if (GetGraphicsCaps().gl.hasFramebufferBlit &&
             GLEnumTables::IsInteger(sourceRow) == GLEnumTables::IsInteger(destinationRow))
    {
        const int sourceRect[4] = {x, y, width, height}, destinationRect[4] = {0, 0, width, height};
        m_Api.BlitFramebuffer(m_Api.GetFramebufferBinding(1), 1,
                              framebuffers.GetFramebufferForSurface(destination, nullptr),
                              framebuffers.GetDefaultFramebuffer(), sourceRect, destinationRect, 0);
    }
    else if (destination->format == 3)
    {
        std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
        m_Api.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        m_Api.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }
    else
    {
        char text[64];
        snprintf(text, sizeof(text), "Unsupported render texture format :%d", destination->format);
        ErrorString(text);
    }
    m_Api.BindFramebuffer(1, read);
    if (intermediate != nullptr)
    {
        m_Api.BindFramebuffer(0, draw);
        DestroyRenderSurfacePlatform(intermediate);
        DeallocRenderSurface(intermediate);
    }
}
