#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Utilities/RefCounted.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Persistence/Preload/AsyncOperation.h"
#include "modules/Core/CoreBindingFunctions.h"

namespace
{
// A managed AsyncOperation as the bindings see it: the object header, then
// the operation's address.
struct FakeManagedOperation
{
    void* header[2] = {nullptr, nullptr};
    AsyncOperation* operation = nullptr;
    ScriptingObjectPtr Get() { return reinterpret_cast<ScriptingObjectPtr>(this); }
};

TEST(AsyncOperationBindingsTest, NegativePriorityIsLoggedAndStoredAsZero)
{
    ASSERT_EQ(ScriptingObjectHeaderSize(), sizeof(FakeManagedOperation::header));
    FakeManagedOperation managed;
    managed.operation = NewRefCounted<AsyncOperation>(kMemSceneManager);
    AsyncOperation_set_priority(managed.Get(), 3);
    EXPECT_EQ(AsyncOperation_get_priority(managed.Get()), 3);
    LogCapture log;
    AsyncOperation_set_priority(managed.Get(), -5);
    EXPECT_EQ(log.Count("Priority can't be set to negative value"), 1u);
    EXPECT_EQ(AsyncOperation_get_priority(managed.Get()), 0);

    // The finaliser gives the reference back and forgets the record.
    AsyncOperation_InternalDestroy(managed.Get());
    EXPECT_EQ(managed.operation, nullptr);
}
} // namespace
