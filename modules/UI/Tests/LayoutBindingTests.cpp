// The flexbox layout bindings run as script cases through the UI module's
// registered table.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"

namespace
{
std::string RunTextCase(const char* name)
{
    ManagedCall call(FindScriptingMethodByName(GetScriptingType("Game.dll", "GameCode", "TextBindingCases"), name, 0));
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = call.Invoke(&exception);
    EXPECT_EQ(exception, nullptr) << name;
    return result != nullptr ? ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(result)).CStr() : "null";
}

TEST(LayoutBindings, NodesCountAndFreedHandlesAreIgnored)
{
    ASSERT_NE(GetMonoTestRuntime().manager, nullptr);
    EXPECT_EQ(RunTextCase("FlexInstances"), "");
}

TEST(LayoutBindings, RowsGrowAndColumnMarginsPlaceChildren)
{
    ASSERT_NE(GetMonoTestRuntime().manager, nullptr);
    EXPECT_EQ(RunTextCase("FlexLayouts"), "");
}
} // namespace
