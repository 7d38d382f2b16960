#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/Foundation/Memory/ListNode.h"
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

// A camera as the registry lists it: its instance id, its depth (the list's
// order) and whether it renders into a texture (the off-screen list). The
// camera hands it over whenever one of them changes.
struct CameraListEntry
{
    int32_t instanceID = 0;
    float depth = 0.0f;
    bool offscreen = false;
};

// The process-wide list of cameras, on-screen and off-screen each by depth,
// and the current camera with its render state; it also keeps the projectors
// by render queue and the "OnRenderObject" listeners. The frame's camera loop
// (at the top of rendering) walks the lists. Main thread only.
class CameraRegistry
{
public:
    using ProjectorList = std::multimap<int32_t, Projector*>;

    CameraRegistry();
    ~CameraRegistry();
    CameraRegistry(const CameraRegistry&) = delete;
    CameraRegistry& operator=(const CameraRegistry&) = delete;

    // While a pass walks the lists, additions and removals wait for its end.
    void AddCamera(const CameraListEntry& entry);
    void RemoveCamera(int32_t instanceID);
    void ProcessPendingCameras();

    // By instance id (0: none).
    void SetCurrentCamera(int32_t cameraID, void* renderState);
    void SetCurrentCameraOnly(int32_t cameraID);
    void SetCurrentRenderState(void* renderState) { m_CurrentRenderState = renderState; }
    Camera* GetCurrentCamera() const;
    void* GetCurrentRenderState() const { return m_CurrentRenderState; }

    // A pass over the lists; its end applies what waited meanwhile.
    void BeginCameraPass() { m_Rendering = true; }
    void EndCameraPass();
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

private:
    float DepthOf(int32_t instanceID) const;

    int32_t m_CurrentCamera = 0;
    void* m_CurrentRenderState = nullptr;
    std::vector<int32_t> m_Onscreen;
    std::vector<int32_t> m_Offscreen;
    std::map<int32_t, float> m_Depths;
    std::vector<CameraListEntry> m_ToAdd;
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
