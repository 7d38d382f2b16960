#pragma once

#include <cstring>
#include <initializer_list>

#include "Runtime/GfxDevice/Types/GraphicsCaps.h"

// Lists the OpenGL program types in the capabilities while it lives, as an
// OpenGL device does when it starts.
class ScopedGLProgramKinds
{
public:
    explicit ScopedGLProgramKinds(std::initializer_list<int> kinds) : m_Saved(GetGraphicsCaps().gl)
    {
        GLCapsRecord& gl = GetGraphicsCaps().gl;
        gl.programKindCount = 0;
        for (int kind : kinds)
            if (gl.programKindCount < 10)
                gl.programKinds[gl.programKindCount++] = kind;
    }
    ~ScopedGLProgramKinds()
    {
        GLCapsRecord& gl = GetGraphicsCaps().gl;
        memcpy(gl.programKinds, m_Saved.programKinds, sizeof(gl.programKinds));
        gl.programKindCount = m_Saved.programKindCount;
    }
    ScopedGLProgramKinds(const ScopedGLProgramKinds&) = delete;
    ScopedGLProgramKinds& operator=(const ScopedGLProgramKinds&) = delete;

private:
    GLCapsRecord m_Saved;
};
