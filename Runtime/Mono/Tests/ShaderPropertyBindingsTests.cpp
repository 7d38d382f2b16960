/*
 * Calls parameterless methods of the managed ShaderProbe class and compares the integer each
 * returns with the expected one. The array test also checks the engine's log, and TearDown has the
 * script collect its property blocks after each test.
 */
#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Objects/ModuleRegistration.h"

namespace
{
class ShaderPropertyBindingsTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_NE(GetMonoTestRuntime().manager, nullptr); }
    void TearDown() override { Call("CollectBlocks"); }

    // Usable only for methods without parameters that return an int; an exception is reported
    // under the method's name.
    static int Call(const char* method)
    {
        ManagedCall call(FindScriptingMethodByName(GetScriptingType("Game.dll", "GameCode", "ShaderProbe"), method, 0));
        ScriptingExceptionPtr exception = nullptr;
        const int result = call.InvokeInt(&exception);
        EXPECT_EQ(exception, nullptr) << method;
        return result;
    }
};
} // namespace

TEST_F(ShaderPropertyBindingsTest, PropertyIdsAreStableAndNullIsMinusOne)
{
    EXPECT_EQ(Call("IdsAreStable"), -1);
}

TEST_F(ShaderPropertyBindingsTest, ArraySettersCapAtTheFirstSize)
{
    // Must exist before the first call so that it sees the warnings.
    LogCapture log;
    EXPECT_EQ(Call("CappedFloatArrayLength"), 1023);
    // A request for 2000 elements is cut to 1023, with exactly one warning.
    EXPECT_EQ(log.Count("Property (_Probe2000) exceeds maximum allowed array size (2000). Cap to (1023)."), 1u);
    // 10 then 20 elements: the first 10 of the second array are copied.
    EXPECT_EQ(Call("LaterLargerArrayKeepsItsSize"), 1051);
    EXPECT_EQ(log.Count("Property (_ProbeTen) exceeds previous array size (20 vs 10). Cap to previous size."), 1u);
}

TEST_F(ShaderPropertyBindingsTest, PropertyBlocksHoldValuesArraysAndLists)
{
    EXPECT_EQ(Call("BlockValuesRoundTrip"), 0);
}

TEST_F(ShaderPropertyBindingsTest, GlobalArraysTexturesAndFloats)
{
    EXPECT_EQ(Call("GlobalArraysAndTextures"), 0);
}

TEST_F(ShaderPropertyBindingsTest, VariantCollectionsRefuseBadVariantsAndWarmOnce)
{
    EXPECT_EQ(Call("VariantCollections"), 0);
}
