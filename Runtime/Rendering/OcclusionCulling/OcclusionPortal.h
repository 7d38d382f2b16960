#pragma once

#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Memory/ListNode.h"
#include "Runtime/Objects/Component.h"

class TypeRegistry;

// A portal whose open or closed state feeds the occlusion queries.
// Registered as "OcclusionPortal", 41. While its game object is active it is
// linked in the portal list, which the culling code walks to give the loaded
// portals their indices.
class OcclusionPortal : public Component
{
    SORVI_DECLARE_OBJECT_CLASS(OcclusionPortal, Component)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    OcclusionPortal(MemoryLabel label, ObjectCreationMode mode);
    ~OcclusionPortal() override;

    void OnCreatedOrLoaded(AwakeMode awakeMode) override;
    void Deactivate(DeactivateMode mode) override;

    // m_Open while the game object is active, else open.
    bool IsOpen() const;
    bool GetOpen() const { return m_Open; }
    void SetOpen(bool open);
    int GetPortalIndex() const { return m_PortalIndex; }
    void SetPortalIndex(int index) { m_PortalIndex = index; }
    bool IsLinked() const { return m_Link.IsInList(); }

    Vector3f m_Center{0, 0, 0};
    Vector3f m_Size{1, 1, 1};

    static void RegisterClass(TypeRegistry& registry);

private:
    friend class OcclusionPortalList;
    struct Link : ListNode
    {
        OcclusionPortal* owner = nullptr;
    };
    void SendEffectiveState();

    bool m_Open = true;
    int m_PortalIndex = -1;
    Link m_Link;
};

// The portals whose game objects are active, most recently linked first.
class OcclusionPortalList
{
public:
    OcclusionPortalList() { m_Head.InitSentinel(); }
    void PushFront(OcclusionPortal& portal);
    template <class F> void ForEach(F&& function)
    {
        for (ListNode* node = m_Head.next; node != &m_Head;)
        {
            ListNode* next = node->next;
            function(*static_cast<OcclusionPortal::Link*>(node)->owner);
            node = next;
        }
    }

private:
    ListNode m_Head;
};
OcclusionPortalList& GetOcclusionPortalList();
