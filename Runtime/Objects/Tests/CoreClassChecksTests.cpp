/*
 * Checks two registration tables at their failing edges: core classes that an empty type registry
 * lacks, and a module table that is already full. Both tests capture the log and compare exact
 * message text, so a changed wording fails here. The second test also counts callback runs in
 * s_Runs, which has to be zeroed before RunAll.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Foundation/Utilities/Tests/LogEntryCapture.h"
#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/Objects/TextAsset.h"

namespace
{
TEST(CoreClassChecksTest, EveryMissingCoreClassIsLoggedWithItsSlotAndWhatIsMissing)
{
    const TypeRegistry empty;
    // Gives the report its second case: TextAsset now has no provider at all, while AssetBundle
    // and NetworkView have one whose class is absent from this registry.
    ProvideCoreClassRegistration(kCoreClassTextAsset, nullptr);
    LogEntryCapture log;
    const int missing = ReportMissingCoreClasses(empty);
    // The slots outlive the test, so the real function goes back before a fatal check can leave
    // the body.
    ProvideCoreClassRegistration(kCoreClassTextAsset, &TextAsset::RegisterClass);

    EXPECT_EQ(kCoreClassCount, missing);
    ASSERT_EQ(size_t(kCoreClassCount), log.Count());
    const std::vector<std::string> messages = log.Messages();
    EXPECT_EQ("Core class AssetBundle (slot 0, persistent type id 142) is not registered: its provider did not "
              "register it",
              messages[kCoreClassAssetBundle]);
    EXPECT_EQ("Core class TextAsset (slot 67, persistent type id 49) is not registered: no provider filled its slot",
              messages[kCoreClassTextAsset]);
    EXPECT_EQ("Core class NetworkView (slot 83, persistent type id 148) is not registered: its provider did not "
              "register it",
              messages[kCoreClassNetworkView]);
}

int s_Runs = 0;
void CountRun(TypeRegistry&)
{
    ++s_Runs;
}

TEST(CoreClassChecksTest, TheSixtyFifthModuleRegistrationIsLoggedAndRefused)
{
    ModuleRegistrationTable table;
    for (int i = 0; i < ModuleRegistrationTable::kCapacity; ++i)
        ASSERT_TRUE(table.Add(&CountRun)) << i;
    // Asked before the capture starts, so the single entry counted below belongs to the refusal of
    // CountRun.
    EXPECT_FALSE(table.Add(nullptr));

    LogEntryCapture log;
    EXPECT_FALSE(table.Add(&CountRun));
    ASSERT_EQ(1u, log.Count());
    EXPECT_EQ("Module class registration failed: the table holds 64 modules, so this module's classes will not be "
              "registered",
              log.Messages()[0]);
    EXPECT_EQ(64, table.Count());

    TypeRegistry registry;
    s_Runs = 0;
    table.RunAll(registry);
    EXPECT_EQ(64, s_Runs);
}
} // namespace
