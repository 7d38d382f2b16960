#pragma once

// The link of an intrusive circular doubly linked list, embedded in the
// objects it links. A list is a sentinel node whose links point to itself
// when the list is empty; a node that is in no list has both links null.
class ListNode
{
public:
    ListNode* prev = nullptr;
    ListNode* next = nullptr;

    // Makes this node an empty list sentinel.
    void InitSentinel()
    {
        prev = this;
        next = this;
    }
    bool IsInList() const { return prev != nullptr; }

    // Unlinks the node; false (and nothing changes) when it is not linked.
    bool RemoveFromList()
    {
        if (!prev)
            return false;
        prev->next = next;
        next->prev = prev;
        prev = nullptr;
        next = nullptr;
        return true;
    }

    // Moves the node immediately before position (before the sentinel: to
    // the end of that list). Inserting a node before itself does nothing.
    void InsertBefore(ListNode& position)
    {
        if (&position == this)
            return;
        RemoveFromList();
        prev = position.prev;
        next = &position;
        position.prev->next = this;
        position.prev = this;
    }
};
