#pragma once

#include <map>
#include <vector>

#include "Runtime/Foundation/Containers/DynamicArray.h"

#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GLApi.h"
#include "Runtime/GfxDevice/opengles/GLBuffers.h"
#include "Runtime/GfxDevice/Types/GLContextLevel.h"
#include "Runtime/GfxDevice/opengles/GLDeviceState.h"
#include "Runtime/GfxDevice/opengles/GLFramebuffer.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLESOperations.def"

// What the device knows of one texture id.
struct GLTextureRecord
{
    GLuint name = 0;
    uint64_t lastShaderWrite = 0;
    int dimension = 2;
    int formatRow = 3;
    int width = 1, height = 1, depth = 1;
    int mipCount = 1;
    GLenum imageFormat = 0;
};

// The OpenGL core and ES implementation of GfxDevice.
class GfxDeviceGLES : public GfxDevice
{
public:
    static constexpr int kStereoBlockSize = 1088;

    GfxDeviceGLES();
    ~GfxDeviceGLES() override;
    bool Init(GLContextLevel level);

    GLApi& GetApi() { return m_Api; }
    GLDeviceState& GetState() { return m_State; }
    GLContextRegistry* GetContextRegistry() { return m_Contexts; }
    GLFramebufferManager& GetFramebuffers() { return *m_Contexts->GetCurrent()->framebuffers; }
    // The back buffer's size read again; the device's back-buffer records
    // (what GetBackBufferColorSurface answers) take it too.
    void ReadBackBufferSize();
    GLConstantBufferCache& GetConstantBuffers() { return m_ConstantBuffers; }
    void MakeContextCurrentRecord(GLContextRecord& record, uintptr_t handle);

    // Textures (device-internal).
    GLTextureRecord* FindTextureRecord(DeviceTextureId id);
    GLTextureRecord* GetTextureRecord(DeviceTextureId id);
    void EnsureGLTexture(GLTextureRecord& record, int dimension);
    void BindTextureForDraw(GLuint texture, int dimension, int unit);
    int AllocateTextureStorage(GLuint texture, int dimension, int row, int mipCount, int width, int height, int depth);
    void QueueMipmapGeneration(GLRenderSurface* surface);
    void RemoveFromMipmapQueue(GLRenderSurface* surface);
    void FlushMipmapQueue();
    // Clears the once-per-frame upload flush marker.
    static void EndFrameTextureMarker();
    void ApplyStereoMode(int mode);
    void SwitchStereoEye();
    const uint8_t* GetStereoBlock(int which) const { return which == 0 ? m_MonoBlock : m_LeftRightBlock; }
    int GetStereoBufferIndex(int which) const { return m_StereoBufferIndex[which]; }
    int GetCurrentEye() const { return m_CurrentEye; }
    // The intermediate colour surface a copy resolves into; freed by the caller.
    GLRenderSurface* CreateIntermediateSurface(const GLRenderSurface* source, const GLRenderSurface* destination);
    bool NeedsResolve(const GLRenderSurface* source, const GLRenderSurface* destination);
    void ResolveInto(GLRenderSurface* source, GLRenderSurface* destination);

    // The operations as this device's list marks them.
#define GFX_OP(slot, base, client, Ret, Name, ...)                                                                     \
    GFX_DEVICE_OPERATION(GFX_GLES_##Name, Ret, Name __VA_OPT__(, ) __VA_ARGS__)
#include "Runtime/GfxDevice/Core/GfxDeviceOperations.def"

    // Whole-texture upload: uploaded bytes, 0 when refused.
    size_t UploadTexture(DeviceTextureId texture, int dimension, const uint8_t* data, size_t dataSize, size_t stride,
                         int width, int height, int depth, int format, int mipCount, int colorSpace);
    bool CopyTextureCheck(DeviceTextureId source, DeviceTextureId destination, GLTextureRecord** src,
                          GLTextureRecord** dst);

    void BlitTexture(DeviceTextureId texture, int sourceX, int sourceY, int sourceWidth, int sourceHeight,
                     int destinationX, int destinationY, int destinationWidth, int destinationHeight);
    class GLGpuProgram* GetCurrentProgram() const
    {
        return m_CurrentProgram;
    }
    // The table the last SetShaders built: for each of the first six constant
    // buffers of the parameters, its record in the constant-buffer cache (-1
    // none); null when SetShaders had no parameters.
    static constexpr int kConstantBufferSlotCount = 6;
    const int32_t* GetConstantBufferSlots() const
    {
        return m_CurrentParameters != nullptr ? m_ConstantBufferSlots : nullptr;
    }

    // Barrier bookkeeping and bindings used across the device.
    static constexpr GLbitfield kDrawBarrierScope = 0x3C2F;
    static constexpr GLbitfield kDispatchBarrierScope = 0x382C;
    static constexpr GLbitfield kIndirectDrawBarrierScope = 0x3C6F;
    void WaitForBarrier(uint64_t stamp, int kind);
    void MarkBarrierIfWritten(uint64_t stamp, int kind);
    void IssuePendingBarriers();
    void BindComputeBuffer(uint32_t id, int binding, int counterBinding, int counterOffset, bool recordUse,
                           bool markWritten);
    void BindRandomWriteImage(DeviceTextureId texture, int unit);
    void BindRandomWriteTargets();
    struct GLComputeBuffer* FindComputeBuffer(uint32_t id);
    // The device installed the default context platform and ends it.
    void SetOwnsContextPlatform(bool owns)
    {
        m_InstalledPlatform = owns;
    }

private:
    void ApplyRasterWithOverrides();
    void UpdateFrontFace();
    void WriteMono(int offset, const Matrix4x4f& matrix);

    GLApi m_Api;
    GLDeviceState m_State;
    GLConstantBufferCache m_ConstantBuffers;
    GLContextRegistry* m_Contexts = nullptr;
    GLContextLevel m_Level = kGLContextLevelNone;
    bool m_InstalledPlatform = false;
    // The buffer pool's frame when the last frame of dynamic geometry began.
    uint32_t m_BufferPoolFrame = 0;
    class GLVertexDeclarationTracker* m_Declarations = nullptr;
    // What GetBackBufferColorSurface and GetBackBufferDepthSurface answer: stand-ins
    // marked as back buffer, which every context's framebuffers map to its own.
    GLRenderSurface m_BackBufferColorRecord{};
    GLRenderSurface m_BackBufferDepthRecord{};
    // The downscale pair and the window's back-buffer surfaces it replaced.
    RenderSurfaceHandle m_DownscaleColor{};
    RenderSurfaceHandle m_DownscaleDepth{};
    GLRenderSurface m_WindowBackColor{};
    GLRenderSurface m_WindowBackDepth{};

    uint8_t m_MonoBlock[kStereoBlockSize] = {};
    uint8_t m_LeftRightBlock[kStereoBlockSize] = {};
    uint8_t m_SavedLeftRight[kStereoBlockSize] = {};
    int m_StereoBufferIndex[2] = {-1, -1};
    bool m_SavedValid = false;
    int m_StereoMode = 0;
    int m_CurrentEye = 2;
    int m_EyeMask = 3;
    RectInt m_Viewport{};
    RectInt m_Scissor{};
    RectInt m_EyeScissor[2]{};

    std::vector<GLRenderSurface*> m_MipmapQueue;
    struct OutputDisplay
    {
        int width = 0, height = 0;
        GLContextRecord* context = nullptr;
        bool usable = false;
    };
    std::vector<OutputDisplay> m_Displays;
    const DeviceRasterState* m_RequestedRaster = nullptr;
    int m_ForcedCullMode = -1;
    bool m_InvertedWinding = false;
    int m_LastUploadMipCount = 0;
    int m_RenderTargetChanges = 0;

    // Programs and draws.
    void WriteBuiltinMatrices();
    void DrawRanges(GfxBuffer* indexBuffer, const DrawBuffersRange* ranges, int rangeCount, bool doubleInstances,
                    const struct GLDrawInput& input);
    void DrawArrays(int topology, int first, int count, int instances);
    void DrawElements(int topology, GfxBuffer* indexBuffer, uint32_t byteOffset, int count, int baseVertex,
                      int instances);
    GLenum ModeOf(int topology) const;
    void UploadQuadIndices(const std::vector<uint16_t>& indices);
    void CheckGeometryTopology(int topology) const;
    class GLGpuProgram* m_CurrentProgram = nullptr;
    GpuProgramParameters* m_CurrentParameters = nullptr;
    int32_t m_ConstantBufferSlots[kConstantBufferSlotCount] = {-1, -1, -1, -1, -1, -1};
    DynamicArray<uint8_t> m_ScratchValues{kMemGfxDevice};
    bool m_IndirectDraw = false;
    // The world matrix (or the program reading it) changed since the last draw.
    bool m_WorldMatrixChanged = true;
    DataBufferGLES* m_QuadIndices = nullptr;

    // Compute.
    std::map<uint32_t, struct GLComputeBuffer*> m_ComputeBuffers;
    std::map<uintptr_t, DataBufferGLES*> m_ComputeConstantBuffers;
    DataBufferGLES* m_SharedCounters = nullptr;
    struct GLComputeBuffer* m_CounterOwners[256] = {};
    struct RandomWriteSlot
    {
        DeviceTextureId texture;
        uint32_t buffer = 0;
    };
    RandomWriteSlot m_RandomWrites[8];
    int m_HighestRandomWrite = -1;
    void DestroyComputeObjects();
};

// The creator of APIs 8, 11 and 17; null when no context could be made.
GfxDevice* CreateGfxDeviceGLES(GraphicsApiKind api);
// " <OpenGL 4.5>" and the other level names.
const char* GetContextLevelName(GLContextLevel level);
