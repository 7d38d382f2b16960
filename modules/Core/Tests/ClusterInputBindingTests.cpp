// The cluster input bindings as scripts call them, in a process that runs
// no cluster: the reads give their defaults and the edits refuse.
#include <gtest/gtest.h>

#include "Runtime/Net/Cluster/ClusterNetwork.h"
#include "modules/Core/Tests/ScriptCaseSupport.h"

namespace
{
TEST(ClusterInputBindingTest, OutsideAClusterReadsGiveDefaultsAndEditsRefuse)
{
    ASSERT_NE(GetMonoTestRuntime().manager, nullptr);
    ASSERT_EQ(GetClusterNetwork(), nullptr);
    RunScriptCase("ClusterInputBindingCases", "OutsideACluster");
}
} // namespace
