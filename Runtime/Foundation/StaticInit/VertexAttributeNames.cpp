/*
 * Pairs shader input names with vertex channels in a fixed table and hands out attribute locations
 * to the names that occur in a shader's source. BindVertexAttributes walks the table, calls back
 * for each hit and gathers the channels in a mask that reaches the caller only on success. The
 * table is filled during static initialisation, so it must not be relied on from another file's
 * static initialiser.
 */
#include "Runtime/Foundation/StaticInit/VertexAttributeNames.h"

#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"

namespace
{
// Built by its static initialiser; the strings are released at exit in
// reverse order, as any static array's elements are.
const VertexAttributeName s_Names[kVertexAttributeNameCount] = {
    {String("_glesVertex", kMemString), 0},          {String("in_POSITION0", kMemString), 0},
    {String("_glesInternalTessPos", kMemString), 0}, {String("in_INTERNALTESSPOS0", kMemString), 0},
    {String("_glesNormal", kMemString), 1},          {String("in_NORMAL0", kMemString), 1},
    {String("_glesColor", kMemString), 2},           {String("in_COLOR0", kMemString), 2},
    {String("_glesMultiTexCoord0", kMemString), 3},  {String("in_TEXCOORD0", kMemString), 3},
    {String("_glesMultiTexCoord1", kMemString), 4},  {String("in_TEXCOORD1", kMemString), 4},
    {String("_glesMultiTexCoord2", kMemString), 5},  {String("in_TEXCOORD2", kMemString), 5},
    {String("_glesMultiTexCoord3", kMemString), 6},  {String("in_TEXCOORD3", kMemString), 6},
    {String("_glesTANGENT", kMemString), 7},         {String("in_TANGENT0", kMemString), 7},
};
} // namespace

const VertexAttributeName* GetVertexAttributeNames()
{
    return s_Names;
}

bool BindVertexAttributes(const char* sourceText, int maxAttributes, BindVertexAttributeFunction bind, void* userData,
                          uint32_t* channelMask)
{
    uint32_t mask = 0;
    int location = 0;
    for (const VertexAttributeName& entry : s_Names)
    {
        if (sourceText == nullptr || strstr(sourceText, entry.name.CStr()) == nullptr)
            continue;
        // Tested only once a further name is found, so exactly maxAttributes hits still succeed.
        // On failure the earlier hits have already been bound and channelMask stays unwritten.
        if (location >= maxAttributes)
        {
            ErrorString(
                FormatString("Shader uses too many vertex attributes for this platform (max is %i)", maxAttributes));
            return false;
        }
        if (bind != nullptr)
            bind(userData, static_cast<uint32_t>(location), entry.name.CStr());
        // Location and channel are separate numbers: if only _glesNormal and _glesColor occur,
        // they get locations 0 and 1, while the mask becomes 1<<1 | 1<<2 = 6.
        mask |= 1u << entry.channel;
        ++location;
    }
    *channelMask = mask;
    return true;
}
