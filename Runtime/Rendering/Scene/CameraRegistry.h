#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/Foundation/Memory/ListNode.h"
#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"

class Camera;
class Projector;

// A script behaviour that receives "OnRenderObject"; it carries its own link.
class RenderObjectListener
{
public:
    virtual ~RenderObjectListener();
    virtual void OnRenderObject() = 0;

private:
    friend class CameraRegistry;
    struct Link : ListNode
    {
        RenderObjectListener* owner = nullptr;
    };
    Link m_RenderObjectLink;
};

// What camera rendering gives the registry: grouping, culling and rendering,
// which the camera code installs, and the scriptable pipeline, which replaces
// the registry's rendering of a display while a script has installed one.
// Without them the registry orders and queues cameras but renders none. The
// realtime reflection probes would update after the off-screen cameras; this
// build has none.
class CameraRenderHooksInterface
{
public:
    // A new group's render state per camera (cameras that share one form a group).
    virtual void* RenderStateOf(Camera& camera) = 0;
    virtual void FinishRenderState(void* state) = 0;
    // Culls (when enabled and active), prepares and renders one camera.
    virtual void CullAndRender(Camera& camera) = 0;
    virtual void ClearIntermediateRenderers(Camera& camera) = 0;

protected:
    ~CameraRenderHooksInterface() = default;
};

class NullCameraRenderHooksInterface final : public CameraRenderHooksInterface
{
public:
    void* RenderStateOf(Camera&) override { return nullptr; }
    void FinishRenderState(void*) override {}
    void CullAndRender(Camera&) override {}
    void ClearIntermediateRenderers(Camera&) override {}
};

Seam<CameraRenderHooksInterface>& CameraRenderHooksSeam();

// Offers a display's cameras to the scriptable pipeline; false when none is
// installed.
class ScriptableCameraRenderInterface
{
public:
    virtual bool Render(Camera* const* cameras, int count) = 0;

protected:
    ~ScriptableCameraRenderInterface() = default;
};

class NullScriptableCameraRenderInterface final : public ScriptableCameraRenderInterface
{
public:
    bool Render(Camera* const*, int) override { return false; }
};

Seam<ScriptableCameraRenderInterface>& ScriptableCameraRenderSeam();

// The process-wide list of cameras and the driver of their per-frame
// rendering; it also keeps the projectors by render queue and the
// "OnRenderObject" listeners. Main thread only.
class CameraRegistry
{
public:
    using ProjectorList = std::multimap<int32_t, Projector*>;
    using CameraCallback = void (*)(Camera& camera);

    CameraRegistry();
    ~CameraRegistry();
    CameraRegistry(const CameraRegistry&) = delete;
    CameraRegistry& operator=(const CameraRegistry&) = delete;

    void AddCamera(Camera& camera);
    void RemoveCamera(Camera& camera);
    void ProcessPendingCameras();

    void SetCurrentCamera(Camera* camera, void* renderState);
    void SetCurrentCameraOnly(Camera* camera);
    Camera* GetCurrentCamera() const;
    void* GetCurrentRenderState() const { return m_CurrentRenderState; }

    void RenderOffscreenCameras();
    void RenderCameras(int display, CameraCallback callback);
    bool TryScriptableRender(int display);
    void CullAndRenderCamera(Camera& camera);

    bool IsRendering() const { return m_Rendering; }
    // Resolved cameras: on-screen then off-screen, each in its order.
    std::vector<Camera*> GetAllCameras() const;
    int GetAllCamerasCount() const;
    const std::vector<int32_t>& GetOnscreenCameraIDs() const { return m_Onscreen; }
    const std::vector<int32_t>& GetOffscreenCameraIDs() const { return m_Offscreen; }

    void AddProjector(Projector& projector);
    void RemoveProjector(Projector& projector);
    const ProjectorList& GetProjectors() const { return m_Projectors; }

    void AddRenderObjectListener(RenderObjectListener& listener);
    void RemoveRenderObjectListener(RenderObjectListener& listener);
    void InvokeRenderObjectCallbacks();

    void ClearCameraIntermediateRenderers();
    // Whether any registered enabled camera asks for the motion-vector texture
    // (depth texture mode bit 2).
    bool AnyCameraNeedsMotionVectors() const;

private:
    void RenderCameraList(const std::vector<int32_t>& ids, bool offscreen, int display, CameraCallback callback);
    void RebuildStaticMapIfNeeded();

    int32_t m_CurrentCamera = 0;
    void* m_CurrentRenderState = nullptr;
    std::vector<int32_t> m_Onscreen;
    std::vector<int32_t> m_Offscreen;
    std::vector<int32_t> m_ToAdd;
    std::vector<int32_t> m_ToRemove;
    bool m_Rendering = false;
    ProjectorList m_Projectors;
    ListNode m_RenderObjectListeners;
    // The walk's next listener, so that a listener may remove itself or others.
    ListNode* m_ListenerCursor = nullptr;
};

void CreateCameraRegistry();
void DestroyCameraRegistry();
// Null outside CreateCameraRegistry / DestroyCameraRegistry.
CameraRegistry* GetCameraRegistry();
// Run with the camera by a camera's render on a script's request, after the
// before-render hooks and before it culls (the canvases hand it their
// batches there). Process-wide, so that a module may join it before the
// registry exists.
GlobalCallbackList<Camera&>& GetCameraRenderCallbacks();
// Empties the renderer set's global intermediate list, then every camera's.
void ClearAllIntermediateRenderers();
// Brings all renderer data up to date before culling: the updater's kind
// callbacks and its full update over the renderer set.
void UpdateRenderersForRendering();
