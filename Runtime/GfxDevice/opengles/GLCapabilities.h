#pragma once

#include "Runtime/GfxDevice/Types/GLContextLevel.h"

class GLApi;
struct GraphicsCaps;

// Fills the graphics capabilities from the driver once, right after the
// entry points are loaded: the level the driver really provides, the
// renderer strings, the GPU family, the limits, every optional feature, the
// vendor workarounds, the texture and random-write format tables and the
// program kinds. Every render-texture format flag is left to
// DetectRenderTextureFormats. The level may come back lower.
void InitializeGraphicsCapsGL(GLApi& api, GraphicsCaps& caps, GLContextLevel* level);
// Tries each render-texture format on a real framebuffer; needs the
// translation tables.
void DetectRenderTextureFormats(GLApi& api, GraphicsCaps& caps);

GLContextLevel ClampContextLevelToVersion(GLContextLevel level, int major, int minor);
// The PCI ids of the primary display adapter; 0 when unknown.
void GetPrimaryDisplayAdapterIds(int* vendorID, int* deviceID);
bool TestRenderTextureFormat(GLApi& api, const GraphicsCaps& caps, int renderTextureFormat);
bool IsOldMobileGPU(GLContextLevel level, const GraphicsCaps& caps);

// Red, green, blue, alpha, depth, stencil, samples, sample buffers,
// coverage samples, coverage buffers of the bound framebuffer.
struct GLFramebufferBits
{
    int bits[10];
};
void GetFramebufferBits(const GLApi& api, const GraphicsCaps& caps, GLFramebufferBits& out);

// The video memory in megabytes as the driver reports it: the dedicated
// memory of "GL_NVX_gpu_memory_info", else the free texture memory of
// "GL_ATI_meminfo"; 0 when the driver reports neither.
int QueryVideoMemoryMB(const GLApi& api);
