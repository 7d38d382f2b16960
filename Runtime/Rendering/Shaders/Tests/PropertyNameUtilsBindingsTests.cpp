/*
 * Checks that full script binding registration hands over the property-name call under its
 * expected name, then runs that function directly. A recorder stands in as the global scripting
 * lookup just while registration runs, and the recorded pairs are searched afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Foundation/Utilities/DeferredCreateDestroy.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"
#include "Runtime/Rendering/Shaders/PropertyNameUtilsBindings.h"
#include "Runtime/Shell/Startup/ScriptBindingRegistration.h"

namespace
{
class BindingRecorder : public ScriptingLookup
{
public:
    ScriptingClassPtr FindClass(const char*, const char*, const char*) override { return nullptr; }
    ScriptingMethodPtr FindMethod(ScriptingClassPtr, const char*) override { return nullptr; }
    void AddInternalCall(const char* name, const void* function) override { calls.emplace_back(name, function); }
    // Name and function pairs in the order they were registered; the names are copied into
    // strings.
    std::vector<std::pair<std::string, const void*>> calls;
};

TEST(PropertyNameUtilsBindingsTest, RegisteredInTheCoreBindingTableAndAnswersIds)
{
    BindingRecorder recorder;
    ScriptingLookup* previous = SetScriptingLookup(&recorder);
    RegisterAllScriptBindings();
    // The earlier lookup goes back before any check, so the global pointer does not outlive this
    // stack object.
    SetScriptingLookup(previous);
    bool found = false;
    for (const auto& call : recorder.calls)
        found |= call.first == "SorviEngine.PropertyNameUtils::PropertyNameFromString_Injected" &&
                 call.second == reinterpret_cast<const void*>(&PropertyNameFromString_Injected);
    EXPECT_TRUE(found);

    RunDeferredCreates();
    // A start value that neither expected answer uses, so an unwritten result would show.
    int32_t id = 12345;
    PropertyNameFromString_Injected("_MainTex", &id);
    EXPECT_EQ(id, GetPropertyIDFromString("_MainTex"));
    EXPECT_GT(id, 0);
    PropertyNameFromString_Injected(nullptr, &id);
    EXPECT_EQ(id, -1);
    PropertyNameFromString_Injected("_MainTex", nullptr); // no out value: nothing to write
}
} // namespace
