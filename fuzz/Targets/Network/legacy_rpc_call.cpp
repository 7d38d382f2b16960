// An arriving remote procedure call: the peer layer's call message, then the
// view header, the relay fields and the parameters (an int, a string, a
// vector and a view id read by a stand-in for the scripts). Input: a
// settings byte (bit 0 the manager is a server by its peer type, bits 1-2
// the log level), then the call message.

#include <string>

#include "Runtime/Net/Legacy/DeltaBitPacker.h"
#include "Runtime/Net/Legacy/NetworkManager.h"
#include "Runtime/Net/Legacy/NetworkView.h"
#include "Runtime/Objects/GlobalManagers.h"

namespace
{
// Reads the parameters of a call as the scripts would.
struct ReadingScripts final : RPCScriptDispatch
{
    bool FindAndMarshal(GameObject&, const char*, void*, BitStream&) override { return false; }
    bool InvokeRPCOnScripts(GameObject&, const char*, BitStream& stream, const NetworkMessageInfo&) override
    {
        DeltaBitPacker packer(stream, true);
        int32_t number = 0;
        std::string text;
        Vector3f vector;
        NetworkViewID id;
        packer.Serialize(number);
        packer.Serialize(text);
        packer.Serialize(vector, 0);
        packer.Serialize(id);
        return packer.IsOk();
    }
    void CallOnNetworkInstantiate(Transform&, const NetworkMessageInfo&) override {}
    bool IsScript(const Component&) const override { return false; }
    void SerializeScript(Component&, DeltaBitPacker&, const NetworkMessageInfo&) override {}
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    static ReadingScripts scripts;
    NetworkManager* manager =
        static_cast<NetworkManager*>(ProduceObjectOfClass<NetworkManager>(kMemBaseObject, kCreateObjectDefault));
    Object* previous = GlobalManagerSlots::GetManager(kNetworkManagerSlot);
    GlobalManagerSlots::SetManager(kNetworkManagerSlot, manager);
    manager->SetScriptDispatch(&scripts);
    manager->SetDebugLevel((data[0] >> 1) & 3);
    manager->RegisterRPCName("Count");
    Packet packet;
    packet.systemAddress.SetBinaryAddress("127.0.0.1");
    packet.systemAddress.port = 4000;
    packet.data = const_cast<uint8_t*>(data + 1);
    packet.length = static_cast<uint32_t>(size - 1);
    packet.bitSize = packet.length * 8;
    manager->GetPeer().HandleRPC(packet);
    GlobalManagerSlots::SetManager(kNetworkManagerSlot, previous);
    DestroyObjectInstance(manager);
    return 0;
}
