/*
 * Finds a user id by comparing bytes with the quoted member name, without parsing JSON.
 */
#include <cstring>

#include "Runtime/OnlineServices/Analytics/CloudUserId.h"

String ExtractLegacyUserId(const char* data, size_t size)
{
    static constexpr char kMember[] = "\"userid\":\"";
    constexpr size_t kMemberLength = sizeof(kMember) - 1;
    if (data == nullptr || size < kMemberLength)
        return String();
    // The ten-character pattern must fit whole: with size 12 the last offset tried is 2, so memcmp
    // stays inside the data.
    for (size_t i = 0; i + kMemberLength <= size; ++i)
    {
        if (std::memcmp(data + i, kMember, kMemberLength) != 0)
            continue;
        const char* begin = data + i + kMemberLength;
        const char* end = begin;
        while (end < data + size && *end != '"')
            ++end;
        return String(begin, static_cast<size_t>(end - begin), kMemString);
    }
    return String();
}
