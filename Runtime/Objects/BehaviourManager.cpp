/*
 * Runs per-frame calls over intrusive circular lists, one active and one pending list for each
 * sort key. AddBehaviour puts a node in the pending list, and Update first moves pending members
 * to the active lists, then calls the members key by key. During a key's turn its members sit in a
 * temporary list and return to the active one just before their call, so a call may unlink any
 * node, its own included. Three managers, one per Behaviour operation, are created and destroyed
 * together.
 */
#include "Runtime/Objects/BehaviourManager.h"

#include <new>

#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Objects/Behaviour.h"

namespace
{
// An empty head points at itself. Heads need this before any other list function sees them,
// because with the default null links IsEmpty would report members.
void InitHead(BehaviourListLinks& head)
{
    head.previous = &head;
    head.next = &head;
}

bool IsEmpty(const BehaviourListLinks& head)
{
    return head.next == &head;
}

void AppendAtTail(BehaviourListLinks& head, BehaviourListLinks& node)
{
    node.previous = head.previous;
    node.next = &head;
    head.previous->next = &node;
    head.previous = &node;
}

// Moves every member of source, in order, to the tail of target.
void SpliceAtTail(BehaviourListLinks& target, BehaviourListLinks& source)
{
    if (IsEmpty(source))
        return;
    // With target A, B and source C, D, B is joined to C and D to the target head, giving A, B, C,
    // D without visiting the nodes between the ends. The source head must be reset last, as it
    // still points at C and D.
    BehaviourListLinks* first = source.next;
    BehaviourListLinks* last = source.previous;
    first->previous = target.previous;
    target.previous->next = first;
    last->next = &target;
    target.previous = last;
    InitHead(source);
}

void UnlinkAll(BehaviourListLinks& head)
{
    // Unlink moves head.next on to the following node, so the loop always takes the current first
    // member and ends when the head points at itself.
    while (!IsEmpty(head))
        static_cast<BehaviourListNode*>(head.next)->Unlink();
}

size_t CountMembers(const BehaviourListLinks& head)
{
    size_t count = 0;
    for (const BehaviourListLinks* link = head.next; link != &head; link = link->next)
        ++count;
    return count;
}

BehaviourManager* s_UpdateManager = nullptr;
BehaviourManager* s_FixedManager = nullptr;
BehaviourManager* s_LateManager = nullptr;

BehaviourManager* NewManager(BehaviourManager::PassOperation operation)
{
    void* memory =
        LabelAlloc(sizeof(BehaviourManager), alignof(BehaviourManager), kMemBaseObject, 0, __FILE__, __LINE__);
    return memory != nullptr ? new (memory) BehaviourManager(operation) : nullptr;
}
} // namespace

void BehaviourListNode::Unlink()
{
    if (next == nullptr)
        return;
    previous->next = next;
    next->previous = previous;
    previous = nullptr;
    next = nullptr;
}

BehaviourManager::~BehaviourManager()
{
    for (auto& entry : m_Lists)
    {
        UnlinkAll(entry.second.active);
        UnlinkAll(entry.second.pending);
    }
}

void BehaviourManager::AddBehaviour(BehaviourListNode& node, int32_t sortKey)
{
    // Nodes store the addresses of their list heads. std::map never moves its elements, so a key
    // added later leaves these heads in place.
    auto [it, created] = m_Lists.try_emplace(sortKey);
    // Only a new key gets fresh heads; resetting existing ones would cut off the members already
    // linked.
    if (created)
    {
        InitHead(it->second.active);
        InitHead(it->second.pending);
    }
    node.Unlink();
    AppendAtTail(it->second.pending, node);
}

void BehaviourManager::Update()
{
    // The pending lists of all keys are taken over before the first call. A node that joins key 5
    // while key 0 is running therefore waits for the next pass.
    for (auto& entry : m_Lists)
        SpliceAtTail(entry.second.active, entry.second.pending);

    // Keys made during the pass are visited when they sort after the current
    // one; their members only wait in pending lists until the next pass.
    for (auto it = m_Lists.begin(); it != m_Lists.end(); ++it)
    {
        BehaviourListLinks& active = it->second.active;
        BehaviourListLinks pass;
        InitHead(pass);
        SpliceAtTail(pass, active);
        // Members removed meanwhile leave the pass's list and are not called.
        while (!IsEmpty(pass))
        {
            BehaviourListNode* node = static_cast<BehaviourListNode*>(pass.next);
            node->Unlink();
            // The node is back in the active list before its operation runs, so the operation can
            // remove it, or add it again under any key, with ordinary unlinking.
            AppendAtTail(active, *node);
            (node->owner->*m_Operation)();
        }
    }
}

size_t BehaviourManager::GetPendingCount(int32_t sortKey) const
{
    auto found = m_Lists.find(sortKey);
    return found != m_Lists.end() ? CountMembers(found->second.pending) : 0;
}

BehaviourManager* GetUpdateBehaviourManager()
{
    return s_UpdateManager;
}

BehaviourManager* GetFixedBehaviourManager()
{
    return s_FixedManager;
}

BehaviourManager* GetLateBehaviourManager()
{
    return s_LateManager;
}

void CreateBehaviourManagers()
{
    // The three managers are made and destroyed together, so the first one stands for all of them.
    if (s_UpdateManager != nullptr)
        return;
    s_UpdateManager = NewManager(&Behaviour::Update);
    s_FixedManager = NewManager(&Behaviour::FixedUpdate);
    s_LateManager = NewManager(&Behaviour::LateUpdate);
}

void DestroyBehaviourManagers()
{
    for (BehaviourManager** manager : {&s_UpdateManager, &s_FixedManager, &s_LateManager})
    {
        if (*manager == nullptr)
            continue;
        (*manager)->~BehaviourManager();
        // The object was built by placement new in labelled memory, hence the explicit destructor
        // call followed by a release under the same label.
        LabelFree(*manager, kMemBaseObject);
        *manager = nullptr;
    }
}
