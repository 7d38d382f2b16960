/*
 * Checks the packed and text forms of view ids, the hand-out of ids in batches, and the
 * bookkeeping a manager keeps for its views. The id and allocator tests work on plain values and
 * bit streams. The last test first puts its own manager into the global manager slot, then makes
 * views, gives them clashing ids and destroys them, watching the manager's two view lists. It all
 * runs in one process with no second peer, so each expected id and owner follows from the
 * arithmetic of the batches.
 */
#include <gtest/gtest.h>

#include "Runtime/Net/Legacy/NetworkView.h"
#include "Runtime/Net/Legacy/NetworkViewIDAllocator.h"
#include "Runtime/Net/Legacy/Tests/LegacyNetTestSupport.h"
#include "Runtime/Objects/Lifetime/BatchDelete.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Shell/Objects/GameObjectFactory.h"

using namespace LegacyNetTest;

namespace
{
// Cuts the copy to the bytes in use, so an id that writes nothing gives an empty vector. The bit
// count is reported apart because the byte count rounds up and would hide a form that is a few
// bits too long.
std::vector<uint8_t> Packed(const NetworkViewID& id, size_t* bits = nullptr)
{
    BitStream stream;
    id.Write(stream);
    if (bits != nullptr)
        *bits = stream.GetNumberOfBitsUsed();
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

TEST(NetworkViewIDTest, PackedFormsByKindAndSize)
{
    struct Case
    {
        NetworkViewID id;
        size_t bits;
        const char* hex;
    };
    // The short form is two flag bits (long, allocated) and 14 bits of payload. Scene(5, 3) gives
    // 0 0, prefix 0011, then 00000101 and 00, which is 0c14. 16383 is the largest allocated number
    // that fits in 14 bits; 16384 takes the long form, 1 0 1 and 29 bits. 1 << 29 fits neither, so
    // nothing is written.
    const Case cases[] = {
        {NetworkViewID::Scene(5, 3), 16, "0c14"},
        // Prefix 16 needs the long form: 1 0 0, prefix in 15 bits, id in 14.
        {NetworkViewID::Scene(5, 16), 32, "82000140"},
        // The 10-bit id: low byte first, then its two high bits.
        {NetworkViewID::Scene(0x301, 0), 16, "0007"},
        {NetworkViewID::Allocated(16383), 16, "7fff"},
        {NetworkViewID::Allocated(16384), 32, "a0080000"},
        {NetworkViewID::Allocated(1u << 29), 0, ""},
    };
    for (const Case& c : cases)
    {
        size_t bits = 0;
        EXPECT_EQ(Hex(Packed(c.id, &bits)), c.hex) << c.id.ToString();
        EXPECT_EQ(bits, c.bits) << c.id.ToString();
        // An id without a packed form has no bytes to read back.
        if (c.bits == 0)
            continue;
        const std::vector<uint8_t> bytes = Packed(c.id);
        BitStream in(bytes.data(), bytes.size());
        NetworkViewID back;
        ASSERT_TRUE(back.Read(in));
        EXPECT_EQ(back, c.id);
    }
}

TEST(NetworkViewIDTest, ShortStreamsReadTheUnassignedIdAndTextForms)
{
    BitStream stream;
    NetworkViewID::Allocated(7).Write(stream);
    // One bit short of the 16 that id 7 needs. The target starts as a real scene id, so the check
    // shows that a failed read also clears the old value.
    BitStream fifteen;
    fifteen.WriteBits(stream.GetData(), 15, false);
    NetworkViewID read = NetworkViewID::Scene(9);
    EXPECT_FALSE(read.Read(fifteen));
    EXPECT_TRUE(read.IsUnassigned());

    EXPECT_EQ(NetworkViewID::Scene(5, 3).ToString(), "SceneID: 5 Level Prefix: 3");
    EXPECT_EQ(NetworkViewID::Allocated(16384).ToString(), "AllocatedID: 16384");
}

TEST(NetworkViewIDAllocatorTest, BatchesOwnersAndRequests)
{
    NetworkViewIDAllocator server;
    // With 50 ids to a batch, batch n holds the numbers from 50n to 50n + 49. Batch 0 still begins
    // at 1: the number 0 is not handed out.
    server.Initialize(50, 100, 0, -1);
    server.AddOwnBatch(server.AllocateBatch(0));
    EXPECT_EQ(server.TakeID(), NetworkViewID::Allocated(1));
    EXPECT_EQ(server.AllocateBatch(4), 1);
    // 60 / 50 is batch 1, given to player 4 above; 100 / 50 is batch 2, which nobody has yet,
    // hence -1.
    EXPECT_EQ(server.FindOwner(NetworkViewID::Allocated(60)), 4);
    EXPECT_EQ(server.FindOwner(NetworkViewID::Allocated(100)), -1);
    EXPECT_EQ(server.FindOwner(NetworkViewID::Scene(3)), 0);

    // A client holding 30 ids with minimum 100 asks for two batches.
    NetworkViewIDAllocator client;
    client.Initialize(50, 100, 0, 2);
    client.AddReceivedBatch(3);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(client.TakeID(), NetworkViewID::Allocated(uint32_t(150 + i)));
    // 50 received less 20 taken leaves 30. One more batch would make 80, still under 100; two make
    // 130. Batches already asked for count as held, so the next question answers 0.
    EXPECT_EQ(client.BatchesNeeded(), 2);
    client.AddRequested(2);
    EXPECT_EQ(client.BatchesNeeded(), 0);
    // Another client's batch is reported as the server's.
    EXPECT_EQ(client.FindOwner(NetworkViewID::Allocated(160)), 2);
    EXPECT_EQ(client.FindOwner(NetworkViewID::Allocated(260)), 0);
    for (int i = 0; i < 30; ++i)
        client.TakeID();
    EXPECT_TRUE(client.TakeID().IsUnassigned());
}

// A manager in slot 13 for the views, the slot's previous manager put back.
struct SlotNode : Node
{
    Object* previous;
    // The initialiser reads the slot before the body overwrites it, and the base has already made
    // the manager by then. On the way out the destructor body restores the slot before the base
    // goes away, so the slot never names a dead manager.
    SlotNode() : previous(GlobalManagerSlots::GetManager(kNetworkManagerSlot))
    {
        GlobalManagerSlots::SetManager(kNetworkManagerSlot, manager);
    }
    ~SlotNode() { GlobalManagerSlots::SetManager(kNetworkManagerSlot, previous); }
};

NetworkView* MakeView(const char* name)
{
    GameObject* gameObject = CreateGameObject(name, "NetworkView", nullptr);
    return gameObject->FindComponent<NetworkView>();
}

TEST(NetworkViewTest, ServerAllocationsListsRepairAndGroups)
{
    SlotNode server;
    ASSERT_EQ(server->InitializeServer(4, 0, false), 0);
    for (uint32_t expected : {1u, 2u, 3u})
        EXPECT_EQ(server->AllocateViewID(), NetworkViewID::Allocated(expected));

    NetworkView* first = MakeView("First");
    NetworkView* second = MakeView("Second");
    EXPECT_EQ(server->GetSynchronisingViews().size(), 2u);
    EXPECT_EQ(server->GetAllViews().size(), 2u);
    first->SetViewID(NetworkViewID::Scene(5));
    // Setting an id does not check for duplicates, so both views now hold scene id 5.
    second->SetViewID(NetworkViewID::Scene(5));
    EXPECT_EQ(first->GetOwnerAddress(), server->GetPeer().GetInternalID());
    {
        LogCapture log;
        // Id 5 is also held by the first view, so the next free one, 6, is proposed and the change
        // logged. Id 9 is free and comes back as it was.
        EXPECT_EQ(server->ValidateSceneViewID(second, second->GetViewID()), NetworkViewID::Scene(6));
        EXPECT_TRUE(Logged(log, "Fixing invalid scene view ID SceneID: 5 Level Prefix: 0"));
        EXPECT_EQ(server->ValidateSceneViewID(first, NetworkViewID::Scene(9)), NetworkViewID::Scene(9));
    }
    // Validation returns an id without assigning it: both views still hold 5, and the lookup
    // yields the second.
    EXPECT_EQ(server->FindNetworkView(NetworkViewID::Scene(5)), second);
    {
        LogCapture log;
        EXPECT_EQ(server->FindNetworkView(NetworkViewID::Allocated(77)), nullptr);
        EXPECT_TRUE(Logged(log, "View ID AllocatedID: 77 not found during lookup. Strange behaviour may occur"));
    }
    {
        LogCapture log;
        first->SetGroup(3);
        // A refused group leaves the earlier one in place.
        first->SetGroup(32);
        EXPECT_TRUE(Logged(log, "Groups must be between 0 and 31."));
        EXPECT_EQ(first->GetGroup(), 3u);
    }
    // A disabled view leaves its list; a destroyed one leaves all views.
    second->SetEnabled(false);
    EXPECT_EQ(server->GetSynchronisingViews().size(), 1u);
    DestroyGameObjectHierarchy(*second->GetGameObject());
    // This view is still enabled, so its destruction alone has to take it out of both lists.
    DestroyGameObjectHierarchy(*first->GetGameObject());
    EXPECT_TRUE(server->GetAllViews().empty());
    EXPECT_TRUE(server->GetSynchronisingViews().empty());
}
} // namespace
