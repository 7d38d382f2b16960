#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

class Behaviour;

// The two links of a circular list; a bare pair is a list head.
struct BehaviourListLinks
{
    BehaviourListLinks* previous = nullptr;
    BehaviourListLinks* next = nullptr;
};

// The link a behaviour embeds once per update list it can join. Unlinked
// (both links null) or a member of exactly one list.
struct BehaviourListNode : BehaviourListLinks
{
    explicit BehaviourListNode(Behaviour* ownerBehaviour) : owner(ownerBehaviour) {}
    // A node destroyed while linked leaves its list first.
    ~BehaviourListNode() { Unlink(); }
    BehaviourListNode(const BehaviourListNode&) = delete;
    BehaviourListNode& operator=(const BehaviourListNode&) = delete;

    bool IsLinked() const { return next != nullptr; }
    // Nothing for a node that is not linked.
    void Unlink();

    Behaviour* owner;
};

// One update list: members ordered by ascending signed sort key and, within
// a key, by joining order. Members joining while a pass runs wait in the
// key's pending list until the next pass. Main thread only.
class BehaviourManager
{
public:
    using PassOperation = void (Behaviour::*)();

    explicit BehaviourManager(PassOperation operation) : m_Operation(operation) {}
    // Members still linked are unlinked.
    ~BehaviourManager();
    BehaviourManager(const BehaviourManager&) = delete;
    BehaviourManager& operator=(const BehaviourManager&) = delete;

    // Appends the node to the pending list of the key; a node linked
    // anywhere is unlinked first.
    void AddBehaviour(BehaviourListNode& node, int32_t sortKey);
    // Safe at any time, also from inside a pass.
    void RemoveBehaviour(BehaviourListNode& node) { node.Unlink(); }
    // One pass: integrates the pending members, then calls every member.
    void Update();

    // Members of the key that are pending.
    size_t GetPendingCount(int32_t sortKey) const;

private:
    struct KeyLists
    {
        BehaviourListLinks active;
        BehaviourListLinks pending;
    };

    PassOperation m_Operation;
    std::map<int32_t, KeyLists> m_Lists;
};

// The three process-wide update lists; null outside Behaviour's class
// lifetime.
BehaviourManager* GetUpdateBehaviourManager();
BehaviourManager* GetFixedBehaviourManager();
BehaviourManager* GetLateBehaviourManager();
// Behaviour's class initialisation and cleanup make and destroy the three.
void CreateBehaviourManagers();
void DestroyBehaviourManagers();
