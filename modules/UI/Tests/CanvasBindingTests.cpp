// The canvas and canvas renderer bindings run as script cases.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Objects/Lifetime/BatchDelete.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/UserInterface/Canvas.h"
#include "Runtime/UserInterface/CanvasRenderer.h"
#include "modules/TextRendering/Tests/ScriptCaseRunner.h"

namespace
{
// Each test runs a named script case against the native bindings and compares the text it returns
// with the expected result. RunCanvasCase fixes the script class, and its optional argument is a
// native object that the test creates before the call and destroys after it.
std::string RunCanvasCase(const char* name, Object* argument)
{
    return RunScriptCase("CanvasBindingCases", name, argument);
}

TEST(CanvasBindings, RootCanvasKeepsSixteenBitOrdersAndFloorsTheScale)
{
    // ASSERT ends the test here when the script runtime is absent, before any object is created
    // that would need destroying.
    ASSERT_NE(GetMonoTestRuntime().manager, nullptr);
    Canvas* canvas = Object::Produce<Canvas>();
    canvas->SetRenderMode(Canvas::kRenderModeOverlay);
    EXPECT_EQ(RunCanvasCase("RootCanvasValues", canvas), "");
    DestroyObjectInstance(canvas);
}

TEST(CanvasBindings, ClearResetsTheColourAndTheMaterialSlots)
{
    ASSERT_NE(GetMonoTestRuntime().manager, nullptr);
    CanvasRenderer* renderer = Object::Produce<CanvasRenderer>();
    // EXPECT lets the test continue after a mismatch, so the renderer is still destroyed.
    EXPECT_EQ(RunCanvasCase("RendererClear", renderer), "");
    DestroyObjectInstance(renderer);
}

TEST(CanvasBindings, VertexListsSplitIntoChannelsAndBuildBack)
{
    ASSERT_NE(GetMonoTestRuntime().manager, nullptr);
    EXPECT_EQ(RunCanvasCase("VertexStreams", nullptr), "");
}
} // namespace
