/*
 * Turns view ids into log text, and into a compact bit form and back. Write picks the shortest
 * form whose fields hold the id, and Read recovers that choice from the leading flag bits, so the
 * two must change together. The flags are long form, then wide (present only in the long form),
 * then allocated.
 */
#include "Runtime/Net/Legacy/NetworkViewID.h"

#include <cstdio>

#include "Runtime/Net/Legacy/RakNet/BitStream.h"

std::string NetworkViewID::ToString() const
{
    char text[128];
    if (IsSceneID())
        snprintf(text, sizeof(text), "SceneID: %u Level Prefix: %u", id, levelPrefix);
    else
        snprintf(text, sizeof(text), "AllocatedID: %u", id);
    return text;
}

namespace
{
// An n-bit field from the little-endian value: whole bytes lowest first,
// then the low bits of the next one.
void WriteField(BitStream& stream, uint32_t value, size_t bits)
{
    const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    stream.WriteBits(bytes, bits);
}

bool ReadField(BitStream& stream, uint32_t& value, size_t bits)
{
    // Zeroed because a short field fills only part of the array: a 10-bit read leaves bytes 2 and
    // 3 untouched.
    uint8_t bytes[4] = {0, 0, 0, 0};
    if (!stream.ReadBits(bytes, bits))
        return false;
    value = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    return true;
}
} // namespace

void NetworkViewID::Write(BitStream& stream) const
{
    if (IsSceneID())
    {
        // Scene id 1000 with prefix 3 takes 2 + 4 + 10 = 16 bits; prefix 16 no longer fits in 4
        // bits and moves it to 3 + 15 + 14 = 32.
        if (id < 1024 && levelPrefix < 16)
        {
            stream.Write0();
            stream.Write0();
            WriteField(stream, levelPrefix, 4);
            WriteField(stream, id, 10);
        }
        else if (id < 16384 && levelPrefix < 32768)
        {
            stream.Write1();
            stream.Write0();
            stream.Write0();
            WriteField(stream, levelPrefix, 15);
            WriteField(stream, id, 14);
        }
        return;
    }
    if (id < 16384)
    {
        stream.Write0();
        stream.Write1();
        WriteField(stream, id, 14);
    }
    else if (id < (1u << 29))
    {
        // Id 20000 does not fit in 14 bits, so it takes 3 + 29 = 32 bits.
        stream.Write1();
        stream.Write0();
        stream.Write1();
        WriteField(stream, id, 29);
    }
}

bool NetworkViewID::Read(BitStream& stream)
{
    *this = GetUnassigned();
    // 16 bits is the shortest form Write produces.
    if (stream.GetNumberOfUnreadBits() < 16)
        return false;
    bool longForm = false, wide = false, allocated = false;
    stream.Read(longForm);
    if (longForm)
    {
        stream.Read(wide);
        if (wide)
        {
            // A 64-bit form carries nothing this peer understands.
            if (!stream.Read(allocated))
                return false;
            type = allocated ? 0 : 1;
            return true;
        }
    }
    // Parsed into a local, so a failed field read leaves this id unassigned and not half filled.
    NetworkViewID read;
    if (!stream.Read(allocated))
        return false;
    read.type = allocated ? 0 : 1;
    bool ok = true;
    if (!allocated)
        ok = ReadField(stream, read.levelPrefix, longForm ? 15 : 4) && ReadField(stream, read.id, longForm ? 14 : 10);
    else
        ok = ReadField(stream, read.id, longForm ? 29 : 14);
    if (!ok)
        return false;
    *this = read;
    return true;
}
