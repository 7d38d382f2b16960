// The terrain module's binding table and its cache of managed classes,
// against a scripting runtime of the test's own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Objects/Tests/FakeScriptingLookup.h"
#include "modules/Terrain/TerrainBindings.h"
#include "modules/Terrain/TerrainDataBindings.h"
#include "modules/Terrain/TerrainScriptClasses.h"

namespace
{
class TerrainBindingTableTest : public ::testing::Test
{
protected:
    void SetUp() override { m_Previous = SetScriptingLookup(&m_Lookup); }
    void TearDown() override
    {
        TerrainScriptClasses::Clear();
        SetScriptingLookup(m_Previous);
    }
    FakeLookup m_Lookup;
    ScriptingLookup* m_Previous = nullptr;
};

std::string ClassOf(const std::string& name)
{
    return name.substr(0, name.find("::"));
}

// 68 calls of the component, its extension and the tree, then the 78 of the
// terrain data, each class's calls together and every call once.
TEST_F(TerrainBindingTableTest, TheModuleRegisters146CallsInTableOrder)
{
    RegisterTerrainModuleBindings();
    const auto& calls = m_Lookup.internalCalls;
    ASSERT_EQ(calls.size(), 146u);
    std::vector<std::string> classes;
    std::vector<size_t> counts;
    for (const auto& call : calls)
    {
        EXPECT_NE(call.second, nullptr) << call.first;
        if (classes.empty() || classes.back() != ClassOf(call.first))
        {
            classes.push_back(ClassOf(call.first));
            counts.push_back(0);
        }
        ++counts.back();
    }
    const std::vector<std::string> order = {"SorviEngine.Terrain", "SorviEngine.TerrainExtensions", "SorviEngine.Tree",
                                            "SorviEngine.TerrainData"};
    EXPECT_EQ(classes, order);
    EXPECT_EQ(counts, (std::vector<size_t>{64, 1, 3, 78}));
    for (size_t i = 0; i < calls.size(); ++i)
        for (size_t j = i + 1; j < calls.size(); ++j)
            EXPECT_NE(calls[i].first, calls[j].first);

    // The ends of each table, as scripts name them.
    EXPECT_EQ(calls.front().first, "SorviEngine.Terrain::get_terrainData");
    EXPECT_EQ(calls[63].first, "SorviEngine.Terrain::CreateTerrainGameObject");
    EXPECT_EQ(calls[64].first, "SorviEngine.TerrainExtensions::INTERNAL_CALL_UpdateGIMaterialsForTerrain");
    EXPECT_EQ(calls[67].first, "SorviEngine.Tree::get_hasSpeedTreeWind");
    EXPECT_EQ(calls[68].first, "SorviEngine.TerrainData::Internal_GetMaximumResolution");
    EXPECT_EQ(calls.back().first, "SorviEngine.TerrainData::INTERNAL_CALL_RemoveTrees");
    // One native function behind both names of the terrain data getter.
    EXPECT_EQ(calls[0].second, calls[2].second);
    EXPECT_EQ(calls[2].first, "SorviEngine.Terrain::GetTerrainDataInternal");
}

// Missing checked methods log; the record is made once and kept until the
// domain's caches are cleared. (The placed-tree record is left out: its
// layout check reads the class from the runtime, which fakes cannot answer.)
TEST_F(TerrainBindingTableTest, TheClassCacheIsFilledOnceAndLogsItsMissingCheckedMethods)
{
    m_Lookup.classes[FakeLookup::Key("SorviEngine.dll", "SorviEngine", "TreePrototype")] = 0x100;
    m_Lookup.classes[FakeLookup::Key("SorviEngine.dll", "SorviEngine", "TerrainData")] = 0x200;
    m_Lookup.methods["[SorviEngine.dll]SorviEngine.TerrainData::GetAlphamapResolutionInternal"] = 0x300;
    LogCapture log;
    const TerrainScriptClasses& classes = GetTerrainScriptClasses();
    EXPECT_EQ(classes.treePrototype, reinterpret_cast<ScriptingClassPtr>(0x100));
    EXPECT_EQ(classes.treeInstance, nullptr);
    EXPECT_EQ(classes.getAlphamapResolutionInternal, reinterpret_cast<ScriptingMethodPtr>(0x300));
    EXPECT_EQ(classes.terrain, nullptr);
    EXPECT_EQ(classes.getTerrainDataInternal, nullptr);
    EXPECT_TRUE(classes.createTerrainGameObject.IsNull());
    EXPECT_EQ(log.Count("Unable to find method GetTerrainDataInternal in [SorviEngine.dll]SorviEngine.Terrain"), 1u);
    EXPECT_EQ(log.Messages().size(), 1u);

    const int lookups = m_Lookup.classLookups;
    EXPECT_EQ(&GetTerrainScriptClasses(), &classes);
    EXPECT_EQ(m_Lookup.classLookups, lookups);

    ClearScriptingClassCaches();
    EXPECT_FALSE(HasTerrainScriptClasses());
    RebuildScriptingClassCaches();
    EXPECT_TRUE(HasTerrainScriptClasses());
    EXPECT_EQ(GetTerrainScriptClasses().treePrototype, reinterpret_cast<ScriptingClassPtr>(0x100));
}
} // namespace
