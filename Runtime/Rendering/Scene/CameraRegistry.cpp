#include "Runtime/Rendering/Scene/CameraRegistry.h"

#include <algorithm>

#include "Runtime/Rendering/Scene/CameraAccess.h"
#include "Runtime/Rendering/Scene/RendererSet.h"
#include "Runtime/Rendering/Scene/SceneLighting.h"
#include "Runtime/Shell/Window/Displays.h"

namespace
{
CameraRegistry* s_Registry = nullptr;

Camera* ResolveCamera(int32_t id)
{
    return CameraAccessSeam()->FindCamera(id);
}

void EraseID(std::vector<int32_t>& list, int32_t id)
{
    list.erase(std::remove(list.begin(), list.end(), id), list.end());
}

bool IsEnabledAndActive(Camera& camera)
{
    return CameraAccessSeam()->IsEnabledAndActive(camera);
}

void ClearCameraIntermediate(Camera& camera)
{
    CameraRenderHooksSeam()->ClearIntermediateRenderers(camera);
}
} // namespace

SORVI_DEFINE_SEAM(CameraRenderHooksSeam, CameraRenderHooksInterface, NullCameraRenderHooksInterface, Rendering,
                  kRequired)
SORVI_DEFINE_SEAM(ScriptableCameraRenderSeam, ScriptableCameraRenderInterface, NullScriptableCameraRenderInterface,
                  Rendering, kRequired)

RenderObjectListener::~RenderObjectListener()
{
    if (s_Registry != nullptr)
        s_Registry->RemoveRenderObjectListener(*this);
    m_RenderObjectLink.RemoveFromList();
}

CameraRegistry::CameraRegistry()
{
    m_RenderObjectListeners.InitSentinel();
}

CameraRegistry::~CameraRegistry()
{
    while (m_RenderObjectListeners.next != &m_RenderObjectListeners)
        m_RenderObjectListeners.next->RemoveFromList();
}

void CameraRegistry::AddCamera(Camera& camera)
{
    CameraAccessInterface& access = CameraAccessSeam().Get();
    const int32_t id = access.GetInstanceID(camera);
    if (m_Rendering)
    {
        EraseID(m_ToRemove, id);
        m_ToAdd.push_back(id);
        return;
    }
    EraseID(m_ToAdd, id);
    EraseID(m_ToRemove, id);
    EraseID(m_Onscreen, id);
    EraseID(m_Offscreen, id);
    std::vector<int32_t>& list = access.GetTargetTexture(camera) != nullptr ? m_Offscreen : m_Onscreen;
    auto position = list.begin();
    for (; position != list.end(); ++position)
    {
        Camera* other = ResolveCamera(*position);
        if (other != nullptr && access.GetDepth(*other) > access.GetDepth(camera))
            break;
    }
    list.insert(position, id);
}

void CameraRegistry::RemoveCamera(Camera& camera)
{
    const int32_t id = CameraAccessSeam()->GetInstanceID(camera);
    EraseID(m_ToAdd, id);
    EraseID(m_ToRemove, id);
    if (m_Rendering)
        m_ToRemove.push_back(id);
    else
    {
        EraseID(m_Onscreen, id);
        EraseID(m_Offscreen, id);
    }
    if (m_CurrentCamera == id)
        m_CurrentCamera = m_Onscreen.empty() ? 0 : m_Onscreen.front();
}

void CameraRegistry::ProcessPendingCameras()
{
    std::vector<int32_t> removals;
    removals.swap(m_ToRemove);
    for (int32_t id : removals)
    {
        if (Camera* camera = ResolveCamera(id))
            RemoveCamera(*camera);
        else
        {
            // A camera destroyed meanwhile leaves the lists by its id.
            EraseID(m_Onscreen, id);
            EraseID(m_Offscreen, id);
        }
    }
    std::vector<int32_t> additions;
    additions.swap(m_ToAdd);
    for (int32_t id : additions)
        if (Camera* camera = ResolveCamera(id))
            AddCamera(*camera);
}

void CameraRegistry::SetCurrentCamera(Camera* camera, void* renderState)
{
    m_CurrentCamera = camera != nullptr ? CameraAccessSeam()->GetInstanceID(*camera) : 0;
    m_CurrentRenderState = renderState;
}

void CameraRegistry::SetCurrentCameraOnly(Camera* camera)
{
    m_CurrentCamera = camera != nullptr ? CameraAccessSeam()->GetInstanceID(*camera) : 0;
}

Camera* CameraRegistry::GetCurrentCamera() const
{
    return ResolveCamera(m_CurrentCamera);
}

void CameraRegistry::RebuildStaticMapIfNeeded()
{
    RendererSet* set = GetRendererSet();
    if (set != nullptr && set->IsRebuildNeeded())
    {
        set->ClearRebuildNeeded();
        set->BuildStaticOccluderMap();
    }
}

void CameraRegistry::RenderCameraList(const std::vector<int32_t>& ids, bool offscreen, int display,
                                      CameraCallback callback)
{
    // Cameras that share a render state form one group, groups in the order
    // of their first camera and cameras in list order inside a group.
    std::vector<Camera*> cameras;
    for (int32_t id : ids)
        if (Camera* camera = ResolveCamera(id))
            cameras.push_back(camera);
    std::vector<void*> states(cameras.size(), nullptr);
    for (size_t i = 0; i < cameras.size(); ++i)
        states[i] = CameraRenderHooksSeam()->RenderStateOf(*cameras[i]);
    std::vector<bool> done(cameras.size(), false);
    for (size_t first = 0; first < cameras.size(); ++first)
    {
        if (done[first])
            continue;
        void* state = states[first];
        m_CurrentRenderState = state;
        for (size_t i = first; i < cameras.size(); ++i)
        {
            if (done[i] || states[i] != state)
                continue;
            done[i] = true;
            Camera& camera = *cameras[i];
            if (!IsEnabledAndActive(camera))
                continue;
            if (offscreen)
            {
                SetCurrentCamera(&camera, state);
                CameraRenderHooksSeam()->CullAndRender(camera);
                ClearCameraIntermediate(camera);
                continue;
            }
            if (CameraAccessSeam()->GetTargetDisplay(camera) != display || !IsDisplayActive(display))
                continue;
            RebuildStaticMapIfNeeded();
            SetCurrentCamera(&camera, state);
            CullAndRenderCamera(camera);
            if (RendererSet* set = GetRendererSet())
                set->ProcessPendingRemovals();
            if (callback != nullptr)
                callback(camera);
        }
        if (state != nullptr)
            CameraRenderHooksSeam()->FinishRenderState(state);
        m_CurrentRenderState = nullptr;
    }
}

void CameraRegistry::RenderOffscreenCameras()
{
    m_Rendering = true;
    RenderCameraList(m_Offscreen, true, 0, nullptr);
    m_Rendering = false;
    ProcessPendingCameras();
    // Realtime reflection probes: this frame's requests, the culling data the
    // on-screen cameras copy, then one update step.
    SceneLightingSeam()->UpdateRealtimeReflectionProbes();
}

void CameraRegistry::RenderCameras(int display, CameraCallback callback)
{
    if (TryScriptableRender(display))
        return;
    m_Rendering = true;
    RenderCameraList(m_Onscreen, false, display, callback);
    m_Rendering = false;
    ProcessPendingCameras();
}

bool CameraRegistry::TryScriptableRender(int display)
{
    std::vector<Camera*> cameras;
    for (int32_t id : m_Onscreen)
    {
        Camera* camera = ResolveCamera(id);
        if (camera != nullptr && CameraAccessSeam()->GetTargetDisplay(*camera) == display && IsDisplayActive(display))
            cameras.push_back(camera);
    }
    RebuildStaticMapIfNeeded();
    const bool rendered = ScriptableCameraRenderSeam()->Render(cameras.data(), static_cast<int>(cameras.size()));
    if (RendererSet* set = GetRendererSet())
        set->ProcessPendingRemovals();
    return rendered;
}

void CameraRegistry::CullAndRenderCamera(Camera& camera)
{
    CameraRenderHooksSeam()->CullAndRender(camera);
    ClearCameraIntermediate(camera);
}

std::vector<Camera*> CameraRegistry::GetAllCameras() const
{
    std::vector<Camera*> cameras;
    for (const std::vector<int32_t>* list : {&m_Onscreen, &m_Offscreen})
        for (int32_t id : *list)
            if (Camera* camera = ResolveCamera(id))
                cameras.push_back(camera);
    return cameras;
}

int CameraRegistry::GetAllCamerasCount() const
{
    return static_cast<int>(m_Onscreen.size() + m_Offscreen.size());
}

void CameraRegistry::AddProjector(Projector& projector)
{
    RemoveProjector(projector);
    // multimap::insert places equal keys after the existing ones.
    m_Projectors.insert({SceneLightingSeam()->GetProjectorRenderQueueKey(projector), &projector});
}

void CameraRegistry::RemoveProjector(Projector& projector)
{
    for (auto it = m_Projectors.begin(); it != m_Projectors.end();)
        it = it->second == &projector ? m_Projectors.erase(it) : std::next(it);
}

void CameraRegistry::AddRenderObjectListener(RenderObjectListener& listener)
{
    listener.m_RenderObjectLink.owner = &listener;
    listener.m_RenderObjectLink.InsertBefore(m_RenderObjectListeners);
}

void CameraRegistry::RemoveRenderObjectListener(RenderObjectListener& listener)
{
    if (m_ListenerCursor == &listener.m_RenderObjectLink)
        m_ListenerCursor = m_ListenerCursor->next;
    listener.m_RenderObjectLink.RemoveFromList();
}

void CameraRegistry::InvokeRenderObjectCallbacks()
{
    ListNode* node = m_RenderObjectListeners.next;
    while (node != &m_RenderObjectListeners)
    {
        m_ListenerCursor = node->next;
        static_cast<RenderObjectListener::Link*>(node)->owner->OnRenderObject();
        node = m_ListenerCursor;
    }
    m_ListenerCursor = nullptr;
}

void CameraRegistry::ClearCameraIntermediateRenderers()
{
    for (const std::vector<int32_t>* list : {&m_Offscreen, &m_Onscreen})
        for (int32_t id : *list)
            if (Camera* camera = ResolveCamera(id))
                ClearCameraIntermediate(*camera);
}

bool CameraRegistry::AnyCameraNeedsMotionVectors() const
{
    for (const std::vector<int32_t>* list : {&m_Onscreen, &m_Offscreen})
        for (int32_t id : *list)
        {
            Camera* camera = ResolveCamera(id);
            if (camera != nullptr && CameraAccessSeam()->GetEnabled(*camera) &&
                (CameraAccessSeam()->GetDepthTextureMode(*camera) & 4) != 0)
                return true;
        }
    return false;
}

void UpdateRenderersForRendering()
{
    SceneLightingSeam()->UpdateRenderersForRendering();
}

void CreateCameraRegistry()
{
    if (s_Registry == nullptr)
        s_Registry = new CameraRegistry();
}

void DestroyCameraRegistry()
{
    delete s_Registry;
    s_Registry = nullptr;
}

CameraRegistry* GetCameraRegistry()
{
    return s_Registry;
}

GlobalCallbackList<Camera&>& GetCameraRenderCallbacks()
{
    static GlobalCallbackList<Camera&> callbacks;
    return callbacks;
}

void ClearAllIntermediateRenderers()
{
    if (RendererSet* set = GetRendererSet())
        set->ClearIntermediateRenderers();
    if (s_Registry != nullptr)
        s_Registry->ClearCameraIntermediateRenderers();
}
