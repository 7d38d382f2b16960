/*
 * Keeps the camera lists sorted while a pass may be walking them. Cameras are held by instance id
 * and looked up through the camera access seam on use, so a destroyed camera turns into null
 * instead of a dangling pointer. Between BeginCameraPass and EndCameraPass, additions and removals
 * go to pending lists, and the end of the pass replays them through the same two methods.
 * Projectors and listeners are held by pointer, so they have to be removed before they die; a
 * listener's destructor does this itself.
 */
#include "Runtime/Rendering/Scene/CameraRegistry.h"

#include <algorithm>

#include "Runtime/Rendering/Scene/CameraAccess.h"
#include "Runtime/Rendering/Scene/SceneLighting.h"

namespace
{
CameraRegistry* s_Registry = nullptr;

// Gives null for an id whose camera is gone, and for every id while the null camera access
// answers.
Camera* ResolveCamera(int32_t id)
{
    return CameraAccessSeam()->FindCamera(id);
}

void EraseID(std::vector<int32_t>& list, int32_t id)
{
    list.erase(std::remove(list.begin(), list.end(), id), list.end());
}

void ErasePending(std::vector<CameraListEntry>& list, int32_t id)
{
    list.erase(
        std::remove_if(list.begin(), list.end(), [id](const CameraListEntry& entry) { return entry.instanceID == id; }),
        list.end());
}
} // namespace

RenderObjectListener::~RenderObjectListener()
{
    // A listener may outlive the registry, whose destructor has then already unlinked it.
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
    // Only unlinks the listeners, which belong to others. The list is empty once the sentinel
    // points to itself.
    while (m_RenderObjectListeners.next != &m_RenderObjectListeners)
        m_RenderObjectListeners.next->RemoveFromList();
}

float CameraRegistry::DepthOf(int32_t instanceID) const
{
    auto it = m_Depths.find(instanceID);
    return it != m_Depths.end() ? it->second : 0.0f;
}

void CameraRegistry::AddCamera(const CameraListEntry& entry)
{
    const int32_t id = entry.instanceID;
    if (m_Rendering)
    {
        // The latest request wins: removing camera 7 and adding it again within one pass leaves
        // only the addition, with the newest depth.
        EraseID(m_ToRemove, id);
        ErasePending(m_ToAdd, id);
        m_ToAdd.push_back(entry);
        return;
    }
    ErasePending(m_ToAdd, id);
    EraseID(m_ToRemove, id);
    // Leaving both lists first lets a camera change its depth or move between on-screen and
    // off-screen without being listed twice.
    EraseID(m_Onscreen, id);
    EraseID(m_Offscreen, id);
    std::vector<int32_t>& list = entry.offscreen ? m_Offscreen : m_Onscreen;
    // Stops at the first live camera with a greater depth, so equal depths keep their order of
    // arrival: adding depth 1 to 0, 1, 2 gives 0, 1, 1, 2 with the new camera third. Ids that no
    // longer resolve are passed over.
    auto position = list.begin();
    for (; position != list.end(); ++position)
        if (ResolveCamera(*position) != nullptr && DepthOf(*position) > entry.depth)
            break;
    list.insert(position, id);
    m_Depths[id] = entry.depth;
}

void CameraRegistry::RemoveCamera(int32_t id)
{
    ErasePending(m_ToAdd, id);
    EraseID(m_ToRemove, id);
    if (m_Rendering)
        m_ToRemove.push_back(id);
    else
    {
        EraseID(m_Onscreen, id);
        EraseID(m_Offscreen, id);
        m_Depths.erase(id);
    }
    if (m_CurrentCamera == id)
        m_CurrentCamera = m_Onscreen.empty() ? 0 : m_Onscreen.front();
}

void CameraRegistry::ProcessPendingCameras()
{
    std::vector<int32_t> removals;
    // Swapped out because RemoveCamera and AddCamera edit the pending lists, which would
    // invalidate the iteration.
    removals.swap(m_ToRemove);
    for (int32_t id : removals)
    {
        if (ResolveCamera(id) != nullptr)
            RemoveCamera(id);
        else
        {
            // A camera destroyed meanwhile leaves the lists by its id.
            EraseID(m_Onscreen, id);
            EraseID(m_Offscreen, id);
            m_Depths.erase(id);
        }
    }
    std::vector<CameraListEntry> additions;
    additions.swap(m_ToAdd);
    for (const CameraListEntry& entry : additions)
        if (ResolveCamera(entry.instanceID) != nullptr)
            AddCamera(entry);
}

void CameraRegistry::EndCameraPass()
{
    // Has to come before the replay; with the flag still set, both methods would just queue the
    // entries again.
    m_Rendering = false;
    ProcessPendingCameras();
}

void CameraRegistry::SetCurrentCamera(int32_t cameraID, void* renderState)
{
    m_CurrentCamera = cameraID;
    m_CurrentRenderState = renderState;
}

void CameraRegistry::SetCurrentCameraOnly(int32_t cameraID)
{
    m_CurrentCamera = cameraID;
}

Camera* CameraRegistry::GetCurrentCamera() const
{
    return ResolveCamera(m_CurrentCamera);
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
    // Counts ids without resolving them, so it can exceed the size of GetAllCameras while a
    // destroyed camera is still listed.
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
    // Compares pointers over the whole map rather than looking up the key, because the projector's
    // render queue may have changed since it was inserted.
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
    // Moves the running walk past the leaving listener. If A removes B and B was next, the walk
    // goes on with the one after B.
    if (m_ListenerCursor == &listener.m_RenderObjectLink)
        m_ListenerCursor = m_ListenerCursor->next;
    listener.m_RenderObjectLink.RemoveFromList();
}

void CameraRegistry::InvokeRenderObjectCallbacks()
{
    ListNode* node = m_RenderObjectListeners.next;
    while (node != &m_RenderObjectListeners)
    {
        // Taken before the callback, since the listener may unlink or destroy itself in it; node
        // must not be read afterwards.
        m_ListenerCursor = node->next;
        static_cast<RenderObjectListener::Link*>(node)->owner->OnRenderObject();
        node = m_ListenerCursor;
    }
    m_ListenerCursor = nullptr;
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
