/*
 * Checks the priority and destroy bindings of AsyncOperation on a real managed object whose m_Ptr
 * field is pointed at a native operation.
 */
#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Utilities/RefCounted.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Persistence/Preload/AsyncOperation.h"
#include "modules/Core/CoreBindingFunctions.h"

namespace
{
TEST(AsyncOperationBindingsTest, NegativePriorityIsLoggedAndStoredAsZero)
{
    ASSERT_NE(GetMonoTestRuntime().manager, nullptr);
    ScriptingClassPtr klass = GetScriptingType("SorviEngine.dll", "SorviEngine", "AsyncOperation");
    ASSERT_NE(klass, nullptr);
    ScriptingObjectPtr managed = ScriptingObjectNew(klass);
    ASSERT_NE(managed, nullptr);
    AsyncOperation* operation = NewRefCounted<AsyncOperation>(kMemSceneManager);
    ASSERT_TRUE(ScriptingObjectWriteField(managed, "m_Ptr", operation));
    // A non-zero priority is stored first, so the 0 read later must come from the refused negative
    // value and not from an untouched default.
    AsyncOperation_set_priority(managed, 3);
    EXPECT_EQ(AsyncOperation_get_priority(managed), 3);
    // Capture starts after the valid call, so the single expected message belongs to the -5.
    LogCapture log;
    AsyncOperation_set_priority(managed, -5);
    EXPECT_EQ(log.Count("Priority can't be set to negative value"), 1u);
    EXPECT_EQ(AsyncOperation_get_priority(managed), 0);

    // The finaliser gives the reference back and forgets the record.
    AsyncOperation_InternalDestroy(managed);
    // A cleared field shows that the script object no longer points at the native operation.
    EXPECT_EQ(ScriptingObjectReadField<AsyncOperation*>(managed, "m_Ptr"), nullptr);
}
} // namespace
