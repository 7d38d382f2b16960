#pragma once

// A circular doubly linked list threaded through nodes in its members; the
// list's own node is the head. A node is unlinked (both links null) or in
// exactly one list, and leaves it when destroyed. Main thread only.
template <class T> class Physics2DListNode
{
public:
    explicit Physics2DListNode(T* owner = nullptr) : m_Owner(owner) {}
    ~Physics2DListNode() { Unlink(); }
    Physics2DListNode(const Physics2DListNode&) = delete;
    Physics2DListNode& operator=(const Physics2DListNode&) = delete;

    bool IsLinked() const { return m_Next != nullptr; }
    T* GetOwner() const { return m_Owner; }
    Physics2DListNode* GetNext() const { return m_Next; }

    void Unlink()
    {
        if (m_Next == nullptr)
            return;
        m_Previous->m_Next = m_Next;
        m_Next->m_Previous = m_Previous;
        m_Next = m_Previous = nullptr;
    }
    // Links node as the last member of the list this node heads.
    void PushBack(Physics2DListNode& node)
    {
        node.Unlink();
        if (m_Next == nullptr)
            m_Next = m_Previous = this;
        node.m_Previous = m_Previous;
        node.m_Next = this;
        m_Previous->m_Next = &node;
        m_Previous = &node;
    }
    // For a head: the first member's node, or null.
    Physics2DListNode* First() const { return m_Next != nullptr && m_Next != this ? m_Next : nullptr; }
    // For a head: the member after node, or null at the end.
    Physics2DListNode* After(const Physics2DListNode* node) const
    {
        return node->m_Next != this ? node->m_Next : nullptr;
    }
    bool Empty() const { return First() == nullptr; }
    // For a head: unlinks every member.
    void Clear()
    {
        while (Physics2DListNode* node = First())
            node->Unlink();
    }

private:
    T* m_Owner;
    Physics2DListNode* m_Previous = nullptr;
    Physics2DListNode* m_Next = nullptr;
};
