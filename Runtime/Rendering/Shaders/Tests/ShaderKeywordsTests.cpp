/*
 * Exercises keyword registration, keyword bit sets, global keyword state and the script bindings.
 * Names become indices in one process-wide registry, and the bit sets and the global state store
 * only those indices. Because the registry is shared and keeps what earlier tests added, the tests
 * start from FreshRegistry; otherwise the literal indices would not hold.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Utilities/DeferredCreateDestroy.h"
#include "Runtime/Foundation/Utilities/LogMessageOnce.h"
#include "Runtime/Rendering/Shaders/ShaderTags.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"
#include "Runtime/Rendering/Scripting/ShaderKeywordBindings.h"
#include "Runtime/Rendering/Shaders/ShaderKeywords.h"

namespace
{
// A registry holding only the built-in keywords.
void FreshRegistry()
{
    // The deferred creates also make the tag table that the first test reads, so they come before
    // the registry is replaced.
    RunDeferredCreates();
    DestroyKeywordRegistry();
    CreateKeywordRegistry();
}

TEST(ShaderKeywordsTest, BuiltinKeywordsOwnTheFirstIndices)
{
    FreshRegistry();
    EXPECT_EQ(KeywordRegistry::GetOrCreate("SPOT"), 0);
    EXPECT_EQ(KeywordRegistry::GetOrCreate("SORVI_HDR_ON"), 22);
    EXPECT_EQ(KeywordRegistry::GetOrCreate("EDITOR_VISUALIZATION"), 31);
    EXPECT_EQ(KeywordRegistry::GetOrCreate("MY_FIRST_KEYWORD"), 32);
    EXPECT_EQ(KeywordRegistry::GetOrCreate("MY_FIRST_KEYWORD"), 32);
    EXPECT_STREQ(KeywordRegistry::GetName(32), "MY_FIRST_KEYWORD");
    // An index past the 256 slots (300) and a free slot inside them (200) both read as an empty
    // string, not as null.
    EXPECT_STREQ(KeywordRegistry::GetName(300), "");
    EXPECT_STREQ(KeywordRegistry::GetName(200), "");
    // The module start also created the tag table.
    EXPECT_EQ(GetShaderTagID(String("PASSFLAGS")), kShaderTagPassFlags);
}

TEST(ShaderKeywordsTest, FullRegistryReturns255AndListsEveryName)
{
    FreshRegistry();
    CreateLogMessageOnceSet();
    // With 32 built-in keywords the loop registers K32 to K255, so each name carries its own index
    // and the registry ends exactly full.
    for (int i = KeywordRegistry::GetCount(); i < kMaxShaderKeywords; ++i)
        ASSERT_EQ(KeywordRegistry::GetOrCreate(("K" + std::to_string(i)).c_str()), i);
    LogCapture log;
    // 255 is the refusal value and also the index of the real keyword K255, so the count and the
    // name at 255 are checked to show that nothing was added or overwritten.
    EXPECT_EQ(KeywordRegistry::GetOrCreate("ONE_TOO_MANY"), 255);
    EXPECT_EQ(KeywordRegistry::GetOrCreate("ONE_TOO_MANY"), 255);
    EXPECT_EQ(KeywordRegistry::GetCount(), kMaxShaderKeywords);
    EXPECT_STREQ(KeywordRegistry::GetName(255), "K255");
    const auto messages = log.Messages();
    // Two refusals give one message, because the once-only set made above remembers the first.
    ASSERT_EQ(messages.size(), 1u);
    const std::string& text = messages[0];
    EXPECT_EQ(text.rfind("Maximum number (256) of shader keywords exceeded, keyword ONE_TOO_MANY will be ignored.", 0),
              0u);
    const size_t list = text.find("Keywords used in project now:");
    ASSERT_NE(list, std::string::npos);
    const std::string names = text.substr(list + strlen("Keywords used in project now:"));
    int listed = 0;
    // Each listed name is preceded by one space, so counting spaces counts names: 32 built-in plus
    // 224 added is 256.
    for (char c : names)
        listed += c == ' ' ? 1 : 0;
    EXPECT_EQ(listed, 256);
    EXPECT_NE(names.find(" SPOT"), std::string::npos);
    EXPECT_NE(names.find(" K255"), std::string::npos);
    EXPECT_EQ(names.find("ONE_TOO_MANY"), std::string::npos);
    DestroyLogMessageOnceSet();
    // Replaces the full registry, which would refuse new names in whatever runs next.
    FreshRegistry();
}

TEST(ShaderKeywordsTest, ParseAndJoin)
{
    FreshRegistry();
    KeywordBitSet set;
    set.Set(3);
    ParseKeywordString("  _EMISSION  FOG_EXP ", set);
    // Parsing replaces the set: index 3, set beforehand, is gone and only the two parsed keywords
    // remain.
    EXPECT_EQ(set.Count(), 2);
    EXPECT_TRUE(set.Test(19));
    EXPECT_TRUE(set.Test(17));
    const int before = KeywordRegistry::GetCount();
    ParseKeywordString("", set);
    EXPECT_TRUE(set.IsEmpty());
    ParseKeywordString("   ", set);
    // Runs of spaces yield no names, so the registry does not grow.
    EXPECT_EQ(KeywordRegistry::GetCount(), before);
    // Tabs belong to names; a long text goes through the temporary buffer.
    ParseKeywordString("A\tB", set);
    // The count taken earlier is the next free index, so the name with the tab must sit there as
    // one keyword.
    EXPECT_STREQ(KeywordRegistry::GetName(before), "A\tB");
    std::string longText(2500, 'x');
    longText += " SPOT";
    ParseKeywordString(longText.c_str(), set);
    // The 2500 characters form one new keyword, and SPOT, index 0, is the second.
    EXPECT_EQ(set.Count(), 2);
    EXPECT_TRUE(set.Test(0));

    String joined("old");
    JoinKeywordNames({"SPOT", "FOG_EXP"}, joined);
    EXPECT_STREQ(joined.CStr(), "SPOT FOG_EXP");
    JoinKeywordNames({}, joined);
    EXPECT_STREQ(joined.CStr(), "");
}

TEST(ShaderKeywordsTest, BitSetOperationsAndGlobalScope)
{
    FreshRegistry();
    KeywordBitSet a;
    // Covers both ends of the range and the neighbours 31 and 32, the last built-in index and the
    // first free one.
    for (int i : {0, 31, 32, 255})
        a.Set(i);
    EXPECT_EQ(a.Count(), 4);
    KeywordBitSet b = a;
    EXPECT_TRUE(a == b);
    b.Clear(255);
    EXPECT_FALSE(a == b);
    EXPECT_FALSE(b.Test(255));

    ShaderGlobalState state;
    state.EnableKeyword("");
    EXPECT_TRUE(state.IsKeywordEnabled(""));
    EXPECT_FALSE(state.IsKeywordEnabled("NEVER_SEEN_BEFORE"));
    EXPECT_NE(KeywordRegistry::GetOrCreate("NEVER_SEEN_BEFORE"), 255);
    {
        ShaderKeywordScope scope(a, state);
        EXPECT_TRUE(state.keywords.Test(31));
    }
    // Leaving the block turns the scope's keywords off again, while the keyword enabled before it
    // stays on.
    EXPECT_FALSE(state.keywords.Test(31));
    EXPECT_TRUE(state.IsKeywordEnabled(""));
}

TEST(ShaderKeywordsTest, ScriptCallsActOnTheGlobalState)
{
    FreshRegistry();
    // Asked before the global state is created here, the call answers false.
    EXPECT_FALSE(Shader_IsKeywordEnabled(nullptr));
    ShaderGlobalState* state = CreateShaderGlobalState(true);
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(state->graphicsJobs);
    EXPECT_TRUE(state->firstFlag);
    // Without a runtime a managed string reads as empty: the empty name is a keyword of its own.
    Shader_EnableKeyword(nullptr);
    EXPECT_TRUE(Shader_IsKeywordEnabled(nullptr));
    EXPECT_EQ(state->keywords.Count(), 1);
    EXPECT_TRUE(state->keywords.Test(KeywordRegistry::GetOrCreate("")));
    Shader_DisableKeyword(nullptr);
    EXPECT_TRUE(state->keywords.IsEmpty());
    const ShaderGlobalState snapshot(*state);
    EXPECT_EQ(snapshot.graphicsJobs, true);
    DestroyShaderGlobalState();
    EXPECT_EQ(GetShaderGlobalState(), nullptr);
    EXPECT_STREQ(GetShaderKeywordBindingNames()[0], "SorviEngine.Shader::EnableKeyword");
}

TEST(ShaderKeywordsConcurrencyTest, OneIndexForANameRegisteredTwiceAtOnce)
{
    FreshRegistry();
    ShaderKeyword first = -1, second = -1;
    std::thread a([&] { first = KeywordRegistry::GetOrCreate("RACE_KEYWORD"); });
    std::thread b([&] { second = KeywordRegistry::GetOrCreate("RACE_KEYWORD"); });
    a.join();
    b.join();
    EXPECT_EQ(first, second);
    // Equal indices alone would not reveal a second entry for the name; the count does, as it must
    // be 32 + 1.
    EXPECT_EQ(KeywordRegistry::GetCount(), kKeywordBuiltinCount + 1);
}
} // namespace
