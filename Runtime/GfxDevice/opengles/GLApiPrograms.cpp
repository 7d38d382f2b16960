// The shader and program operations of GLApi: compile, link, their checks
// with the failure reports, and deletion.
#include <string>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLApi.h"
#include "Runtime/GfxDevice/opengles/GLGpuProgram.h"

namespace
{
// Tries the kinds from 0 upwards and returns the first whose GL enum equals type, which reverses
// GetGLShaderType. A type that matches no kind gives -1.
int ShaderKindOfType(GLint type)
{
    for (int kind = 0; kind < kGLShaderKindCount; ++kind)
        if (GLenum(type) == GetGLShaderType(kind))
            return kind;
    return -1;
}
} // namespace

// Issues the compile without reading its status, so a shader with errors still comes back as an
// ordinary name and CheckShaderCompile has to tell the two apart. The text must be
// null-terminated, because no length is passed to glShaderSource.
GLuint GLApi::CompileShader(int kind, const char* text)
{
    const GLuint shader = glCreateShader(GetGLShaderType(kind));
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    return shader;
}

// Leaves a good shader untouched. On failure it reports what GL knows, then deletes the shader
// through the reference, so the caller's handle becomes -1.
bool GLApi::CheckShaderCompile(GLuint& shader)
{
    GLint status = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == 1)
        return true;
    GLint logLength = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &logLength);
    if (logLength > 0)
    {
        // The extra zeroed byte keeps the text terminated even if the driver writes less than it
        // announced.
        std::vector<char> log(size_t(logLength) + 1, '\0');
        glGetShaderInfoLog(shader, logLength, nullptr, log.data());
        GLint sourceLength = 0;
        glGetShaderiv(shader, GL_SHADER_SOURCE_LENGTH, &sourceLength);
        if (sourceLength > 0)
        {
            std::vector<char> source(size_t(sourceLength) + 1, '\0');
            glGetShaderSource(shader, sourceLength, nullptr, source.data());
            GLint type = 0;
            glGetShaderiv(shader, GL_SHADER_TYPE, &type);
            PrintfConsole("-------- Shader compilation failed\n");
            PrintLinesToConsole(source.data());
            PrintfConsole("-------- failed compiling:\n");
            PrintfConsole("%s\n", GetGLShaderKindName(ShaderKindOfType(type)));
        }
        PrintfConsole("%s\n", log.data());
    }
    else
        ErrorString("GLSL compilation failed, no infolog provided");
    DeleteShader(shader);
    return false;
}

// Both 0 and -1 mark an absent stage here; -1 is also what DeleteShader leaves in a handle, so a
// failed shader is skipped.
GLuint GLApi::CreateProgramWithShaders(GLuint vertex, GLuint hull, GLuint domain, GLuint geometry, GLuint fragment)
{
    const GLuint program = glCreateProgram();
    const GLCapsRecord& gl = GetGraphicsCaps().gl;
    // The hint only affects a later link, so it has to be set before LinkProgram runs.
    if (gl.hasProgramBinary && gl.useProgramBinaryHint && glProgramParameteri != nullptr)
        glProgramParameteri(program, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
    for (GLuint shader : {vertex, hull, domain, geometry, fragment})
        if (shader != 0 && shader != GLuint(-1))
            glAttachShader(program, shader);
    return program;
}

void GLApi::LinkProgram(GLuint program)
{
    glLinkProgram(program);
}

// Follows the same contract as CheckShaderCompile: true keeps the program, false means it was
// deleted and the handle is now -1.
bool GLApi::CheckProgramLink(GLuint& program)
{
    GLint status = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status == 1)
        return true;
    GLint logLength = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &logLength);
    std::string log(size_t(logLength > 0 ? logLength : 0) + 1, '\0');
    if (logLength > 0)
        glGetProgramInfoLog(program, logLength, nullptr, log.data());
    if (logLength > 0 && log[0] != '\0')
    {
        std::string text = "-------- GLSL link error: ";
        text += log.c_str();
        text += "\n\n";
        ErrorString(text.c_str());
    }
    else
        ErrorString("-------- GLSL link failed, no info log provided.");
    DeleteProgram(program);
    return false;
}

void GLApi::DeleteShader(GLuint& shader)
{
    if (shader == 0 || shader == GLuint(-1))
        return;
    glDeleteShader(shader);
    shader = GLuint(-1);
}

void GLApi::DeleteProgram(GLuint& program)
{
    if (program == 0 || program == GLuint(-1))
        return;
    // GL postpones deleting a program while it is current, so it is unbound first. Clearing
    // m_Program also stops UseProgram from skipping a bind when GL hands out the same name again.
    if (m_Program == program)
    {
        glUseProgram(0);
        m_Program = 0;
    }
    glDeleteProgram(program);
    program = GLuint(-1);
}
