// Serialized layouts of Transform and RectTransform. The serialized values
// are the transforms' copies of their local values: OnCreatedOrLoaded moves
// them into the tree after loading, and writing refreshes them from the tree.

#include <cstring>
#include <type_traits>

#include "Runtime/Objects/Lifetime/ObjectLoadBlocks.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Lifetime/StoredReferenceRun.h"
#include "Runtime/Objects/Transform/RectTransform.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/Serialize/TypeTreeReadTransfer.h"

namespace
{
constexpr TransferMetaFlags kChildrenMetaFlags = 65;
constexpr TransferMetaFlags kFatherMetaFlags = 1;
// The local values as stored: rotation, position and scale, floats without padding.
constexpr size_t kStoredLocalsSize = sizeof(Quaternionf) + 2 * sizeof(Vector3f);
static_assert(sizeof(Quaternionf) == 4 * sizeof(float) && sizeof(Vector3f) == 3 * sizeof(float));
// Children ids a transform's read holds without allocating.
constexpr size_t kInlineChildIDs = 32;

// As the general read below, without the temporary array of persistent
// pointers: the children's ids are taken from one run of stored references
// and every id is made before any is resolved, in the stored order.
void ReadStoredLinks(Transform& transform, BinaryReadTransfer& transfer)
{
    const size_t count = StoredReferenceRun::ReadCount(transfer);
    int32_t inlineIDs[kInlineChildIDs];
    DynamicArray<int32_t> heapIDs(kMemTempAlloc);
    int32_t* ids = inlineIDs;
    size_t read = count;
    if (count > kInlineChildIDs)
    {
        // As the general read, a count that cannot be held reads no entry.
        read = heapIDs.Resize(count) ? count : 0;
        ids = heapIDs.Data();
    }
    const uint8_t* entries = StoredReferenceRun::Take(transfer, read);
    for (size_t i = 0; i < read; ++i)
        ids[i] = StoredReferenceRun::ReadAt(transfer, entries, i);
    int32_t fatherID = 0;
    transfer.TransferPPtr(fatherID, kFatherMetaFlags);

    const uint32_t flags = transfer.GetFlags();
    // A first read during a load takes the list's storage from the
    // transform's block.
    DynamicArray<Transform*>& children = transform.GetChildrenForLoading();
    if (!ObjectLoadBlocks::AssignBeside(&transform, children, read))
    {
        children.ResizeUninitialized(read);
        if (children.Size() != read)
            children.Clear();
    }
    for (size_t i = 0; i < children.Size(); ++i)
        children[i] = ObjectCast<Transform>(ResolveTransferredReference(ids[i], flags));
    transform.SetParentForLoading(ObjectCast<Transform>(ResolveTransferredReference(fatherID, flags)));
}
} // namespace

template <class TransferFunction> void Transform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsWriting())
        SyncSerializedFromTree();
    const uint8_t* locals = nullptr;
    if constexpr (std::is_same_v<TransferFunction, BinaryReadTransfer>)
        locals = transfer.GetCachedReader().TakeInBlock(kStoredLocalsSize);
    if (locals != nullptr)
    {
        std::memcpy(&m_LocalRotation, locals, sizeof(Quaternionf));
        std::memcpy(&m_LocalPosition, locals + sizeof(Quaternionf), sizeof(Vector3f));
        std::memcpy(&m_LocalScale, locals + sizeof(Quaternionf) + sizeof(Vector3f), sizeof(Vector3f));
    }
    else
    {
        transfer.Transfer(m_LocalRotation, "m_LocalRotation");
        transfer.Transfer(m_LocalPosition, "m_LocalPosition");
        transfer.Transfer(m_LocalScale, "m_LocalScale");
    }
    if (transfer.HasOption(kTransferOptionSkipHierarchyReferences))
        return;
    if constexpr (std::is_same_v<TransferFunction, BinaryReadTransfer>)
    {
        ReadStoredLinks(*this, transfer);
        return;
    }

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
