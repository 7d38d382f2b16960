#pragma once

#include <cstdint>
#include <list>
#include <map>

#include "Runtime/Foundation/Memory/LabelledStlAllocator.h"

class RenderTexture;

// The key under which pooled render textures are reused, compared field by field.
struct TemporaryRenderTextureDesc
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t volumeDepth = 1;
    int32_t depthFormat = 0;
    int32_t colorFormat = 0;
    int32_t dimension = 2;
    bool sRGB = false;
    int32_t vrUsage = 0;
    int32_t antiAliasing = 1;
    bool depthSurfaceFlag = false;
    bool randomWrite = false;

    bool operator==(const TemporaryRenderTextureDesc& other) const = default;
};

// Request flags of GetTemporary.
enum : int32_t
{
    kTempRTCube = 1,
    kTempRTCreateLazily = 2,
    kTempRTDepthSurfaceFlag = 4,
    kTempRTRandomWrite = 16,
    kTempRT2DArray = 32
};

// Render textures lent out for a few frames: a returned texture is handed out
// again for an equal request, and destroyed when nobody asked for it for more
// than maxAge updates.
class RenderTexturePool
{
public:
    RenderTexturePool() = default;
    ~RenderTexturePool();
    RenderTexturePool(const RenderTexturePool&) = delete;
    RenderTexturePool& operator=(const RenderTexturePool&) = delete;

    RenderTexture* GetTemporary(int width, int height, int depthFormat, int colorFormat, int flags, int readWrite,
                                int vrUsage, int antiAliasing);
    RenderTexture* GetTemporaryDesc(int width, int height, int depthFormat, int colorFormat, int flags, int volumeDepth,
                                    int readWrite, int vrUsage, int antiAliasing);
    // The scripts' form: a depth-buffer bit count, created lazily, the default VR usage.
    RenderTexture* GetTemporaryForScript(int width, int height, int depthBuffer, int format, int readWrite,
                                         int antiAliasing);
    void ReleaseTemporary(RenderTexture* texture);
    void Update(int maxAge);
    // Destroys every released texture; the taken ones stay.
    void ReleaseUnused();
    void ReleaseAll();

    // Cameras set it from their render flags when they start rendering.
    void SetDefaultVRUsageFromRenderFlags(uint32_t renderFlags);
    int GetDefaultVRUsage() const { return m_DefaultVRUsage; }
    int GetFrameCounter() const { return m_FrameCounter; }
    size_t GetFreeCount() const { return m_FreeCount; }
    size_t GetTakenCount() const { return m_Taken.size(); }

private:
    struct FreeEntry
    {
        int32_t releaseFrame;
        int32_t instanceId;
        TemporaryRenderTextureDesc desc;
    };
    // Taken textures by instance id: a taken texture that other code destroyed
    // resolves to nothing and is not destroyed a second time.
    using TakenMap = std::map<int32_t, TemporaryRenderTextureDesc, std::less<int32_t>,
                              LabelledStlAllocator<std::pair<const int32_t, TemporaryRenderTextureDesc>, kMemRenderer>>;
    using FreeList = std::list<FreeEntry, LabelledStlAllocator<FreeEntry, kMemRenderer>>;

    RenderTexture* ReuseFree(const TemporaryRenderTextureDesc& desc, int flags);
    RenderTexture* CreateNew(const TemporaryRenderTextureDesc& desc, int flags);

    FreeList m_Free;
    TakenMap m_Taken;
    size_t m_FreeCount = 0;
    int32_t m_CreationCounter = 0;
    int32_t m_FrameCounter = 0;
    int32_t m_DefaultVRUsage = 0;
};

// The engine's one pool, created at initialisation and released at shutdown.
void CreateRenderTexturePool();
void DestroyRenderTexturePool();
RenderTexturePool* GetTemporaryRenderTexturePool();
// The player-loop row that ages the pool's textures (nothing while there is no
// pool) and runs the text module's frame hook.
void InstallTemporaryRenderTextureAgeing();
