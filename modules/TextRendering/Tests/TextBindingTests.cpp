// The text bindings run as script cases: the generator's lists, GUIText's
// stored values and a static font's metrics, names and character table.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "modules/TextRendering/Tests/ScriptCaseRunner.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/Lifetime/BatchDelete.h"
#include "Runtime/UserInterface/Text/Font.h"
#include "Runtime/UserInterface/Text/GUIText.h"

namespace
{
class TextBindingTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_NE(GetMonoTestRuntime().manager, nullptr); }

    static std::string RunCase(const char* name, Object* argument = nullptr)
    {
        return RunScriptCase("TextBindingCases", name, argument);
    }
};

TEST_F(TextBindingTest, NullListsAreRefusedBeforeTheHandleCheck)
{
    EXPECT_EQ(RunCase("GeneratorLists"), "");
}

TEST_F(TextBindingTest, GUITextStoresClampedColourBytesAndLow16BitAnchors)
{
    GUIText* text = Object::Produce<GUIText>();
    text->Reset();
    EXPECT_EQ(RunCase("GUITextValues", text), "");
    ColorRGBA32 stored = text->GetColor();
    EXPECT_EQ(stored.r, 255);
    EXPECT_EQ(stored.g, 0);
    EXPECT_EQ(stored.b, 128);
    EXPECT_EQ(stored.a, 255);
    DestroyObjectInstance(text);
}

TEST_F(TextBindingTest, StaticFontTruncatesLineHeightAndKeepsItsNames)
{
    Font* font = Font::CreateFont("Static");
    font->SetLineSpacing(15.9f);
    font->SetFontSize(12);
    LogCapture log;
    EXPECT_EQ(RunCase("StaticFont", font), "");
    EXPECT_EQ(log.Count("Font.names can only be set for dynamic fonts."), 1u);
    DestroyObjectInstance(font);
}
} // namespace
