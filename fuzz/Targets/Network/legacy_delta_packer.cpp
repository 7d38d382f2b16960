// The delta bit packer reading in both modes. Input: a settings byte (bit 0
// delta mode), a byte n then n bytes of previous state, a byte k then k value
// kinds, then the stream's bytes.

#include <string>

#include "Runtime/Net/Legacy/DeltaBitPacker.h"
#include "Runtime/Net/Legacy/RakNet/BitStream.h"

// Splits the input into previous state, a list of value kinds and a bit stream, then makes one
// packer read a value per kind. The kinds share the stream and the packer, so what one read
// consumes decides where the next begins. The values read are discarded; only the reading matters.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const bool delta = (data[0] & 1) != 0;
    size_t at = 1;
    const size_t previousSize = data[at++];
    // The extra 1 keeps room for the kind count that follows the state. With size 10, a state of 7
    // bytes passes and the count is data[9]; a state of 8 is refused.
    if (at + previousSize + 1 > size)
        return 0;
    const uint8_t* previous = data + at;
    at += previousSize;
    const size_t kindCount = data[at++];
    if (at + kindCount > size)
        return 0;
    const uint8_t* kinds = data + at;
    at += kindCount;
    BitStream stream(data + at, size - at);
    std::vector<uint8_t> recorded;
    DeltaBitPacker packer(stream, true, previous, previousSize, delta ? &recorded : nullptr);
    for (size_t i = 0; i < kindCount; ++i)
    {
        bool flag = false;
        char letter = 0;
        int16_t small = 0;
        int32_t number = 0;
        float real = 0;
        Vector3f vector;
        Quaternionf rotation;
        NetworkViewID id;
        std::string text;
        uint8_t bytes[16];
        switch (kinds[i] % 10)
        {
        case 0:
            packer.Serialize(flag);
            break;
        case 1:
            packer.Serialize(letter);
            break;
        case 2:
            packer.Serialize(small);
            break;
        case 3:
            packer.Serialize(number);
            break;
        case 4:
            packer.Serialize(real, 0.01f);
            break;
        case 5:
            packer.Serialize(vector, 0.01f);
            break;
        case 6:
            packer.Serialize(rotation, 0.01f);
            break;
        case 7:
            packer.Serialize(id);
            break;
        case 8:
            packer.Serialize(text);
            break;
        default:
            // Raw bytes are read only outside delta mode. The length stays below the 16-byte
            // buffer: kind 79 lands here and asks for 15 bytes.
            if (!delta)
                packer.SerializeBytes(bytes, kinds[i] % 16);
            break;
        }
    }
    return packer.IsOk() ? 0 : 0;
}
