/*
 * Each predicate compares the format number with two neighbouring values and keeps no state; any
 * other number gives false.
 */
#include "Runtime/Foundation/Geometry/TextureFormatFamilies.h"

bool TextureFormatIsBC6HOrBC7(int32_t format)
{
    return format == 24 || format == 25;
}

bool TextureFormatIsBC4OrBC5(int32_t format)
{
    return format == 26 || format == 27;
}

bool TextureFormatIsCrunched(int32_t format)
{
    return format == 28 || format == 29;
}

bool TextureFormatIsATC(int32_t format)
{
    return format == 35 || format == 36;
}
