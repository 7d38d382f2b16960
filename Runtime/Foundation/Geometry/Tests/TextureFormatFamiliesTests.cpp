/*
 * Sweeps the format numbers -2 to 64 through each of the four family predicates and expects true
 * only for the family's first number and the next one.
 */
#include <gtest/gtest.h>

#include "Runtime/Foundation/Geometry/TextureFormatFamilies.h"

TEST(TextureFormatFamiliesTest, EachFamilyHoldsExactlyItsTwoNumbers)
{
    struct Family
    {
        bool (*test)(int32_t);
        int32_t first;
    };
    const Family families[] = {{&TextureFormatIsBC6HOrBC7, 24},
                               {&TextureFormatIsBC4OrBC5, 26},
                               {&TextureFormatIsCrunched, 28},
                               {&TextureFormatIsATC, 35}};
    for (const Family& family : families)
    {
        for (int32_t format = -2; format <= 64; ++format)
            EXPECT_EQ(format == family.first || format == family.first + 1, family.test(format))
                << family.first << " " << format;
        // INT32_MIN lies far outside the sweep, so it is checked on its own.
        EXPECT_FALSE(family.test(INT32_MIN));
    }
}
