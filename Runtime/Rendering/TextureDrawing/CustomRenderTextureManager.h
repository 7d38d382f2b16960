#pragma once

#include <cstdint>
#include <vector>

class CustomRenderTexture;
class Material;
struct DeviceDepthState;
struct ShaderGlobalState;

// Owns the lists of custom render textures and draws their initialisations
// and updates once per frame (or when forced).
class CustomRenderTextureManager
{
public:
    using List = std::vector<CustomRenderTexture*>;

    void Register(CustomRenderTexture& texture);
    void Unregister(CustomRenderTexture& texture);
    void Reregister(CustomRenderTexture& texture);
    // Every registered texture is initialised (unless initialised each frame)
    // and updated once more; run when device contents are lost.
    void QueueAll();
    void FrameUpdate(bool force);
    void UpdateList(List& list, bool sort);
    void InitializeList(const List& list);
    void UpdateOne(CustomRenderTexture& texture, int index);
    void InitializeOne(CustomRenderTexture& texture, int index);

    void QueueUpdate(CustomRenderTexture& texture, int count);
    void QueueInitialize(CustomRenderTexture& texture);
    void RefreshDependencies(CustomRenderTexture& texture);
    // Dependencies first; each texture after every texture it reads.
    static void SortByDependencies(List& list);
    // The slices an update draws: [first, end).
    static void GetUpdateSliceRange(const CustomRenderTexture& texture, int& first, int& end);

    bool IsRegistered(const CustomRenderTexture& texture) const;
    const List& GetAll() const { return m_All; }
    const List& GetUpdateRequests() const { return m_UpdateRequests; }
    const List& GetInitRequests() const { return m_InitRequests; }
    const List& GetRealtimeUpdates() const { return m_RealtimeUpdates; }
    const List& GetRealtimeInits() const { return m_RealtimeInits; }

    // Frees the lists, the blit material and the depth state.
    void Shutdown();

private:
    void CreateDrawObjects();
    void DestroyDrawObjects();
    ShaderGlobalState* GetContext() const;
    Material* GetBlitMaterial() const;
    void SetActiveTarget(CustomRenderTexture& texture, bool secondBuffer, int index);

    List m_All, m_InitRequests, m_RealtimeInits, m_RealtimeUpdates, m_UpdateRequests, m_PendingRefresh;
    // The blit material by instance id: it may be destroyed behind our back.
    int32_t m_BlitMaterialID = 0;
    const DeviceDepthState* m_DepthState = nullptr;
    bool m_Resort = false;
    int32_t m_LastFrame = -1;
};

CustomRenderTextureManager& GetCustomRenderTextureManager();
// The player loop's per-frame update; the device must be in a valid state.
void UpdateCustomRenderTextures();
// The player-loop phase and the device-loss callback; undone at shut-down.
void InstallCustomRenderTextureUpdates();
void ShutdownCustomRenderTextureManager();
