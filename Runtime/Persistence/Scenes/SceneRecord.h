#pragma once

#include <cstdint>

#include "Runtime/Foundation/Memory/ListNode.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Utilities/GUID.h"
#include "Runtime/Foundation/Utilities/RefCounted.h"

class Transform;

// What transforms know of the scene their root list belongs to: an opaque
// type. Every Scene the engine hands out is a SceneRecord.
class Scene
{
protected:
    Scene() = default;
    ~Scene() = default;
};

enum SceneLoadingState : int32_t
{
    kSceneNotLoaded = 0,
    kSceneLoading = 1,
    kSceneLoaded = 2,
    kSceneUnloading = 3,
};

// Load modes of a scene load, passed on to the scripts' notification.
enum SceneLoadMode : int32_t
{
    kSceneLoadSingle = 0,
    kSceneLoadAdditive = 1,
    kSceneLoadFirstScene = 2,
};

constexpr int kLevelManagerCount = 4;

// One scene of the running game: its identity, its loading state, the ids
// of its four per-scene managers and the list of its root transforms.
// Reference counted: the scene list, the loads in flight and a load
// operation each hold one reference.
class SceneRecord final : public RefCounted, public Scene
{
public:
    // Made with label SceneManager and one reference; never null.
    static SceneRecord* Create(int32_t handle, MemoryLabel label);
    static SceneRecord* FromScene(Scene* scene) { return static_cast<SceneRecord*>(scene); }

    // Virtual operations, in slot order.
    virtual ~SceneRecord();
    // Drops one reference; the last one frees the record.
    virtual void Release() { RefCounted::Release(); }

    int32_t GetHandle() const { return m_Handle; }
    MemoryLabel GetMemoryLabel() const { return m_Label; }
    const String& GetPath() const { return m_Path; }
    // The name follows the path: its last component without the extension.
    void SetPath(const String& path);
    const String& GetName() const { return m_Name; }
    void SetName(const char* name) { m_Name.Assign(name != nullptr ? name : ""); }
    const String& GetSharedAssetsPath() const { return m_SharedAssetsPath; }
    void SetSharedAssetsPath(const String& path) { m_SharedAssetsPath = path; }
    const GUID& GetGUID() const { return m_GUID; }
    void SetGUID(const GUID& guid) { m_GUID = guid; }
    int32_t GetBuildIndex() const { return m_BuildIndex; }
    void SetBuildIndex(int32_t index) { m_BuildIndex = index; }
    int32_t GetLoadingState() const { return m_LoadingState; }
    void SetLoadingState(int32_t state) { m_LoadingState = state; }
    bool IsLoaded() const { return m_LoadingState == kSceneLoaded; }

    // Index 0 to 3 stands for manager slots 25 to 28.
    int32_t GetLevelManagerID(int index) const { return m_LevelManagerIDs[index]; }
    void SetLevelManagerID(int index, int32_t id) { m_LevelManagerIDs[index] = id; }

    // ---- the root list ----
    // Appends a transform that is in no root list and points it at this scene.
    void AddRoot(Transform& root);
    // Unlinks the transform when linked and clears its scene.
    static void RemoveRoot(Transform& root);
    // Every root loses its scene and the list becomes empty.
    void DetachAllRoots();
    // Moves every root of the source, in order, to the end of this list.
    void SpliceRootsFrom(SceneRecord& source);
    size_t GetRootCount() const;
    // The first root, or null.
    Transform* GetFirstRoot() const;
    // Visits the roots in list order; the visitor must not change the list.
    template <class Visitor> void ForEachRoot(Visitor&& visit) const;

private:
    SceneRecord(int32_t handle, MemoryLabel label);
    static Transform* RootOfLink(ListNode* link);

    int32_t m_Handle;
    MemoryLabel m_Label;
    String m_Path{kMemSceneManager};
    String m_Name{kMemSceneManager};
    String m_SharedAssetsPath{kMemSceneManager};
    GUID m_GUID;
    int32_t m_BuildIndex = -1;
    int32_t m_LoadingState = kSceneNotLoaded;
    int32_t m_LevelManagerIDs[kLevelManagerCount] = {0, 0, 0, 0};
    ListNode m_Roots;
};

template <class Visitor> void SceneRecord::ForEachRoot(Visitor&& visit) const
{
    for (ListNode* link = m_Roots.next; link != &m_Roots; link = link->next)
        visit(*RootOfLink(link));
}
