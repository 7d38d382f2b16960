// A state message as the network manager receives it (timestamp, message
// id, view id, state), for a listed server sender and a client manager
// holding scene view 1 observed by a script stand-in that reads a vector, a
// string, an int and a bool. Input: a settings byte (bit 0 the view's
// reliable delta mode, bit 1 an initial state arrived before), then the
// message.

#include <string>

#include "Runtime/Net/Legacy/DeltaBitPacker.h"
#include "Runtime/Net/Legacy/NetworkManager.h"
#include "Runtime/Net/Legacy/NetworkView.h"
#include "Runtime/Objects/GlobalManagers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    NetworkManager* manager =
        static_cast<NetworkManager*>(ProduceObjectOfClass<NetworkManager>(kMemBaseObject, kCreateObjectDefault));
    Object* previous = GlobalManagerSlots::GetManager(kNetworkManagerSlot);
    GlobalManagerSlots::SetManager(kNetworkManagerSlot, manager);
    NetworkView* view =
        static_cast<NetworkView*>(ProduceObjectOfClass<NetworkView>(kMemBaseObject, kCreateObjectDefault));
    view->SetViewID(NetworkViewID::Scene(1));
    view->SetStateSynchronization((data[0] & 1) != 0 ? 1 : 2);
    view->SetInitialStateReceived((data[0] & 2) != 0);
    manager->JoinViewList(view, true);
    // No listed sender: the message stops at the group test; the view's own
    // unpacking takes the rest of the bytes directly as well.
    BitStream message(data + 1, size - 1);
    SystemAddress sender;
    sender.SetBinaryAddress("127.0.0.1");
    manager->ReceiveStateMessage(message, sender);
    BitStream state(data + 1, size - 1);
    NetworkMessageInfo info;
    view->UnpackState(state, info, (data[0] & 4) != 0 ? kNetMsgStateInitial : kNetMsgStateUpdate);
    manager->LeaveViewList(view);
    DestroyObjectInstance(view);
    GlobalManagerSlots::SetManager(kNetworkManagerSlot, previous);
    DestroyObjectInstance(manager);
    return 0;
}
