// The peer of the player's start-up: the least a program does to show the
// sample's first frame headless. It opens the surfaceless EGL display, makes
// an OpenGL 4.5 core context on a 1024 x 768 pbuffer (the player's headless
// drawable), compiles the sample's programs, uploads and draws its meshes
// once into a 2x multisampled target (the camera's MSAA at the default
// quality level), resolves it into the drawable, presents, reads the frame
// back and writes it as the player's screenshot option does (same PNG
// settings), then logs one line.
//
//   FirstFramePeer INPUT PNG LOG
//
// INPUT (written by the start-up benchmark): u32 program count, each a u32
// length and the combined GLSL text ("#version" line, then "#ifdef VERTEX" and
// "#ifdef FRAGMENT" sections); u32 mesh count, each u32 program index, u32
// vertex count, positions and normals (3 floats each), u32 index count and the
// 32-bit indices, then 16 floats of its object-to-world matrix.
// It links no engine code.

#define EGL_EGLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kSamples = 2;

struct Reader
{
    std::vector<uint8_t> bytes;
    size_t at = 0;
    bool ok = true;
    uint32_t U32()
    {
        uint32_t value = 0;
        Read(&value, 4);
        return value;
    }
    void Read(void* out, size_t size)
    {
        if (at + size > bytes.size())
        {
            ok = false;
            memset(out, 0, size);
            return;
        }
        memcpy(out, bytes.data() + at, size);
        at += size;
    }
};

bool ReadFile(const char* path, std::vector<uint8_t>& out)
{
    FILE* file = fopen(path, "rb");
    if (file == nullptr)
        return false;
    uint8_t buffer[65536];
    size_t got;
    while ((got = fread(buffer, 1, sizeof(buffer), file)) > 0)
        out.insert(out.end(), buffer, buffer + got);
    fclose(file);
    return true;
}

GLuint Compile(GLenum kind, const std::string& text)
{
    const GLuint shader = glCreateShader(kind);
    const char* source = text.c_str();
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint status = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    return status != 0 ? shader : 0;
}

// The combined text as two stages: its "#version" line, the stage's define,
// then the rest.
GLuint Link(const std::string& combined)
{
    const size_t lineEnd = combined.find('\n');
    const std::string version = combined.substr(0, lineEnd + 1);
    const std::string rest = combined.substr(lineEnd + 1);
    const GLuint vertex = Compile(GL_VERTEX_SHADER, version + "#define VERTEX 1\n" + rest);
    const GLuint fragment = Compile(GL_FRAGMENT_SHADER, version + "#define FRAGMENT 1\n" + rest);
    if (vertex == 0 || fragment == 0)
        return 0;
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glBindAttribLocation(program, 0, "in_POSITION0");
    glBindAttribLocation(program, 1, "in_NORMAL0");
    // The sky's direction: the peer hands it the sphere's normals.
    glBindAttribLocation(program, 1, "in_TEXCOORD0");
    glLinkProgram(program);
    GLint status = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    return status != 0 ? program : 0;
}

bool WritePNG(const char* path, std::vector<uint8_t>& rgb)
{
    FILE* file = fopen(path, "wb");
    if (file == nullptr)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    bool ok = png != nullptr && info != nullptr;
    if (ok && setjmp(png_jmpbuf(png)) == 0)
    {
        png_init_io(png, file);
        png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_compression_level(png, 1);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
        png_write_info(png, info);
        for (int y = kHeight - 1; y >= 0; --y)
            png_write_row(png, &rgb[size_t(y) * kWidth * 3]);
        png_write_end(png, nullptr);
    }
    else
        ok = false;
    png_destroy_write_struct(&png, &info);
    return fclose(file) == 0 && ok;
}

int Fail(const char* what)
{
    fprintf(stderr, "FirstFramePeer: %s\n", what);
    return 1;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        return Fail("usage: FirstFramePeer INPUT PNG LOG");
    Reader input;
    if (!ReadFile(argv[1], input.bytes))
        return Fail("cannot read the input");

    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    EGLDisplay display = getPlatformDisplay != nullptr
                             ? getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr)
                             : EGL_NO_DISPLAY;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr) || !eglBindAPI(EGL_OPENGL_API))
        return Fail("no surfaceless EGL display");
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE,
                                       EGL_PBUFFER_BIT,
                                       EGL_RENDERABLE_TYPE,
                                       EGL_OPENGL_BIT,
                                       EGL_RED_SIZE,
                                       8,
                                       EGL_GREEN_SIZE,
                                       8,
                                       EGL_BLUE_SIZE,
                                       8,
                                       EGL_DEPTH_SIZE,
                                       24,
                                       EGL_NONE};
    EGLConfig config;
    EGLint configs = 0;
    if (!eglChooseConfig(display, configAttributes, &config, 1, &configs) || configs < 1)
        return Fail("no pbuffer configuration");
    const EGLint surfaceAttributes[] = {EGL_WIDTH, kWidth, EGL_HEIGHT, kHeight, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, config, surfaceAttributes);
    const EGLint contextAttributes[] = {
        EGL_CONTEXT_MAJOR_VERSION,           4,       EGL_CONTEXT_MINOR_VERSION, 5, EGL_CONTEXT_OPENGL_PROFILE_MASK,
        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (surface == EGL_NO_SURFACE || context == EGL_NO_CONTEXT || !eglMakeCurrent(display, surface, surface, context))
        return Fail("no OpenGL 4.5 core context");

    std::vector<GLuint> programs(input.U32());
    for (GLuint& program : programs)
    {
        std::string text(input.U32(), '\0');
        input.Read(text.data(), text.size());
        program = Link(text);
        if (program == 0)
            return Fail("a program did not compile");
    }

    GLuint framebuffer, renderbuffers[2];
    glGenFramebuffers(1, &framebuffer);
    glGenRenderbuffers(2, renderbuffers);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers[0]);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, kSamples, GL_RGBA8, kWidth, kHeight);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers[1]);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, kSamples, GL_DEPTH24_STENCIL8, kWidth, kHeight);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffers[0]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, renderbuffers[1]);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        return Fail("no multisampled target");

    glViewport(0, 0, kWidth, kHeight);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    // The engine's meshes wind clockwise seen from the front.
    glFrontFace(GL_CW);
    glClearColor(0.19f, 0.3f, 0.47f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // A camera at (0, 1, -10) looking along +z, 60 degrees vertically.
    const float f = 1.0f / 0.57735f, aspect = float(kWidth) / kHeight, n = 0.3f, far = 1000.0f;
    const float viewProjection[16] = {f / aspect,
                                      0,
                                      0,
                                      0,
                                      0,
                                      f,
                                      0,
                                      0,
                                      0,
                                      0,
                                      (far + n) / (far - n),
                                      1,
                                      0,
                                      -f,
                                      (far + n) / (far - n) * 10.0f - 2 * far * n / (far - n),
                                      10};
    const float light[4] = {0.3f, 0.8f, -0.5f, 0};
    const float lightColor[4] = {1, 0.96f, 0.84f, 1};
    const float ambient[4] = {0.2f, 0.2f, 0.2f, 1};
    const float colors[2][4] = {{1, 0.5f, 0.2f, 1}, {0.8f, 0.8f, 0.8f, 1}};

    const uint32_t meshes = input.U32();
    for (uint32_t m = 0; m < meshes && input.ok; ++m)
    {
        const uint32_t programIndex = input.U32();
        const uint32_t vertexCount = input.U32();
        std::vector<float> vertices(size_t(vertexCount) * 6);
        input.Read(vertices.data(), vertices.size() * 4);
        std::vector<uint32_t> indices(input.U32());
        input.Read(indices.data(), indices.size() * 4);
        float world[16];
        input.Read(world, sizeof(world));
        if (!input.ok || programIndex >= programs.size())
            return Fail("malformed input");
        GLuint array, buffers[2];
        glGenVertexArrays(1, &array);
        glBindVertexArray(array);
        glGenBuffers(2, buffers);
        glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * 4), vertices.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 4), indices.data(), GL_STATIC_DRAW);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, nullptr);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<void*>(12));
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        const GLuint program = programs[programIndex];
        glUseProgram(program);
        glUniform4fv(glGetUniformLocation(program, "hlslcc_mtx4x4sorvi_ObjectToWorld"), 4, world);
        glUniform4fv(glGetUniformLocation(program, "hlslcc_mtx4x4sorvi_MatrixVP"), 4, viewProjection);
        glUniform4fv(glGetUniformLocation(program, "_Color"), 1, colors[programIndex % 2]);
        glUniform4fv(glGetUniformLocation(program, "_WorldSpaceLightPos0"), 1, light);
        glUniform4fv(glGetUniformLocation(program, "_LightColor0"), 1, lightColor);
        glUniform4fv(glGetUniformLocation(program, "glstate_lightmodel_ambient"), 1, ambient);
        glDrawElements(GL_TRIANGLES, GLsizei(indices.size()), GL_UNSIGNED_INT, nullptr);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    eglSwapBuffers(display, surface);

    std::vector<uint8_t> rgb(size_t(kWidth) * kHeight * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    if (!WritePNG(argv[2], rgb))
        return Fail("cannot write the picture");
    FILE* log = fopen(argv[3], "w");
    if (log == nullptr)
        return Fail("cannot write the log");
    fputs("frame 1 presented\n", log);
    fclose(log);
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglTerminate(display);
    return 0;
}
