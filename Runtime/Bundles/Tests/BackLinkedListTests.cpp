/*
 * Exercises lists whose entries refer to a slot or to another list, where both ends remember their
 * position in each other. The tests link, relink, clear and notify through the static functions of
 * list and slot, then walk the links again to see that both ends still agree. Probe objects serve
 * as owners and count the messages that reach them. Two further tests cover how a constant table
 * hands its memory back and when audio counts as supported.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Bundles/AnimationAssets/BackLinkedList.h"
#include "Runtime/Bundles/AnimationAssets/ConstantElementTable.h"
#include "Runtime/Bundles/AudioSupport.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"

namespace
{
class BackLinkProbe;
// Set by a test: the slot a probe unlinks when it receives a message.
BackLinkedSlot* s_UnlinkOnMessage = nullptr;

// An object that counts the motion-modified messages it receives.
class BackLinkProbe : public NamedObject
{
    SORVI_DECLARE_OBJECT_CLASS(BackLinkProbe, NamedObject)
    BackLinkProbe(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    int received = 0;

    // Runs as the class's init callback and installs the handler for this type, which is why the
    // handler may cast the receiver without a check.
    static void InitializeClass()
    {
        GetMessageDispatchTable().SetMessageHandler(
            TypeOf<BackLinkProbe>(), kOnDidModifyMotion,
            [](Object* receiver, int, MessagePayload&)
            {
                static_cast<BackLinkProbe*>(receiver)->received++;
                // Just the probe owning the chosen slot unlinks it, and it does so while
                // NotifyLinked is still walking the list.
                if (s_UnlinkOnMessage != nullptr && s_UnlinkOnMessage->GetOwner() == receiver)
                    BackLinkedSlot::Unlink(*s_UnlinkOnMessage);
            },
            nullptr);
    }
};

void RegisterProbe(TypeRegistry& registry)
{
    ObjectClassInfo info{9731, "BackLinkProbe"};
    info.initCallback = &BackLinkProbe::InitializeClass;
    RegisterObjectClass<BackLinkProbe>(registry, info);
}
const TypeSystemTestRegistration s_Registration(&RegisterProbe);

// Every entry's back-link holds (the invariant of the two endpoints).
void ExpectConsistent(const BackLinkedList& list)
{
    for (size_t k = 0; k < list.GetCount(); ++k)
    {
        const BackLinkedEntry& entry = list.GetEntry(k);
        if (entry.IsSlot())
        {
            EXPECT_EQ(entry.GetSlot()->GetList(), &list);
            EXPECT_EQ(entry.GetSlot()->GetIndex(), int32_t(k));
        }
        else
        {
            // peerIndex is the place of the matching entry in the other list. If entry 1 here has
            // peerIndex 2, the peer's entry 2 must name this list with peerIndex 1.
            const BackLinkedEntry& mirror = entry.GetList()->GetEntry(size_t(entry.peerIndex));
            EXPECT_EQ(mirror.peer, &list);
            EXPECT_EQ(mirror.peerIndex, int32_t(k));
        }
    }
}

class BackLinkedListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (BackLinkProbe*& p : m_Probes)
            p = Object::Produce<BackLinkProbe>();
    }
    // Lists and slots are locals of the test body, so they are gone by now and their owners can be
    // destroyed. The global pointer is reset because it may still hold the address of such a slot.
    void TearDown() override
    {
        s_UnlinkOnMessage = nullptr;
        for (BackLinkProbe* p : m_Probes)
            DestroyObjectInstance(p);
    }
    BackLinkProbe* m_Probes[4] = {};
};

TEST_F(BackLinkedListTest, ARelinkedSlotLeavesItsOldListWhoseLastEntryTakesThePlace)
{
    BackLinkedList clip(m_Probes[0]), other(m_Probes[1]);
    BackLinkedSlot a(m_Probes[2]), b(m_Probes[3]);
    BackLinkedList::LinkSlot(clip, a);
    BackLinkedList::LinkSlot(clip, b);
    EXPECT_EQ(a.GetIndex(), 0);
    EXPECT_EQ(b.GetIndex(), 1);
    // No unlink is needed first: LinkSlot takes the slot out of its old list, which shrinks from
    // a, b to b alone.
    BackLinkedList::LinkSlot(other, a);
    EXPECT_EQ(clip.GetCount(), 1u);
    EXPECT_EQ(b.GetIndex(), 0); // moved into the freed place
    EXPECT_EQ(a.GetList(), &other);
    ExpectConsistent(clip);
    ExpectConsistent(other);
    // Removing the last entry moves nothing.
    BackLinkedSlot::Unlink(b);
    EXPECT_EQ(clip.GetCount(), 0u);
    EXPECT_EQ(b.GetIndex(), -1);
    BackLinkedSlot::Unlink(b); // unlinked: nothing
}

TEST_F(BackLinkedListTest, ListsGrowFromOneByDoublingAndCopyOutStorageTheyDoNotOwn)
{
    BackLinkedList list(m_Probes[0]);
    std::vector<BackLinkedSlot*> slots;
    std::vector<size_t> capacities;
    for (int i = 0; i < 5; ++i)
    {
        // Allocated one by one because the list keeps the slots' addresses; the vector may move
        // its pointers when it grows, but not the slots.
        slots.push_back(new BackLinkedSlot(m_Probes[1]));
        BackLinkedList::LinkSlot(list, *slots.back());
        capacities.push_back(list.GetCapacity());
    }
    // Counts 1 to 5 in turn: the third link exceeds 2 and doubles to 4, the fourth fits, the fifth
    // doubles to 8.
    EXPECT_EQ(capacities, (std::vector<size_t>{1, 2, 4, 4, 8}));
    // Deleting a slot unlinks it, which is what empties the list.
    for (BackLinkedSlot* slot : slots)
        delete slot;
    EXPECT_EQ(list.GetCount(), 0u);

    // Clearing a list over storage it does not own frees nothing.
    BackLinkedEntry external[2];
    BackLinkedList borrowed(m_Probes[0]);
    borrowed.AssignExternalStorage(external, 0, 2);
    BackLinkedList::Clear(borrowed);
    EXPECT_EQ(borrowed.GetCount(), 0u);
    EXPECT_EQ(borrowed.GetCapacity(), 0u);
    BackLinkedSlot slot(m_Probes[1]);
    borrowed.AssignExternalStorage(external, 0, 2);
    // The external array has two free places, yet linking moves the list to storage of its own.
    BackLinkedList::LinkSlot(borrowed, slot);
    EXPECT_TRUE(borrowed.OwnsStorage());
}

TEST_F(BackLinkedListTest, ClearingAListLinkedTwiceToAPeerLeavesThePeerEmptyAndConsistent)
{
    BackLinkedList controller(m_Probes[0]), clip(m_Probes[1]), mask(m_Probes[2]);
    BackLinkedList::LinkList(controller, clip);
    BackLinkedList::LinkList(mask, clip);
    BackLinkedList::LinkList(controller, clip);
    BackLinkedList::LinkList(controller, mask);
    ExpectConsistent(controller);
    ExpectConsistent(clip);
    // Before this, controller holds clip, clip, mask; clip holds controller, mask, controller;
    // mask holds clip, controller. Removing an entry of clip can move its last one into the gap,
    // so the stored peer indices must be kept right while the clearing is still under way. What
    // remains is the one link between mask and clip.
    BackLinkedList::Clear(controller);
    EXPECT_EQ(controller.GetCount(), 0u);
    EXPECT_EQ(clip.GetCount(), 1u);
    EXPECT_EQ(mask.GetCount(), 1u);
    ExpectConsistent(clip);
    ExpectConsistent(mask);
    EXPECT_EQ(clip.GetEntry(0).peer, &mask);
}

TEST_F(BackLinkedListTest, MessagesReachEveryPeerOwnerEvenWhenAHandlerUnlinksItself)
{
    BackLinkedList clip(m_Probes[0]), controller(m_Probes[1]);
    BackLinkedSlot a(m_Probes[2]), b(m_Probes[3]);
    BackLinkedList::LinkSlot(clip, a);
    BackLinkedList::LinkList(controller, clip);
    BackLinkedList::LinkSlot(clip, b);
    s_UnlinkOnMessage = &b; // the last entry, visited first
    // The entries are a, controller, b. As b is the last, its removal in the handler moves
    // nothing, and the two entries before it are still visited.
    BackLinkedList::NotifyLinked(clip, kOnDidModifyMotion);
    EXPECT_EQ(m_Probes[3]->received, 1);
    EXPECT_EQ(m_Probes[1]->received, 1);
    EXPECT_EQ(m_Probes[2]->received, 1);
    EXPECT_EQ(clip.GetCount(), 2u);
    ExpectConsistent(clip);
}

TEST(ConstantElementTableTest, EveryOwnedBlockIsHandedBackOnce)
{
    class CountingAllocator final : public ConstantAllocator
    {
    public:
        CountingAllocator() : ConstantAllocator(kMemTempAlloc) {}
        void Deallocate(void* pointer) override
        {
            // Null calls are not counted, so the total below covers real blocks only.
            if (pointer != nullptr)
                ++released;
            ConstantAllocator::Deallocate(pointer);
        }
        int released = 0;
    } allocator;
    // Raw memory with no constructor run: each field that the destruction reads has to be set by
    // hand below.
    auto* table = static_cast<ConstantElementTable*>(allocator.Allocate(sizeof(ConstantElementTable), 8));
    table->elementCount = 2;
    table->elements = static_cast<ConstantElement*>(allocator.Allocate(2 * sizeof(ConstantElement), 8));
    // Two elements of seven blocks, with the last block of the second left null: 13 allocations,
    // and a gap the destruction must cope with.
    for (uint32_t i = 0; i < 2; ++i)
        for (void*& block : table->elements[i].blocks)
            block = i == 1 && &block == &table->elements[i].blocks[6] ? nullptr : allocator.Allocate(16, 8);
    table->subRecord = static_cast<ConstantSubRecord*>(allocator.Allocate(sizeof(ConstantSubRecord), 8));
    table->subRecord->count = 4;
    table->subRecord->data.Set(static_cast<uint8_t*>(allocator.Allocate(4, 4)));
    DestroyConstantElementTable(table, allocator);
    EXPECT_EQ(allocator.released, 13 + 1 + 2 + 1); // blocks, elements, sub-record's array and itself, record
    // A null table must simply be accepted.
    DestroyConstantElementTable(nullptr, allocator);
}

TEST(AudioSupportTest, NoAudioModuleMeansNoAudio)
{
    // Which branch runs depends on the modules in the test program. A module that reports no
    // output driver counts as no audio.
    if (GetAudioInterface() == nullptr)
        EXPECT_FALSE(IsAudioSupported());
    else
        EXPECT_EQ(IsAudioSupported(), GetAudioInterface()->GetOutputDriverCount() != 0);
}
} // namespace
