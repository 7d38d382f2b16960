// The terrain bindings called from scripts: the height field's resolution,
// block bounds and edits, the component's lightmap index and tree bias.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Landscape/Terrain/Terrain.h"
#include "Runtime/Landscape/Terrain/TerrainData.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Objects/Lifetime/BatchDelete.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Shell/Objects/AddComponent.h"
#include "Runtime/Shell/Objects/GameObjectFactory.h"
#include "modules/Terrain/TerrainScriptClasses.h"

namespace
{
// The answer of the static case method of GameCode.TerrainBindingCases.
std::string RunTerrainCase(const char* method, std::initializer_list<Object*> arguments = {})
{
    ManagedCall call(FindScriptingMethodByName(GetScriptingType("Game.dll", "GameCode", "TerrainBindingCases"), method,
                                               int(arguments.size())));
    for (Object* argument : arguments)
        call.AddObject(GetScriptingWrapper(argument));
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = call.Invoke(&exception);
    EXPECT_EQ(exception, nullptr) << method;
    return result != nullptr ? ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(result)).CStr() : "null";
}

class TerrainScriptCaseTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_NE(GetMonoTestRuntime().manager, nullptr); }
};

TEST_F(TerrainScriptCaseTest, PlacedTreesCrossInTheNativeLayout)
{
    EXPECT_TRUE(GetTerrainScriptClasses().treeInstanceLayoutMatches);
}

TEST_F(TerrainScriptCaseTest, ResolutionsRoundToAPowerOfTwoPlusOneAndBlocksStayInside)
{
    EXPECT_EQ(RunTerrainCase("Heights"),
              "resolution 513 33\n"
              "whole 33x33\n"
              "ArgumentException Trying to access out-of-bounds terrain height information.\n"
              "set 0.5 0.5\n");
}

TEST_F(TerrainScriptCaseTest, LightmapIndexPastTheLastIsClearedAndTheTreeBiasStaysPositive)
{
    GameObject* gameObject = CreateGameObject("Terrain", "Transform", nullptr);
    String error;
    ASSERT_NE(AddComponent(*gameObject, TypeOf<Terrain>(), nullptr, &error), nullptr) << error.CStr();
    Terrain* terrain = gameObject->FindComponent<Terrain>();
    {
        LogCapture log;
        EXPECT_EQ(RunTerrainCase("Component", {terrain}), "lightmap -1 3 -1\n"
                                                          "bias 0.001\n");
        EXPECT_EQ(log.Count("Lightmap index must be less than 65535"), 1u);
        EXPECT_EQ(log.Count("treeLODBiasMultiplier must be greater than 0. Clamp to 0.001."), 1u);
    }
    DestroyObjectHierarchy(*gameObject);
}
} // namespace
