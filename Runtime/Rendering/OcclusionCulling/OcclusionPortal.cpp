/*
 * Keeps the open or closed state of a portal in step with the renderer set. Loading links a portal
 * whose game object is active into the shared list and sends its state; deactivation sends open
 * and unlinks it. Nothing is sent while the portal index is -1, so a SetOpen call before then just
 * stores the flag.
 */
#include "Runtime/Rendering/OcclusionCulling/OcclusionPortal.h"

#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Rendering/Scene/RendererSet.h"

OcclusionPortal::OcclusionPortal(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode)
{
    // ForEach gets from a list node back to its portal through this pointer.
    m_Link.owner = this;
}

OcclusionPortal::~OcclusionPortal()
{
    m_Link.RemoveFromList();
}

template <class TransferFunction> void OcclusionPortal::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Open, "m_Open");
    transfer.Align();
    transfer.Transfer(m_Center, "m_Center");
    transfer.Transfer(m_Size, "m_Size");
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(OcclusionPortal)

bool OcclusionPortal::IsOpen() const
{
    GameObject* gameObject = GetGameObject();
    return gameObject != nullptr && gameObject->IsActiveInHierarchy() ? m_Open : true;
}

void OcclusionPortal::SendEffectiveState()
{
    if (m_PortalIndex == -1)
        return;
    if (RendererSet* set = GetRendererSet())
        set->SetPortalState(m_PortalIndex, IsOpen());
}

void OcclusionPortal::SetOpen(bool open)
{
    m_Open = open;
    SendEffectiveState();
}

void OcclusionPortal::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    Super::OnCreatedOrLoaded(awakeMode);
    GameObject* gameObject = GetGameObject();
    if (!m_Link.IsInList() && gameObject != nullptr && gameObject->IsActiveInHierarchy())
        GetOcclusionPortalList().PushFront(*this);
    SendEffectiveState();
}

void OcclusionPortal::Deactivate(DeactivateMode mode)
{
    Super::Deactivate(mode);
    // Open is sent outright rather than through IsOpen, so the result does not depend on whether
    // the game object still counts as active here.
    if (m_PortalIndex != -1)
        if (RendererSet* set = GetRendererSet())
            set->SetPortalState(m_PortalIndex, true);
    m_Link.RemoveFromList();
}

void OcclusionPortalList::PushFront(OcclusionPortal& portal)
{
    // Inserting before the current first node makes this one first; in an empty list that node is
    // the sentinel itself.
    portal.m_Link.InsertBefore(*m_Head.next);
}

OcclusionPortalList& GetOcclusionPortalList()
{
    static OcclusionPortalList s_List;
    return s_List;
}

void OcclusionPortal::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<OcclusionPortal>(registry, {41, "OcclusionPortal"});
}
