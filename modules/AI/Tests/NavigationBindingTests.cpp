// The navigation bindings called from scripts: agent types, areas, links,
// the settings report, the components' records and sizes, and paths.
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Devices/Tests/DevicesTestSupport.h"
#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Navigation/Data/NavMeshProjectSettings.h"
#include "Runtime/Navigation/System/NavMeshAgent.h"
#include "Runtime/Navigation/System/NavMeshObstacle.h"
#include "Runtime/Navigation/System/NavigationSystem.h"
#include "Runtime/Objects/Lifetime/BatchDelete.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Shell/Objects/AddComponent.h"
#include "Runtime/Shell/Objects/GameObjectFactory.h"
#include "Runtime/Objects/Tests/FakeScriptingLookup.h"
#include "modules/AI/NavMeshScriptingClasses.h"

namespace
{
// Puts the captured messages in order, one per line, so a test can search them as one text and
// print them when it fails.
std::string Joined(LogCapture& log)
{
    std::string text;
    for (const std::string& message : log.Messages())
        text += message + "\n";
    return text;
}

// The navigation module and a project settings object of the test's own in
// its slot; the slot is put back and the objects destroyed afterwards.
class NavigationBindingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, though googletest still runs TearDown.
        ASSERT_NE(GetMonoTestRuntime().manager, nullptr);
        // Remembers whether the fixture itself starts the module, so that TearDown leaves alone a
        // navigation system that was already running.
        m_Started = GetNavigationSystem() == nullptr;
        if (m_Started)
            InitializeNavigationModule();
        // Read before the test's own settings take the slot, since afterwards the earlier manager
        // could no longer be found there.
        m_Previous = GlobalManagerSlots::GetManager(kNavMeshProjectSettingsSlot);
        m_Settings = std::make_unique<ManagerInSlot<NavMeshProjectSettings>>(kNavMeshProjectSettingsSlot);
    }
    // Undoes SetUp in reverse: the game objects go first, while the settings and the navigation
    // module their components may use still exist, and the module goes last.
    void TearDown() override
    {
        for (GameObject* gameObject : m_Objects)
            DestroyObjectHierarchy(*gameObject);
        // Released before the slot is written, so that putting back m_Previous is the last change
        // made to it.
        m_Settings.reset();
        GlobalManagerSlots::SetManager(kNavMeshProjectSettingsSlot, m_Previous);
        if (m_Started)
            CleanupNavigationModule();
    }

    // Each call makes a new game object, so two components requested by one test never share one.
    template <class T> T& Component()
    {
        GameObject* gameObject = CreateGameObject("Navigator", "Transform", nullptr);
        // Recorded before the component is added, so TearDown destroys the object even when adding
        // fails.
        m_Objects.push_back(gameObject);
        String error;
        EXPECT_NE(AddComponent(*gameObject, TypeOf<T>(), nullptr, &error), nullptr) << error.CStr();
        return *gameObject->FindComponent<T>();
    }

    // The answer of the static case method of GameCode.NavigationBindingCases.
    static std::string Run(const char* method, std::initializer_list<Object*> arguments = {})
    {
        // The method is looked up by name and parameter count: Run("Components", {&agent,
        // &obstacle}) needs a case method with two parameters.
        ManagedCall call(FindScriptingMethodByName(GetScriptingType("Game.dll", "GameCode", "NavigationBindingCases"),
                                                   method, int(arguments.size())));
        for (Object* argument : arguments)
            call.AddObject(GetScriptingWrapper(argument));
        ScriptingExceptionPtr exception = nullptr;
        ScriptingObjectPtr result = call.Invoke(&exception);
        // An exception that leaves the case method fails the test under the method's name. Cases
        // that expect one have to catch it and report it in their text.
        EXPECT_EQ(exception, nullptr) << method;
        // A null result becomes the text "null", so it shows up as a failed comparison in the test
        // and is not read as a string.
        return result != nullptr ? ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(result)).CStr() : "null";
    }

    bool m_Started = false;
    Object* m_Previous = nullptr;
    std::unique_ptr<ManagerInSlot<NavMeshProjectSettings>> m_Settings;
    // Objects made by Component, kept only so that TearDown can destroy them.
    std::vector<GameObject*> m_Objects;
};

// The component tables first, then the static API and the data types, each
// class's calls together and every name once.
TEST(NavigationBindingTableTest, TheModuleRegistersEachClassesCallsInTableOrder)
{
    // The fake lookup collects the registered calls, so this test needs no Mono runtime and does
    // not use the fixture.
    FakeLookup lookup;
    ScriptingLookup* previous = SetScriptingLookup(&lookup);
    RegisterNavMeshComponentBindings();
    RegisterNavMeshQueryBindings();
    // Put back before the first expectation, so no failed check can leave the fake in place for
    // later tests.
    SetScriptingLookup(previous);
    std::vector<std::pair<std::string, size_t>> counts;
    std::set<std::string> names;
    for (const auto& call : lookup.internalCalls)
    {
        EXPECT_NE(call.second, nullptr) << call.first;
        // The insertion reports false for a name already in the set, which catches a call
        // registered twice.
        EXPECT_TRUE(names.insert(call.first).second) << call.first;
        // Cuts at the separator: "SorviEngine.AI.NavMeshAgent::get_speed" counts for
        // "SorviEngine.AI.NavMeshAgent".
        const std::string klass = call.first.substr(0, call.first.find("::"));
        // Only the last entry is compared, so a class whose calls are split by another class
        // appears twice and the comparison with the expected list fails.
        if (counts.empty() || counts.back().first != klass)
            counts.emplace_back(klass, 0);
        ++counts.back().second;
    }
    // The counts add up to 172 calls. Adding, removing or moving a binding between classes means
    // changing its row here.
    const std::vector<std::pair<std::string, size_t>> expected = {
        {"SorviEngine.AI.NavMeshAgent", 73},
        {"SorviEngine.AI.NavMeshObstacle", 21},
        {"SorviEngine.AI.OffMeshLink", 18},
        {"SorviEngine.AI.OffMeshLinkData", 1},
        {"SorviEngine.AI.NavMesh", 39},
        {"SorviEngine.AI.NavMeshData", 6},
        {"SorviEngine.AI.NavMeshPath", 6},
        {"SorviEngine.AI.NavMeshBuilder", 4},
        {"SorviEngine.AI.NavMeshBuildSource", 2},
        {"SorviEngine.AI.NavMeshBuildMarkup", 1},
        {"SorviEngine.AI.NavMeshBuildSettings", 1},
    };
    EXPECT_EQ(counts, expected);
}

TEST_F(NavigationBindingTest, TheRecordsScriptsPassByValueMatchTheirNativeMirrors)
{
    const NavMeshScriptingClasses& classes = GetNavMeshScriptingClasses();
    // A flag is also false when the class or a named field is not found, so these checks cover the
    // names as well as the offsets.
    EXPECT_TRUE(classes.queryHitLayoutMatches);
    EXPECT_TRUE(classes.offMeshLinkDataLayoutMatches);
    EXPECT_TRUE(classes.buildSettingsLayoutMatches);
    EXPECT_TRUE(classes.buildSourceLayoutMatches);
    // The managed size has to equal the 92 bytes asserted for the native record, because arrays of
    // build sources are stepped through by it.
    EXPECT_EQ(classes.buildSourceElementSize, 92);
    EXPECT_NE(classes.internalCallOnNavMeshPreUpdate, nullptr);
    EXPECT_NE(classes.navMeshTriangulation, nullptr);
}

TEST_F(NavigationBindingTest, NewAgentTypesTakeTheFirstFreeNameAndUnknownIdsGiveTheDefaultsOfTypeMinusOne)
{
    LogCapture log;
    // The first new type gets the plain name and the second, finding it taken, gets the suffix 1.
    // The count of 3 is these two and the one that was there before.
    EXPECT_EQ(Run("AgentTypes"), "New Agent|New Agent 1\n"
                                 "count 3\n"
                                 "unknown -1 0.5 256\n"
                                 "left 1 ''\n");
    // Exactly one refusal is expected, which agrees with the single type left at the end.
    EXPECT_EQ(log.Count("Default Agent type cannot be removed"), 1u) << Joined(log);
}

TEST_F(NavigationBindingTest, AreaNamesCompareExactlyAndCostsPastTheLastAreaAreRefused)
{
    LogCapture log;
    EXPECT_EQ(Run("Areas"), "walkable -1 0 2 0\n"
                            "cost 3.5 3.5 0\n");
    // The log is searched for parts of messages, so other messages around them do not fail the
    // test.
    EXPECT_NE(Joined(log).find("The area name 'Default' is obsolete, please use 'Walkable' instead."),
              std::string::npos);
    EXPECT_NE(Joined(log).find("Index out of bounds"), std::string::npos);
}

TEST_F(NavigationBindingTest, ALinkOfTheNotWalkableAreaIsNotAdded)
{
    EXPECT_EQ(Run("Links"), "not walkable 0 False\n");
}

TEST_F(NavigationBindingTest, TheDefaultSettingsPassAndBadOnesSayWhatTheyCorrect)
{
    // The whole answer is compared, so the order of the complaints matters too. The defaults give
    // none; the slope message spans two literals but is a single line.
    EXPECT_EQ(Run("Validation"), "default 0 0\n"
                                 "The agent height must be larger than zero.\n"
                                 "The maximum slope should be set to less than 60.0 degrees to prevent NavMesh build "
                                 "artifacts on slopes.\n"
                                 "Step height should be less than agent height.\n"
                                 "Step Height conflicts with Max Slope. This makes some slopes unwalkable.\n");
}

TEST_F(NavigationBindingTest, AnAgentOffTheMeshHasNoLinkAheadAndAnObstacleKeepsItsFullSize)
{
    NavMeshAgent& agent = Component<NavMeshAgent>();
    NavMeshObstacle& obstacle = Component<NavMeshObstacle>();
    // Capturing starts after both components exist, so messages from creating them stay out of the
    // log under test.
    LogCapture log;
    EXPECT_EQ(Run("Components", {&agent, &obstacle}), "next False False True 0 (0.0, 0.0, 0.0) (0.0, 0.0, 0.0)\n"
                                                      "size (2.0, 4.0, 6.0) radius 1 height 4\n"
                                                      "flags True False False\n"
                                                      "mask 5 speed 2.5 placed False remaining Infinity\n"
                                                      "NullReferenceException (null)\n");
    // The native obstacle holds half sizes: the script's size of (2, 4, 6) is stored as (1, 2, 3).
    EXPECT_EQ(obstacle.GetExtents(), Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_NE(Joined(log).find("\"Resume\" can only be called on an active agent"), std::string::npos) << Joined(log);
}

TEST_F(NavigationBindingTest, PathsWithoutAMeshAreInvalidAndANullPathRaises)
{
    // The exception for the null path is caught in the script and comes back as a line of the
    // answer, so Run itself sees no exception.
    EXPECT_EQ(Run("Path"), "status PathInvalid corners 0\n"
                           "found False\n"
                           "NullReferenceException Object reference not set to an instance of an object\n"
                           "sample False False Infinity\n");
}
} // namespace
