/*
 * Sets a slot on two threads and checks that neither value shows through to the other.
 */
#include <gtest/gtest.h>

#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Foundation/Threads/ThreadLocalSlot.h"

TEST(ThreadLocalSlotConcurrencyTest, EachThreadSeesOnlyItsOwnValue)
{
    ThreadLocalSlot slot;
    int mine = 0;
    EXPECT_EQ(slot.GetValue(), nullptr);
    ASSERT_TRUE(slot.SetValue(&mine));

    struct Seen
    {
        ThreadLocalSlot* slot;
        void* before;
        void* after;
        // Only its address matters, as a pointer distinct from mine.
        int value;
    } seen{&slot, &mine, nullptr, 0};
    Thread thread;
    thread.Run(
        [](void* p) -> void*
        {
            Seen* s = static_cast<Seen*>(p);
            s->before = s->slot->GetValue();
            s->slot->SetValue(&s->value);
            s->after = s->slot->GetValue();
            return nullptr;
        },
        &seen);
    thread.WaitForExit();
    EXPECT_EQ(seen.before, nullptr);
    EXPECT_EQ(seen.after, &seen.value);
    EXPECT_EQ(slot.GetValue(), &mine);
}
