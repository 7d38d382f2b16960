#pragma once

#include "Runtime/GfxDevice/opengles/GLDefinitions.h"

class GfxDeviceGLES;
class GLApi;
struct DeviceBlendState;
struct DeviceDepthState;
struct DeviceStencilState;
struct DeviceRasterState;

// The full-screen blit of one GL context: draws a texture region into the
// bound target, optionally converting linear colour to sRGB.
class GLBlitProgram
{
public:
    bool Build(GfxDeviceGLES& device, bool keepAlpha, bool convertToSRGB);
    void Destroy(GLApi& api);
    void Blit(GfxDeviceGLES& device, int textureWidth, int textureHeight, int32_t textureID, int sourceX, int sourceY,
              int sourceWidth, int sourceHeight, int destinationX, int destinationY, int destinationWidth,
              int destinationHeight);
    GLuint GetProgram() const { return m_Program; }
    // The last uvOffsetAndScale sent.
    const float* GetLastUVOffsetAndScale() const { return m_LastUV; }

private:
    GLuint m_Program = 0;
    GLuint m_VertexBuffer = 0;
    GLuint m_IndexBuffer = 0;
    GLint m_TexLocation = -1;
    GLint m_UVLocation = -1;
    const DeviceDepthState* m_Depth = nullptr;
    const DeviceStencilState* m_Stencil = nullptr;
    const DeviceBlendState* m_Blend = nullptr;
    const DeviceRasterState* m_Raster = nullptr;
    float m_LastUV[4] = {};
};
