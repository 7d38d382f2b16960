// A network instantiation's payload as it arrives: group, prefab GUID,
// component index, pose, the view id count and the ids. The prefab table
// holds the payload's own GUID when bit 0 of the settings byte is set (an
// entry whose prefab is gone). Input: the settings byte, then the payload.

#include "Runtime/Net/Legacy/NetworkManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    NetworkManager* manager =
        static_cast<NetworkManager*>(ProduceObjectOfClass<NetworkManager>(kMemBaseObject, kCreateObjectDefault));
    if ((data[0] & 1) != 0 && size >= 21)
    {
        GUID guid;
        BitStream words(data + 5, 16);
        for (uint32_t& word : guid.data)
            words.Read(word);
        manager->AddPrefab(guid, nullptr);
    }
    BitStream payload(data + 1, size - 1);
    SystemAddress sender;
    sender.SetBinaryAddress("127.0.0.1");
    manager->InstantiateFromPayload(payload, sender, 1000);
    DestroyObjectInstance(manager);
    return 0;
}
