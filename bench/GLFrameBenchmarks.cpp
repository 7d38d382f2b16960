// The cube frame (2,000 cubes, 20 unlit materials) rendered through the
// OpenGL device on Mesa's software rasteriser, headless, against a raw OpenGL
// loop drawing the same cubes with the same program in the same context: one
// matrix upload and one indexed draw per cube (and one colour upload per
// material). Both frames clear, draw and wait for the driver to finish; the
// device's frame presents too, as the player's does.

#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Foundation/CommandLine/CommandLine.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GLApi.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "bench/CubeScene.h"

namespace
{
using Bench::CubeScene;
using Bench::kCubeCount;
using Bench::kMaterialCount;

struct GLFrame
{
    GfxDevice* device = nullptr;
    CubeScene* scene = nullptr;
    std::string error;
    // The raw loop's objects.
    GLuint program = 0, array = 0, buffers[2] = {0, 0};
    GLint world = -1, viewProjection = -1, color = -1;
    GLsizei indexCount = 0;

    GLFrame()
    {
        setenv("EGL_PLATFORM", "surfaceless", 1);
        unsetenv("DISPLAY");
        // The player's device creation, with OpenGL core forced.
        static const char* const kArguments[] = {"bench", "-force-glcore", "-force-gfx-without-build"};
        SetupCommandLine(3, kArguments);
        ResetGfxDeviceSelection();
        ApplyGfxDeviceCommandLine();
        device = InitializeGfxDevice(kGfxCreateDirect);
        if (device == nullptr)
        {
            error = "no OpenGL core device on the surfaceless display";
            return;
        }
        scene = new CubeScene(device);
        if (!scene->error.empty())
            error = scene->error;
        else if (!MakeRawLoop())
            error = "the raw loop's program or cube could not be made";
        scene->Face(true);
    }

    static GLuint Compile(GLApi& gl, GLenum kind, const std::string& text)
    {
        const GLuint shader = gl.glCreateShader(kind);
        const char* source = text.c_str();
        gl.glShaderSource(shader, 1, &source, nullptr);
        gl.glCompileShader(shader);
        GLint status = 0;
        gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
        return status != 0 ? shader : 0;
    }

    bool MakeRawLoop()
    {
        GLApi& gl = *GetGLApi();
        const ShaderText text = MakeUnlitColorShaderText("Bench/Unlit Color");
        const std::string combined =
            text.subShaders.at(0).passes.at(0).stages[kShaderStageVertex].at(0).programs.at(kShaderPlatformGLCore).code;
        const size_t lineEnd = combined.find('\n');
        const std::string version = combined.substr(0, lineEnd + 1), rest = combined.substr(lineEnd + 1);
        const GLuint vertex = Compile(gl, GL_VERTEX_SHADER, version + "#define VERTEX 1\n" + rest);
        const GLuint fragment = Compile(gl, GL_FRAGMENT_SHADER, version + "#define FRAGMENT 1\n" + rest);
        if (vertex == 0 || fragment == 0)
            return false;
        program = gl.glCreateProgram();
        gl.glAttachShader(program, vertex);
        gl.glAttachShader(program, fragment);
        gl.glBindAttribLocation(program, 0, "in_POSITION0");
        gl.glLinkProgram(program);
        GLint linked = 0;
        gl.glGetProgramiv(program, GL_LINK_STATUS, &linked);
        world = gl.glGetUniformLocation(program, "hlslcc_mtx4x4sorvi_ObjectToWorld");
        viewProjection = gl.glGetUniformLocation(program, "hlslcc_mtx4x4sorvi_MatrixVP");
        color = gl.glGetUniformLocation(program, "_Color");

        Mesh* cube = scene->CubeMesh();
        DynamicArray<Vector3f> positions(kMemTempAlloc);
        cube->ExtractPositions(positions);
        DynamicArray<uint32_t> indices(kMemTempAlloc);
        if (!cube->GetIndices(indices, 0))
            return false;
        indexCount = GLsizei(indices.Size());
        gl.glGenVertexArrays(1, &array);
        gl.glBindVertexArray(array);
        gl.glGenBuffers(2, buffers);
        gl.glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        gl.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(positions.Size() * 12), positions.Data(), GL_STATIC_DRAW);
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.Size() * 4), indices.Data(), GL_STATIC_DRAW);
        gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
        gl.glEnableVertexAttribArray(0);
        gl.glBindVertexArray(0);
        // The device's state cache knows nothing of these calls.
        device->InvalidateState();
        return linked != 0 && world >= 0 && color >= 0;
    }

    // One frame as the player's loop renders and presents it: the present is
    // where the device takes back the buffers of the frames the driver has
    // finished.
    void PlayerFrame()
    {
        scene->RenderFrame(*device);
        device->PresentFrame();
        device->Finish();
    }

    // One frame of the raw loop into the same drawable and viewport (the
    // screen's 1280 x 720, as the camera renders it).
    void RawFrame()
    {
        GLApi& gl = *GetGLApi();
        gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.glViewport(0, 0, 1280, 720);
        gl.glDisable(GL_BLEND);
        gl.glEnable(GL_DEPTH_TEST);
        gl.glDepthFunc(GL_LEQUAL);
        gl.glDepthMask(GL_TRUE);
        gl.glEnable(GL_CULL_FACE);
        gl.glClearColor(0.19f, 0.3f, 0.47f, 1.0f);
        gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gl.glUseProgram(program);
        gl.glBindVertexArray(array);
        // A camera at the origin looking along +z, 60 degrees vertically.
        const float f = 1.0f / 0.57735f, aspect = 1280.0f / 720.0f, n = 0.3f, far = 1000.0f;
        const float vp[16] = {
            -f / aspect, 0, 0, 0, 0, f, 0, 0, 0, 0, (far + n) / (far - n), 1, 0, 0, -2 * far * n / (far - n), 0};
        gl.glUniform4fv(viewProjection, 4, vp);
        for (int m = 0; m < kMaterialCount; ++m)
        {
            const ColorRGBA c = CubeScene::MaterialColor(m);
            const float rgba[4] = {c.r, c.g, c.b, c.a};
            gl.glUniform4fv(color, 1, rgba);
            for (int i = m; i < kCubeCount; i += kMaterialCount)
            {
                const Vector3f p = CubeScene::CubePosition(i);
                const float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, p.x, p.y, p.z, 1};
                gl.glUniform4fv(world, 4, matrix);
                gl.glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT, nullptr);
            }
        }
        gl.glBindVertexArray(0);
        gl.glFinish();
    }
};

GLFrame& Frame()
{
    static GLFrame frame;
    return frame;
}

// The drawable's pixels unlike its corner (the background) after a frame:
// the cubes cover about half of it.
constexpr int kCoveredAtLeast = 1024 * 768 / 4;
int CoveredPixels(GfxDevice& device)
{
    device.Finish();
    GLApi& gl = *GetGLApi();
    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    std::vector<uint8_t> rgba(size_t(1024) * 768 * 4);
    gl.glReadPixels(0, 0, 1024, 768, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    device.InvalidateState();
    int covered = 0;
    for (size_t i = 0; i < rgba.size(); i += 4)
        covered += rgba[i] != rgba[0] || rgba[i + 1] != rgba[1] || rgba[i + 2] != rgba[2];
    return covered;
}

void RenderThroughTheDevice(benchmark::State& state, bool batching)
{
    GLFrame& frame = Frame();
    if (!frame.error.empty())
        return Bench::Fail(state, frame.error);
    frame.device->InvalidateState();
    frame.scene->BatchDynamically(batching);
    frame.scene->RenderFrame(*frame.device);
    if (CoveredPixels(*frame.device) < kCoveredAtLeast)
        return Bench::Fail(state, "the device's frame does not show the cubes");
    for (auto _ : state)
        frame.PlayerFrame();
}

const bool s_Registered = []
{
    const std::string name = "cube frame, OpenGL: 2000 cubes, 20 materials (llvmpipe, headless)";
    Bench::Register(name, Bench::kOurs, [](benchmark::State& state) { RenderThroughTheDevice(state, true); });
    Bench::Register(
        name, "raw OpenGL loop: one upload and one indexed draw per cube",
        [](benchmark::State& state)
        {
            GLFrame& frame = Frame();
            if (!frame.error.empty())
                return Bench::Fail(state, frame.error);
            frame.RawFrame();
            if (CoveredPixels(*frame.device) < kCoveredAtLeast)
                return Bench::Fail(state, "the raw loop's frame does not show the cubes");
            for (auto _ : state)
                frame.RawFrame();
            frame.device->InvalidateState();
        },
        "<= 1.3");
    // For reference: the device drawing every cube alone, as the raw loop does.
    Bench::Register(name, "the same frame through the device without dynamic batching",
                    [](benchmark::State& state) { RenderThroughTheDevice(state, false); });
    // The driver rasterises on threads of its own.
    Bench::MarkParallel(name);
    return true;
}();
} // namespace
