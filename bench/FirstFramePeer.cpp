// The peer of the player's start-up: the least a program does to show the
// sample's first frame headless. It opens the surfaceless EGL display, makes
// an OpenGL 4.5 core context on a 1024 x 768 pbuffer (the player's headless
// drawable), compiles the frame's programs, uploads its textures and each
// draw's mesh and draws it once, in the order the input gives (the player's:
// the opaque objects, terrain patches and trees, the sky, the title's text,
// then the overlay's caption and the GUI), with its textures, uniforms and
// state, into a 2x multisampled target (the camera's MSAA at the default
// quality level) cleared to the camera's colour, resolves it into the
// drawable, presents, reads the frame back and writes it as the player's
// screenshot option does (same PNG settings), then logs one line.
//
//   FirstFramePeer INPUT PNG LOG
//
// INPUT (written by the start-up benchmark, which works out every value with
// the engine's own code): u32 program count, each a u32 length and the
// combined GLSL text ("#version" line, then "#ifdef VERTEX" and "#ifdef
// FRAGMENT" sections); u32 texture count, each u32 width, height and filter
// (0 point, 1 bilinear) and its RGBA8 texels, bottom row first; u32 draw
// count, each u32 program index, u32 state bits (StateBits), u32 vertex
// count and the vertices (kVertexFloats floats: position, normal, texture
// coordinate of three, colour of four), u32 index count and the 32-bit
// indices, u32 sampler count, each a name and a texture index (texture unit
// by order), u32 uniform count, each a name, a u32 vec4 count and the
// floats. A name is a u32 length and its bytes.
// It links no engine code.

#define EGL_EGLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <png.h>

#include <algorithm>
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
constexpr int kVertexFloats = 13;
// A draw's state: culling of back faces (the engine's meshes wind clockwise
// seen from the front), alpha blending, the depth test (less or equal) and
// depth writes.
enum StateBits : uint32_t
{
    kCull = 1,
    kBlend = 2,
    kDepthTest = 4,
    kDepthWrite = 8
};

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
    // A count of records of at least the given size each; 0 when the rest
    // of the input cannot hold them.
    uint32_t Count(size_t leastBytesEach)
    {
        const uint32_t count = U32();
        if (uint64_t(count) * leastBytesEach > bytes.size() - std::min(at, bytes.size()))
        {
            ok = false;
            return 0;
        }
        return count;
    }
    std::string Text()
    {
        const uint32_t size = U32();
        if (size > bytes.size() - std::min(at, bytes.size()))
        {
            ok = false;
            return std::string();
        }
        std::string text(size, '\0');
        Read(text.data(), size);
        return text;
    }
    template <class T> std::vector<T> Array(uint64_t count)
    {
        if (count > (bytes.size() - std::min(at, bytes.size())) / sizeof(T))
        {
            ok = false;
            return {};
        }
        std::vector<T> values(count);
        Read(values.data(), values.size() * sizeof(T));
        return values;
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
    glBindAttribLocation(program, 2, "in_TEXCOORD0");
    glBindAttribLocation(program, 3, "in_COLOR0");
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

    std::vector<GLuint> programs(input.Count(4));
    for (GLuint& program : programs)
    {
        program = Link(input.Text());
        if (program == 0)
            return Fail("a program did not compile");
    }
    std::vector<GLuint> textures(input.Count(12));
    glGenTextures(GLsizei(textures.size()), textures.data());
    for (GLuint texture : textures)
    {
        const uint32_t width = input.U32(), height = input.U32(), filter = input.U32();
        const std::vector<uint8_t> texels = input.Array<uint8_t>(uint64_t(width) * height * 4);
        if (!input.ok || width == 0 || height == 0 || width > 4096 || height > 4096)
            return Fail("malformed input");
        glBindTexture(GL_TEXTURE_2D, texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(width), GLsizei(height), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     texels.data());
        const GLint mode = filter != 0 ? GL_LINEAR : GL_NEAREST;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mode);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mode);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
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
    glDepthFunc(GL_LEQUAL);
    glFrontFace(GL_CW);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glClearColor(0.19f, 0.3f, 0.47f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const uint32_t draws = input.U32();
    for (uint32_t d = 0; d < draws && input.ok; ++d)
    {
        const uint32_t programIndex = input.U32();
        const uint32_t state = input.U32();
        const std::vector<float> vertices = input.Array<float>(uint64_t(input.U32()) * kVertexFloats);
        const std::vector<uint32_t> indices = input.Array<uint32_t>(input.U32());
        const size_t vertexCount = vertices.size() / kVertexFloats;
        if (!input.ok || programIndex >= programs.size() ||
            std::any_of(indices.begin(), indices.end(), [&](uint32_t i) { return i >= vertexCount; }))
            return Fail("malformed input");
        const GLuint program = programs[programIndex];
        glUseProgram(program);
        const uint32_t samplers = input.U32();
        for (uint32_t s = 0; s < samplers && input.ok; ++s)
        {
            const std::string name = input.Text();
            const uint32_t texture = input.U32();
            if (texture >= textures.size())
                return Fail("malformed input");
            glActiveTexture(GL_TEXTURE0 + s);
            glBindTexture(GL_TEXTURE_2D, textures[texture]);
            glUniform1i(glGetUniformLocation(program, name.c_str()), GLint(s));
        }
        const uint32_t uniforms = input.U32();
        for (uint32_t u = 0; u < uniforms && input.ok; ++u)
        {
            const std::string name = input.Text();
            const uint32_t count = input.U32();
            const std::vector<float> values = input.Array<float>(uint64_t(count) * 4);
            glUniform4fv(glGetUniformLocation(program, name.c_str()), GLsizei(values.size() / 4), values.data());
        }
        if (!input.ok)
            return Fail("malformed input");
        (state & kCull) != 0 ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
        (state & kBlend) != 0 ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
        (state & kDepthTest) != 0 ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
        glDepthMask((state & kDepthWrite) != 0 ? GL_TRUE : GL_FALSE);
        GLuint array, buffers[2];
        glGenVertexArrays(1, &array);
        glBindVertexArray(array);
        glGenBuffers(2, buffers);
        glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * 4), vertices.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 4), indices.data(), GL_STATIC_DRAW);
        const int sizes[4] = {3, 3, 3, 4};
        for (int a = 0, offset = 0; a < 4; offset += sizes[a], ++a)
        {
            glVertexAttribPointer(GLuint(a), sizes[a], GL_FLOAT, GL_FALSE, kVertexFloats * 4,
                                  reinterpret_cast<void*>(intptr_t(offset) * 4));
            glEnableVertexAttribArray(GLuint(a));
        }
        glDrawElements(GL_TRIANGLES, GLsizei(indices.size()), GL_UNSIGNED_INT, nullptr);
    }
    if (!input.ok)
        return Fail("malformed input");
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
