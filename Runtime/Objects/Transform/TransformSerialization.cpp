// Serialized layouts of Transform and RectTransform. The serialized values
// are the transforms' copies of their local values: OnCreatedOrLoaded moves
// them into the tree after loading, and writing refreshes them from the tree.

#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform/RectTransform.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/Serialize/TypeTreeReadTransfer.h"

namespace
{
constexpr TransferMetaFlags kChildrenMetaFlags = 65;
constexpr TransferMetaFlags kFatherMetaFlags = 1;
} // namespace

template <class TransferFunction> void Transform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsWriting())
        SyncSerializedFromTree();
    transfer.Transfer(m_LocalRotation, "m_LocalRotation");
    transfer.Transfer(m_LocalPosition, "m_LocalPosition");
    transfer.Transfer(m_LocalScale, "m_LocalScale");
    if (transfer.HasOption(kTransferOptionSkipHierarchyReferences))
        return;

    // The links travel as persistent pointers. They start from the current
    // links, so a field the stored data lacks keeps its value.
    DynamicArray<PPtr<Transform>> children(kMemTempAlloc);
    if (children.Resize(m_Children.Size()))
    {
        for (size_t i = 0; i < m_Children.Size(); ++i)
            children[i] = PPtr<Transform>(m_Children[i]);
    }
    PPtr<Transform> father(m_Father);
    transfer.Transfer(children, "m_Children", kChildrenMetaFlags);
    transfer.Transfer(father, "m_Father", kFatherMetaFlags);

    bool resolve = TransferFunction::IsReading();
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        resolve = transfer.IsReadingPPtr();
    if (!resolve)
        return;
    if (!m_Children.Resize(children.Size()))
        m_Children.Clear();
    for (size_t i = 0; i < m_Children.Size(); ++i)
        m_Children[i] =
            ObjectCast<Transform>(ResolveTransferredReference(children[i].GetInstanceID(), transfer.GetFlags()));
    m_Father = ObjectCast<Transform>(ResolveTransferredReference(father.GetInstanceID(), transfer.GetFlags()));
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(Transform)

template <class TransferFunction> void RectTransform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_AnchorMin, "m_AnchorMin");
    transfer.Transfer(m_AnchorMax, "m_AnchorMax");
    transfer.Transfer(m_AnchoredPosition, "m_AnchoredPosition");
    transfer.Transfer(m_SizeDelta, "m_SizeDelta");
    transfer.Transfer(m_Pivot, "m_Pivot");
    if constexpr (TransferFunction::IsReading())
        m_RectDirty = true;
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(RectTransform)
