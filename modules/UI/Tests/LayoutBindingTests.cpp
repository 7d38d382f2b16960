// The flexbox layout bindings run as script cases through the UI module's
// registered table.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "modules/TextRendering/Tests/ScriptCaseRunner.h"

namespace
{
// Runs named script cases for flexbox layout and compares the text each returns with the expected
// result; RunTextCase fixes the script class they come from.
std::string RunTextCase(const char* name)
{
    return RunScriptCase("TextBindingCases", name);
}

TEST(LayoutBindings, NodesCountAndFreedHandlesAreIgnored)
{
    // Without the script runtime the test ends here instead of trying to run the case.
    ASSERT_NE(GetMonoTestRuntime().manager, nullptr);
    EXPECT_EQ(RunTextCase("FlexInstances"), "");
}

TEST(LayoutBindings, RowsGrowAndColumnMarginsPlaceChildren)
{
    ASSERT_NE(GetMonoTestRuntime().manager, nullptr);
    EXPECT_EQ(RunTextCase("FlexLayouts"), "");
}
} // namespace
