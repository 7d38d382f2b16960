#pragma once

#include <string>

#include "Runtime/GfxDevice/opengles/Tests/GLTestProcess.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexturePool.h"

namespace GITestSupport
{
// Makes the temporary render-texture pool for a child's renders when there
// is none, and removes the one it made.
class TemporaryPoolScope
{
public:
    TemporaryPoolScope() : m_Made(GetTemporaryRenderTexturePool() == nullptr)
    {
        if (m_Made)
            CreateRenderTexturePool();
    }
    ~TemporaryPoolScope()
    {
        if (m_Made)
            DestroyRenderTexturePool();
    }
    TemporaryPoolScope(const TemporaryPoolScope&) = delete;
    TemporaryPoolScope& operator=(const TemporaryPoolScope&) = delete;

private:
    bool m_Made;
};

// Runs the named child scenario on llvmpipe through surfaceless EGL.
inline GLChildResult RunHeadlessGLChild(const std::string& scenario)
{
    return RunGLChildTest(scenario, {"EGL_PLATFORM=surfaceless", "SORVI_GL_ARGS="});
}
} // namespace GITestSupport
