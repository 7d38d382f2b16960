// Scripts' immediate-mode GL calls and mesh draws, as the device receives
// them: each case of GLBindingCases runs over a logging device.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Core/LoggingGfxDevice.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Shaders/Material.h"

namespace
{
class ImmediateGraphicsBindingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(GetMonoTestRuntime().manager, nullptr);
        m_Previous = GetGfxDevice();
        SetGfxDeviceForThread(&m_Device);
        m_SavedPass = GetLastSetPassRecord();
    }
    void TearDown() override
    {
        GetLastSetPassRecord() = m_SavedPass;
        SetGfxDeviceForThread(m_Previous);
    }
    // Runs a case of GLBindingCases; its result must be empty.
    void Run(const char* method, Object* argument = nullptr)
    {
        ScriptingClassPtr klass = GetScriptingType("Game.dll", "GameCode", "GLBindingCases");
        ManagedCall call(FindScriptingMethodByName(klass, method, argument != nullptr ? 1 : 0));
        ASSERT_FALSE(call.method.IsNull()) << method;
        if (argument != nullptr)
            call.AddObject(GetScriptingWrapper(argument));
        ScriptingExceptionPtr exception = nullptr;
        ScriptingObjectPtr result = call.Invoke(&exception);
        ASSERT_EQ(exception, nullptr) << method;
        EXPECT_STREQ(ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(result)).CStr(), "") << method;
    }
    // The logged calls whose text starts with the prefix.
    std::vector<std::string> Calls(const std::string& prefix) const
    {
        std::vector<std::string> found;
        for (const std::string& line : m_Device.GetLog())
            if (line.rfind(prefix, 0) == 0)
                found.push_back(line);
        return found;
    }

    LoggingGfxDevice m_Device;
    GfxDevice* m_Previous = nullptr;
    LastSetPassRecord m_SavedPass;
};

// The script modes 4, 5, 7, 1 and 2 become the device's primitives 0 to 4, with
// the channels of the last pass; mode 3 is refused before the device is asked.
TEST_F(ImmediateGraphicsBindingTest, BeginMapsTheScriptModes)
{
    GetLastSetPassRecord().channels = 5;
    Run("BeginTakesTheFiveModes");
    EXPECT_EQ(Calls("ImmediateBegin"),
              (std::vector<std::string>{"ImmediateBegin(0, 5)", "ImmediateBegin(1, 5)", "ImmediateBegin(2, 5)",
                                        "ImmediateBegin(3, 5)", "ImmediateBegin(4, 5)"}));
    EXPECT_EQ(Calls("ImmediateVertex").size(), 5u);
    EXPECT_EQ(Calls("ImmediateEnd").size(), 5u);
}

// Two-component texture coordinates get z = 0; vectors arrive whole.
TEST_F(ImmediateGraphicsBindingTest, VertexAttributesArriveInOrder)
{
    Run("VertexAttributesReachTheDevice");
    const std::vector<std::string> calls = Calls("Immediate");
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "ImmediateBegin(2, 0)");
    EXPECT_EQ(calls.back(), "ImmediateEnd()");
    EXPECT_EQ(Calls("ImmediateColor"), (std::vector<std::string>{"ImmediateColor(1, 0.5, 0.25, 1)"}));
    EXPECT_EQ(Calls("ImmediateTexCoordAll"), (std::vector<std::string>{"ImmediateTexCoordAll(0.5, 0.75, 0)"}));
    for (const char* unit : {"ImmediateTexCoord(1, 0.25, 0.5, 0)", "ImmediateTexCoord(2, 1, 2, 3)"})
        EXPECT_NE(std::find(calls.begin(), calls.end(), unit), calls.end()) << unit;
    EXPECT_EQ(Calls("ImmediateVertex"), (std::vector<std::string>{"ImmediateVertex(4, 5, 6)"}));
}

TEST_F(ImmediateGraphicsBindingTest, MatricesAndSwitchesReachTheDevice)
{
    Run("MatricesAndSwitchesReachTheDevice");
    ASSERT_EQ(Calls("SetViewport").size(), 1u);
    EXPECT_NE(Calls("SetViewport")[0].find("1, 2, 30, 40"), std::string::npos) << Calls("SetViewport")[0];
    EXPECT_EQ(Calls("SetProjectionMatrix").size() >= 1u, true);
    EXPECT_EQ(Calls("UpdateViewProjectionMatrix").size() >= 1u, true);
    EXPECT_EQ(Calls("SetUserBackfaceMode"),
              (std::vector<std::string>{"SetUserBackfaceMode(true)", "SetUserBackfaceMode(false)"}));
    EXPECT_EQ(Calls("SetWireframe"), (std::vector<std::string>{"SetWireframe(true)", "SetWireframe(false)"}));
}

// Without a pass set by a material nothing is drawn and the script is told why.
TEST_F(ImmediateGraphicsBindingTest, DrawMeshNowNeedsAPass)
{
    GetLastSetPassRecord() = LastSetPassRecord();
    Mesh* mesh = Object::Produce<Mesh>();
    LogCapture log;
    Run("DrawMeshNow", mesh);
    EXPECT_EQ(log.Count("DrawMesh requires material.SetPass before!"), 1u);
    EXPECT_TRUE(Calls("DrawBuffers").empty());
    DestroyObjectInstance(mesh);
}
} // namespace
