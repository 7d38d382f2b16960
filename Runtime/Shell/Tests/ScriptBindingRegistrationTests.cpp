#include <gtest/gtest.h>

#include <string>

#include "Runtime/Objects/Tests/FakeScriptingLookup.h"
#include "Runtime/Shell/Startup/ScriptBindingRegistration.h"

namespace
{
// The position of the first internal call of the name, or -1.
int PositionOf(const FakeLookup& lookup, const std::string& name)
{
    for (size_t i = 0; i < lookup.internalCalls.size(); ++i)
        if (lookup.internalCalls[i].first == name)
            return static_cast<int>(i);
    return -1;
}

// The core table's files in table order, then the modules' bindings; every
// name comes with its function.
TEST(ScriptBindingRegistrationTest, CoreTableInOrderThenTheModules)
{
    FakeLookup lookup;
    ScriptingLookup* previous = SetScriptingLookup(&lookup);
    RegisterAllScriptBindings();
    SetScriptingLookup(previous);

    const int coreAPI = PositionOf(lookup, "SorviEngine.Debug::Internal_Log");
    const int transform = PositionOf(lookup, "SorviEngine.Component::get_transform");
    const int keywords = PositionOf(lookup, "SorviEngine.Shader::EnableKeyword");
    const int module = PositionOf(lookup, "SorviEngineInternal.Input.NativeInputSystem::get_enabled");
    ASSERT_GE(coreAPI, 0);
    EXPECT_GT(transform, coreAPI);
    EXPECT_GT(keywords, transform);
    EXPECT_GT(module, keywords);
    for (const auto& call : lookup.internalCalls)
        EXPECT_NE(call.second, nullptr) << call.first;
}
} // namespace
