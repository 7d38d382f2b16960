/*
 * Copies objects in three stages. Under the object lock it makes the new objects, recording a
 * source and clone id pair for each, and copies transform nodes directly from tree to tree. It
 * then sorts the pairs, passes each remaining source's state through a memory stream into its
 * clone, and redirects references found in the pairs. The public entry points finish by renaming,
 * placing, waking and telling the parent, in that order, so the clones already have their final
 * name and pose when they wake.
 */
#include "Runtime/Objects/CloneObject.h"

#include <algorithm>

#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectInternals.h"
#include "Runtime/Objects/Transform/RectTransform.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Objects/Transform/TransformChangeDispatch.h"
#include "Runtime/Objects/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Objects/Transform/TransformTempArray.h"
#include "Runtime/Foundation/Serialize/BinaryReadTransfer.h"
#include "Runtime/Foundation/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Foundation/Serialize/CacheReaderBase.h"
#include "Runtime/Foundation/Serialize/MemoryCaches.h"
#include "Runtime/Foundation/Serialize/RemapTransfer.h"

SORVI_DEFINE_SEAM(CloneScriptCopierSeam, CloneScriptCopierInterface, NullCloneScriptCopierInterface, Objects, kRequired)

namespace
{
// The copy leaves out the references to game objects, component lists,
// children and parents: the hierarchy copy made those already.
constexpr uint32_t kCloneWriteOptions = kTransferOptionSkipHierarchyReferences;
constexpr uint32_t kCloneReadOptions = 0x10004080;
constexpr uint32_t kCloneRemapOptions = kTransferOptionSkipHierarchyReferences;
constexpr size_t kInitialPairCapacity = 64;
constexpr char kCloneSuffix[] = "(Clone)";

// The byte store of one clone operation: blocks of 256 bytes under the
// temporary label, written again from the start for every source object.
class CloneMemoryCache : public CacheWriterBase
{
public:
    static constexpr size_t kBlockSize = 256;
    // Room for 256 block pointers, so the pointer array need not grow until one object writes more
    // than 64 KB. The blocks themselves are allocated on demand.
    static constexpr size_t kReservedBlocks = 256;

    CloneMemoryCache() : m_Blocks(kMemTempAlloc) { m_Blocks.Reserve(kReservedBlocks); }
    // The array holds raw pointers, so the blocks have to be freed one by one before it goes.
    ~CloneMemoryCache() override { ResizeBlocks(0); }
    CloneMemoryCache(const CloneMemoryCache&) = delete;
    CloneMemoryCache& operator=(const CloneMemoryCache&) = delete;

    bool CompleteWriting(size_t size) override
    {
        m_Length = size;
        // One block more than the whole blocks in size: 600 bytes keep 600 / 256 + 1 = 3 blocks, 0
        // bytes keep 1. Blocks beyond that, left from a larger earlier object, are freed here.
        return ResizeBlocks(size / kBlockSize + 1);
    }
    void LockCacheBlock(size_t block, uint8_t** begin, uint8_t** end) override
    {
        // Locking only ever grows the store. With 3 blocks present, locking block 5 makes 6, while
        // locking block 1 keeps all 3. When memory runs out, both pointers come back null.
        if (!ResizeBlocks(std::max(block + 1, m_Blocks.Size())))
        {
            *begin = *end = nullptr;
            return;
        }
        *begin = m_Blocks[block];
        *end = *begin + kBlockSize;
    }
    void UnlockCacheBlock(size_t block) override { (void)block; }
    size_t GetCacheSize() const override { return kBlockSize; }
    const char* GetPathName() const override { return "MemoryStream"; }

    // A reader over what the last write left.
    BlockArrayCacheReader MakeReader() const
    {
        return BlockArrayCacheReader(m_Blocks.Data(), m_Blocks.Size(), m_Length, kBlockSize);
    }
    uint64_t GetLength() const { return m_Length; }

private:
    bool ResizeBlocks(size_t count)
    {
        while (m_Blocks.Size() > count)
        {
            LabelFree(m_Blocks.Back(), kMemTempAlloc);
            m_Blocks.PopBack();
        }
        while (m_Blocks.Size() < count)
        {
            void* block =
                LabelAlloc(kBlockSize, 16, kMemTempAlloc, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
            // A block that could not be stored in the array has no owner yet, so it is freed
            // before failure is reported. Blocks added earlier stay and are freed by the
            // destructor.
            if (block == nullptr || m_Blocks.PushBack(static_cast<uint8_t*>(block)) == nullptr)
            {
                if (block != nullptr)
                    LabelFree(block, kMemTempAlloc);
                return false;
            }
        }
        return true;
    }

    DynamicArray<uint8_t*> m_Blocks;
    uint64_t m_Length = 0;
};

// The clone's id for a source id of the sorted pair list; other ids stay.
int32_t FindCloneID(const ClonePairList& pairs, int32_t sourceID)
{
    // Binary search, valid only once CloneObjectImpl has sorted the pairs. With sources 10 and 20
    // in the list, 20 yields its clone's id; 15 lands on the entry of 20, does not match and is
    // returned unchanged.
    const ClonePair* found = std::lower_bound(pairs.begin(), pairs.end(), sourceID,
                                              [](const ClonePair& p, int32_t id) { return p.sourceInstanceID < id; });
    return found != pairs.end() && found->sourceInstanceID == sourceID ? found->cloneInstanceID : sourceID;
}

class CloneRemapper : public GenerateIDFunctor
{
public:
    explicit CloneRemapper(const ClonePairList& pairs) : m_Pairs(pairs) {}
    int32_t GenerateInstanceID(int32_t oldInstanceID, TransferMetaFlags metaFlags) override
    {
        (void)metaFlags;
        return FindCloneID(m_Pairs, oldInstanceID);
    }

private:
    // Only a reference is held, so the list must outlive the remapper and stay sorted while it is
    // in use.
    const ClonePairList& m_Pairs;
};

// An object of the source's class with a fresh instance id (the caller holds
// the object lock); a script component gets the source's script.
Object* ProduceCopyOf(Object& source, ClonePairList& pairs)
{
    Object* copy = Object::ProduceFromType(source.GetType(), 0, kMemBaseObject, kCreateObjectDefaultNoLock);
    if (copy == nullptr)
        return nullptr;
    if (source.IsScriptBacked())
        CloneScriptCopierSeam()->CopyScript(*copy, source);
    // Pairs are appended in creation order here. FindCloneID cannot be used until the list has
    // been sorted.
    pairs.PushBack(ClonePair{source.GetInstanceID(), copy->GetInstanceID()});
    return copy;
}

// The game object with copies of its components in the same order.
GameObject* CopyGameObject(GameObject& source, ClonePairList& pairs)
{
    GameObject* clone = static_cast<GameObject*>(
        Object::ProduceFromType(TypeOf<GameObject>(), 0, kMemBaseObject, kCreateObjectDefaultNoLock));
    if (clone == nullptr)
        return nullptr;
    pairs.PushBack(ClonePair{source.GetInstanceID(), clone->GetInstanceID()});
    clone->CopyFieldsForClone(source);
    DynamicArray<ComponentPair>& components = clone->GetComponentListForLoading();
    for (size_t i = 0; i < source.GetComponentCount(); ++i)
    {
        Component* original = source.GetComponentAtIndex(i);
        Component* copy = original != nullptr ? ObjectCast<Component>(ProduceCopyOf(*original, pairs)) : nullptr;
        // A component that is missing or could not be copied still takes a slot, with type index
        // -1 and a null pointer. Later components thus keep the index they have in the source.
        components.PushBack(ComponentPair{copy != nullptr ? source.GetComponentTypeIndexAt(i) : -1, copy});
        if (copy != nullptr)
            copy->SetGameObjectInternal(clone);
    }
    return clone;
}

// Copies the source transform's subtree, node by node in depth-first order,
// into the parent's tree (as its last child) or into a new tree, cloning the
// game object of every node. Returns the root clone.
Transform* CopyHierarchy(Transform& sourceRoot, Transform* parent, ClonePairList& pairs)
{
    sourceRoot.EnsureTree();
    if (sourceRoot.GetTree() == nullptr)
        return nullptr;
    // Counts the source node itself and everything below it. This is the number of free nodes
    // needed in the destination and the length of every walk below.
    const int count = sourceRoot.GetTree()->GetSubtreeSize(sourceRoot.GetNodeIndex());

    // Room first: growing the parent's tree may move the source's nodes too.
    TransformTree* destination = nullptr;
    if (parent != nullptr)
    {
        parent->EnsureHierarchyCapacity(count);
        destination = parent->GetTree();
        if (destination == nullptr || !destination->HasFreeNodes(count))
            return nullptr;
    }
    else if ((destination = TransformTree::Create(count)) == nullptr)
        return nullptr;

    // The source tree and node index are read only now, because they may have changed when the
    // parent's capacity grew, for instance if source and parent share a tree.
    const TransformTree& source = *sourceRoot.GetTree();
    const int sourceNode = sourceRoot.GetNodeIndex();
    // Both arrays are indexed by node index, not by position in the walk, so they are sized by the
    // tree capacities rather than by count. nodeMap leads from a source node to its copy,
    // sourceOfNode from a copy to the source transform.
    TransformTempArray<int32_t> nodeMap(static_cast<size_t>(source.capacity));
    TransformTempArray<Transform*> sourceOfNode(static_cast<size_t>(destination->capacity));
    if (nodeMap.Data() == nullptr || sourceOfNode.Data() == nullptr)
    {
        // Only a tree created by this call is destroyed. The parent's tree belongs to the parent
        // and so far has gained nothing but capacity.
        if (parent == nullptr)
            TransformTree::Destroy(destination);
        return nullptr;
    }

    const TransformChangeDispatch* dispatch = TransformChangeDispatch::Get();
    const uint32_t freshInterest = dispatch != nullptr ? dispatch->GetHasChangedMask() : 0u;
    // A new tree is filled from its start, so 3 nodes form the chain 0 to 2. In the parent's tree
    // the copy goes to free nodes, and the chain is whatever CopySubtreeToFreeNodes returns.
    TransformChain chain{0, count - 1};
    if (parent != nullptr)
        chain = TransformTree::CopySubtreeToFreeNodes(source, sourceNode, *destination, freshInterest, true);
    else
        TransformTree::CopySubtreeToNewTree(source, sourceNode, *destination, freshInterest, true);

    // Node translation and parents: the copied root hangs below the parent's
    // node, every other node below the copy of its source parent.
    for (int i = 0, s = sourceNode, d = chain.first; i < count; ++i, s = source.next[s], d = destination->next[d])
    {
        nodeMap[static_cast<size_t>(s)] = d;
        sourceOfNode[static_cast<size_t>(d)] = source.transforms[s];
        // Depth-first order visits a parent before its children, so nodeMap already holds the
        // parent's copy. For source nodes 4 and its child 7 copied to a new tree as 0 and 1, node
        // 0 gets parent -1 and node 1 gets nodeMap[4] = 0.
        destination->parents[d] = i == 0 ? (parent != nullptr ? parent->GetNodeIndex() : -1)
                                         : nodeMap[static_cast<size_t>(source.parents[s])];
    }
    for (int i = 0, d = chain.first; i < count; ++i, d = destination->next[d])
    {
        Transform* original = sourceOfNode[static_cast<size_t>(d)];
        Transform* copy = nullptr;
        // A transform is itself a component, so cloning its game object makes the transform's copy
        // as well, and it must not be produced a second time. Only a transform without a game
        // object is copied alone.
        if (original != nullptr && original->GetGameObject() != nullptr)
        {
            if (GameObject* clone = CopyGameObject(*original->GetGameObject(), pairs))
                copy = clone->GetTransform();
        }
        else if (original != nullptr)
            copy = ObjectCast<Transform>(ProduceCopyOf(*original, pairs));
        destination->transforms[d] = copy;
    }

    if (parent != nullptr)
    {
        // The chain goes in behind the parent's last descendant, which keeps the tree in
        // depth-first order and makes the copy the last child. Until this point the nodes are not
        // part of the parent's linked order or node count.
        destination->LinkChainAfter(parent->GetLastDescendant(), chain.first, chain.last);
        destination->AddToNodeCount(count);
    }
    Transform::RebindClonedHierarchy(*destination, sourceOfNode.Data(), nodeMap.Data(), chain.first, count);
    Transform* root = destination->transforms[chain.first];
    // The tree links do not fill the parent's own child list, so the root copy is appended there
    // too, again in last place.
    if (parent != nullptr && root != nullptr)
        parent->GetChildrenForLoading().PushBack(root);

    destination->MarkAllSystemsChanged(chain.first);
    if (TransformChangeDispatch* queue = TransformChangeDispatch::Get())
        queue->QueueTree(*destination);
    if (parent != nullptr)
    {
        if (const TransformHierarchyChangeDispatch* hierarchy = TransformHierarchyChangeDispatch::Get())
            hierarchy->DispatchToAncestors(*destination, parent->GetNodeIndex(), kTransformHierarchyChildrenChanged);
    }
    return root;
}

// Copies every source's serialized state onto its clone, then points the
// clone's references at the copies. Game objects and plain transforms were
// copied whole by the hierarchy copy.
void CopySerializedState(const ClonePairList& pairs)
{
    CloneMemoryCache cache;
    CloneRemapper remapper(pairs);
    for (const ClonePair& pair : pairs)
    {
        Object* source = FindInstanceIDInMap(pair.sourceInstanceID);
        Object* clone = FindInstanceIDInMap(pair.cloneInstanceID);
        // The test is for exactly the Transform type. A RectTransform does not match it, so its
        // state still goes through the stream.
        if (source == nullptr || clone == nullptr || source->Is<GameObject>() ||
            source->GetType() == TypeOf<Transform>())
            continue;

        BinaryWriteTransfer writer(kCloneWriteOptions);
        writer.GetCachedWriter().Init(cache);
        source->TransferBinaryWrite(writer);
        // If the write fails, the clone keeps the state it was produced with and its references
        // are not remapped; the other pairs are still handled.
        if (!writer.Complete())
            continue;

        BlockArrayCacheReader stored = cache.MakeReader();
        BinaryReadTransfer reader(kCloneReadOptions, clone->GetMemoryLabel());
        // The blocks come in whole units of 256 bytes, so the reader is given the length of this
        // write and does not run into leftover bytes of an earlier object.
        reader.GetCachedReader().InitRead(stored, 0, cache.GetLength());
        clone->TransferBinaryRead(reader);

        // After the read, the clone's references still name source objects. Remapping replaces the
        // ids found in the pairs and keeps the others, which works only because every clone was
        // made and recorded beforehand.
        RemapTransfer remap(remapper, kCloneRemapOptions, true);
        clone->TransferRemap(remap);
    }
}

Object* ObjectFromID(int32_t instanceID)
{
    return FindInstanceIDInMap(instanceID);
}

void RenameClone(Object& clone, const Object& source)
{
    // The name is built from the source, so copying a "Lamp(Clone)" gives "Lamp(Clone)(Clone)".
    // For a component both GetName and SetName go to its game object, so it is the copied game
    // object that gets the new name.
    String name(source.GetName());
    name += kCloneSuffix;
    clone.SetName(name.CStr());
}

Transform* TransformOf(Object* object)
{
    if (GameObject* gameObject = ObjectCast<GameObject>(object))
        return gameObject->GetTransform();
    if (Component* component = ObjectCast<Component>(object))
        return component->GetTransform();
    return nullptr;
}

// Clears the hide flags of every clone and wakes them in the instantiate mode.
void AwakeClones(const ClonePairList& pairs)
{
    // All clones are gathered before the first is woken, so no clone wakes while another still has
    // the hide flags of its source.
    ActivationAwakeQueue queue;
    for (const ClonePair& pair : pairs)
    {
        if (Object* clone = ObjectFromID(pair.cloneInstanceID))
        {
            clone->SetHideFlags(0);
            queue.Add(*clone);
        }
    }
    queue.AwakeAll(kAwakeModeCloned);
}

// The clone's local values become those that give the source's world pose
// under the clone's parent; a rect transform also keeps its size and place.
void CopyWorldPose(Transform& source, Transform& clone)
{
    TransformTree* tree = clone.GetTree();
    if (tree == nullptr)
        return;
    // The pose is set through the clone's tree node, before waking. The scale is passed as a
    // matrix, since a world scale under rotated and unevenly scaled parents is not always three
    // plain factors.
    tree->SetWorldPose(clone.GetNodeIndex(), source.GetPosition(), source.GetRotation(), source.GetWorldScaleMatrix());
    RectTransform* sourceRect = ObjectCast<RectTransform>(&source);
    RectTransform* cloneRect = ObjectCast<RectTransform>(&clone);
    if (sourceRect != nullptr && cloneRect != nullptr)
    {
        Vector2f size;
        Vector3f worldPosition;
        sourceRect->GetRectSizeAndWorldPosition(size, worldPosition);
        cloneRect->RestorePlacement(size, worldPosition, false);
    }
}

void PlaceClone(Object& clone, const Vector3f& position, const Quaternionf& rotation)
{
    Transform* transform = TransformOf(&clone);
    if (transform == nullptr)
        return;
    // Placement comes before AwakeClones, so a rect transform runs its load step here, ahead of
    // the position and rotation set below. It is still woken with the others afterwards.
    if (transform->Is<RectTransform>())
        transform->OnCreatedOrLoaded(kAwakeModeDefault);
    transform->SetPosition(position);
    transform->SetRotation(rotation);
}

void TellParent(Transform* parent, Object& clone)
{
    // A clone without a transform was not put below the parent, so the parent has no new child to
    // hear about.
    if (parent == nullptr || TransformOf(&clone) == nullptr)
        return;
    if (GameObject* gameObject = parent->GetGameObject())
        gameObject->SendMessage(kOnTransformChildrenChanged);
}

struct CloneOperation
{
    ClonePairList pairs{kMemTempAlloc};
    CloneOperation() { pairs.Reserve(kInitialPairCapacity); }
};
} // namespace

Object* CloneObjectImpl(Transform* parent, Object* source, ClonePairList& pairs)
{
    if (source == nullptr)
        return nullptr;
    GameObject* gameObject = ObjectCast<GameObject>(source);
    if (gameObject == nullptr)
    {
        if (Component* component = ObjectCast<Component>(source))
            gameObject = component->GetGameObject();
    }
    {
        // Objects are produced with the no-lock creation mode, which relies on this lock. The
        // scope ends it as soon as they exist; copying their state happens outside it.
        AutoObjectLock lock;
        // Three cases: an object without a game object, including a detached component, is copied
        // alone and the parent is ignored; a game object with a transform brings its whole
        // subtree; one without a transform brings just its components.
        if (gameObject == nullptr)
            ProduceCopyOf(*source, pairs);
        else if (Transform* transform = gameObject->GetTransform())
            CopyHierarchy(*transform, parent, pairs);
        else
            CopyGameObject(*gameObject, pairs);
    }
    // FindCloneID searches by source id, both for the remapping that comes next and for the result
    // below.
    std::sort(pairs.begin(), pairs.end(),
              [](const ClonePair& a, const ClonePair& b) { return a.sourceInstanceID < b.sourceInstanceID; });
    CopySerializedState(pairs);
    // Looking up the source itself returns the matching copy: a component passed in gives the
    // copied component, not its game object. An unchanged id means that no copy was recorded, and
    // the result is null.
    const int32_t cloneID = FindCloneID(pairs, source->GetInstanceID());
    return cloneID != source->GetInstanceID() ? ObjectFromID(cloneID) : nullptr;
}

Object* CloneObject(Object* source)
{
    return InstantiateWithParent(source, nullptr, false);
}

Object* InstantiateWithParent(Object* source, Transform* parent, bool worldPositionStays)
{
    CloneOperation operation;
    Object* clone = CloneObjectImpl(parent, source, operation.pairs);
    if (clone == nullptr)
        return nullptr;
    RenameClone(*clone, *source);
    Transform* sourceTransform = TransformOf(source);
    Transform* cloneTransform = TransformOf(clone);
    // The pose has to be set before AwakeClones. Without worldPositionStays the copied local
    // values stand, so the clone's world pose follows the new parent.
    if (worldPositionStays && sourceTransform != nullptr && cloneTransform != nullptr)
        CopyWorldPose(*sourceTransform, *cloneTransform);
    AwakeClones(operation.pairs);
    TellParent(parent, *clone);
    return clone;
}

Object* InstantiateAt(Object* source, const Vector3f& position, const Quaternionf& rotation)
{
    return InstantiateAtWithParent(source, nullptr, position, rotation);
}

Object* InstantiateAtWithParent(Object* source, Transform* parent, const Vector3f& position,
                                const Quaternionf& rotation)
{
    CloneOperation operation;
    Object* clone = CloneObjectImpl(parent, source, operation.pairs);
    if (clone == nullptr)
        return nullptr;
    RenameClone(*clone, *source);
    // The position and rotation are applied after the copy already hangs below the parent, so they
    // replace the pose it would have taken from the source's local values.
    PlaceClone(*clone, position, rotation);
    AwakeClones(operation.pairs);
    TellParent(parent, *clone);
    return clone;
}
