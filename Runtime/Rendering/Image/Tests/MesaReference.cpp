/*
 * Lets Mesa's OpenGL driver encode and decode compressed blocks through one texture that stays
 * bound. Get opens the context on its first call, and Open must succeed before Decode or Encode
 * can run, since it also loads the two entry points they use. The context is current on the thread
 * that made that first call, so the other calls belong on the same thread.
 */
#include "Runtime/Rendering/Image/Tests/MesaReference.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>

namespace
{
PFNGLGETCOMPRESSEDTEXIMAGEPROC s_GetCompressedTexImage = nullptr;
PFNGLCOMPRESSEDTEXIMAGE2DPROC s_CompressedTexImage2D = nullptr;
} // namespace

// The static initialiser runs once, so a failed opening is not retried: later calls return null
// again with the stored reason. On success the reason is empty. The instance lives until the
// process ends and must not be deleted by callers.
MesaReference* MesaReference::Get(std::string* whyNot)
{
    static std::string s_Failure;
    static MesaReference* s_Instance = []
    {
        MesaReference* reference = new MesaReference();
        if (!reference->Open(s_Failure))
        {
            delete reference;
            return static_cast<MesaReference*>(nullptr);
        }
        return reference;
    }();
    if (whyNot != nullptr)
        *whyNot = s_Failure;
    return s_Instance;
}

bool MesaReference::Open(std::string& whyNot)
{
    const auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr)
        return whyNot = "no eglGetPlatformDisplayEXT", false;
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor))
        return whyNot = "no surfaceless EGL display", false;
    // Must come before the context is created, because EGL otherwise defaults to OpenGL ES.
    if (!eglBindAPI(EGL_OPENGL_API))
        return whyNot = "no desktop OpenGL", false;
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, nullptr);
    if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
        return whyNot = "no OpenGL context", false;
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (extensions == nullptr || strstr(extensions, "GL_ARB_texture_compression_bptc") == nullptr ||
        strstr(extensions, "GL_EXT_texture_compression_s3tc") == nullptr ||
        strstr(extensions, "GL_ARB_texture_compression_rgtc") == nullptr)
        return whyNot = "the driver lacks BPTC, S3TC or RGTC", false;
    s_GetCompressedTexImage =
        reinterpret_cast<PFNGLGETCOMPRESSEDTEXIMAGEPROC>(eglGetProcAddress("glGetCompressedTexImage"));
    s_CompressedTexImage2D =
        reinterpret_cast<PFNGLCOMPRESSEDTEXIMAGE2DPROC>(eglGetProcAddress("glCompressedTexImage2D"));
    if (s_GetCompressedTexImage == nullptr || s_CompressedTexImage2D == nullptr)
        return whyNot = "no compressed texture entry points", false;
    glGenTextures(1, &m_Texture);
    glBindTexture(GL_TEXTURE_2D, m_Texture);
    // Rows are tightly packed both ways. With the default alignment of 4, a row of 5 RGB pixels
    // would take 16 bytes instead of 15.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    return true;
}

bool MesaReference::Decode(uint32_t compressedFormat, const void* blocks, size_t blockBytes, int width, int height,
                           uint32_t format, uint32_t type, void* pixels)
{
    // Drains errors left by earlier calls, so that the result below speaks for this call alone.
    while (glGetError() != GL_NO_ERROR)
    {
    }
    s_CompressedTexImage2D(GL_TEXTURE_2D, 0, compressedFormat, width, height, 0, GLsizei(blockBytes), blocks);
    glGetTexImage(GL_TEXTURE_2D, 0, format, type, pixels);
    return glGetError() == GL_NO_ERROR;
}

bool MesaReference::Encode(uint32_t compressedFormat, int width, int height, uint32_t format, uint32_t type,
                           const void* pixels, std::vector<uint8_t>& blocks)
{
    while (glGetError() != GL_NO_ERROR)
    {
    }
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(compressedFormat), width, height, 0, format, type, pixels);
    GLint compressed = 0, size = 0;
    // A driver may store the image uncompressed, and then there are no blocks to read. The vector
    // is left unchanged in that case.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED, &compressed);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED_IMAGE_SIZE, &size);
    if (!compressed || size <= 0)
        return false;
    blocks.assign(size_t(size), 0);
    s_GetCompressedTexImage(GL_TEXTURE_2D, 0, blocks.data());
    return glGetError() == GL_NO_ERROR;
}
