/*
 * Checks that a null scripting string becomes an invalid property name with index -1.
 */
#include <gtest/gtest.h>

#include "Runtime/Rendering/Shaders/ScriptingPropertyName.h"

namespace
{
TEST(ScriptingPropertyNameTest, NullStringIsTheUnsetName)
{
    EXPECT_EQ(ScriptingStringToPropertyName(nullptr).index, -1);
    EXPECT_FALSE(ScriptingStringToPropertyName(nullptr).IsValid());
}
} // namespace
