/*
 * Converts addresses and peer identities to text and back, leaving the target unchanged when the
 * text does not parse.
 */
#include "Runtime/Net/Legacy/RakNet/RakNetTypes.h"

#include <arpa/inet.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

const SystemAddress UNASSIGNED_SYSTEM_ADDRESS;
const RakNetGUID UNASSIGNED_RAKNET_GUID;

bool SystemAddress::SetBinaryAddress(const char* text)
{
    in_addr parsed = {};
    if (text == nullptr || inet_pton(AF_INET, text, &parsed) != 1)
        return false;
    // inet_pton already gives network byte order, so the value is stored unswapped; the port is
    // left as it was.
    binaryAddress = parsed.s_addr;
    return true;
}

std::string SystemAddress::ToString(bool writePort) const
{
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&binaryAddress);
    char text[32];
    if (writePort)
        snprintf(text, sizeof(text), "%u.%u.%u.%u:%u", b[0], b[1], b[2], b[3], port);
    else
        snprintf(text, sizeof(text), "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    return text;
}

std::string RakNetGUID::ToString() const
{
    char text[32];
    snprintf(text, sizeof(text), "%" PRIu64, g);
    return text;
}

bool RakNetGUID::FromString(const char* text)
{
    if (text == nullptr || *text == 0)
        return false;
    char* end = nullptr;
    const unsigned long long value = strtoull(text, &end, 10);
    // Parsing has to reach the end of the text: "12a" stops at the "a" and is refused, leaving g
    // unchanged.
    if (*end != 0)
        return false;
    g = value;
    return true;
}
