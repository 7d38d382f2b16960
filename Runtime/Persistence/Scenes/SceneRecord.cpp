/*
 * Keeps a scene's roots in a circular list whose links sit inside the transforms, so a transform
 * can be in at most one root list. A link and its transform's scene pointer change together, and
 * the two must stay in step.
 */
#include "Runtime/Persistence/Scenes/SceneRecord.h"

#include <new>

#include "Runtime/Foundation/Files/PathNameUtility.h"
#include "Runtime/Objects/Transform/Transform.h"

SceneRecord::SceneRecord(int32_t handle, MemoryLabel label)
    : RefCounted(kMemSceneManager), m_Handle(handle), m_Label(label)
{
    m_Roots.InitSentinel();
}

SceneRecord* SceneRecord::Create(int32_t handle, MemoryLabel label)
{
    void* memory = LabelAlloc(sizeof(SceneRecord), alignof(SceneRecord), kMemSceneManager, 0, __FILE__, __LINE__);
    return new (memory) SceneRecord(handle, label);
}

SceneRecord::~SceneRecord()
{
    DetachAllRoots();
}

void SceneRecord::SetPath(const String& path)
{
    m_Path = path;
    m_Name = DeletePathNameExtension(GetLastPathNameComponent(path));
}

Transform* SceneRecord::RootOfLink(ListNode* link)
{
    return static_cast<TransformSceneLink*>(link)->owner;
}

void SceneRecord::AddRoot(Transform& root)
{
    TransformSceneLink& link = root.GetSceneRootLink();
    // A linked root stays where it is, even when another scene holds it; RemoveRoot must come
    // first.
    if (link.IsInList())
        return;
    link.InsertBefore(m_Roots);
    root.SetSceneOfRootList(this);
}

void SceneRecord::RemoveRoot(Transform& root)
{
    root.GetSceneRootLink().RemoveFromList();
    root.SetSceneOfRootList(nullptr);
}

void SceneRecord::DetachAllRoots()
{
    // RemoveRoot unlinks the head, so the head is read afresh each round.
    while (m_Roots.next != &m_Roots)
        RemoveRoot(*RootOfLink(m_Roots.next));
}

void SceneRecord::SpliceRootsFrom(SceneRecord& source)
{
    // The source must be another record: a non-empty list spliced into itself would never run
    // empty.
    while (source.m_Roots.next != &source.m_Roots)
    {
        Transform& root = *RootOfLink(source.m_Roots.next);
        root.GetSceneRootLink().InsertBefore(m_Roots);
        root.SetSceneOfRootList(this);
    }
}

size_t SceneRecord::GetRootCount() const
{
    size_t count = 0;
    for (const ListNode* link = m_Roots.next; link != &m_Roots; link = link->next)
        ++count;
    return count;
}

Transform* SceneRecord::GetFirstRoot() const
{
    return m_Roots.next != &m_Roots ? RootOfLink(m_Roots.next) : nullptr;
}
