#include <gtest/gtest.h>

#include "Runtime/Objects/PluginPreload.h"
#include "modules/Core/CoreBindingFunctions.h"

namespace
{
class FixedEventQueue final : public NativePluginEventQueueInterface
{
public:
    void* GetEventQueue() override { return &queue; }
    int queue = 0;
};

// Scripts get the same queue address that native plug-ins are handed, and
// null while there is none.
TEST(EventBindingsTest, GlobalEventQueueIsThePluginsQueue)
{
    FixedEventQueue fixed;
    void* queue = &fixed;
    {
        ScopedSeamInstall<NativePluginEventQueueInterface> install(NativePluginEventQueueSeam(), &fixed);
        SorviEventQueueSystem_INTERNAL_CALL_GetGlobalEventQueue(&queue);
        EXPECT_EQ(queue, &fixed.queue);
    }
    NullNativePluginEventQueueInterface none;
    ScopedSeamInstall<NativePluginEventQueueInterface> install(NativePluginEventQueueSeam(), &none);
    SorviEventQueueSystem_INTERNAL_CALL_GetGlobalEventQueue(&queue);
    EXPECT_EQ(queue, nullptr);
}
} // namespace
