/*
 * Runs the core binding pass against a recording lookup and checks which script names were
 * registered, in what order and with which functions. The fixture repeats the pass before each of
 * its tests, so every one starts from a fresh list of calls that it compares with the source
 * tables. Stubs are then called directly while a recorder stands in for the scripting services,
 * which turns a raised exception into a pair of strings. The last tests need no binding pass: they
 * exercise the shared conversion helpers, two of them on the Mono test runtime, and reuse the same
 * exception recorder.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Shell/Startup/ScriptBindingRegistration.h"
#include "modules/Core/CoreBindingFrame.h"

namespace
{
// Keeps each registration in arrival order, so a test can compare positions as well as names.
// Duplicates are kept too, since nothing is filtered here.
class RecordingLookup final : public ScriptingLookup
{
public:
    ScriptingClassPtr FindClass(const char*, const char*, const char*) override { return nullptr; }
    ScriptingMethodPtr FindMethod(ScriptingClassPtr, const char*) override { return nullptr; }
    void AddInternalCall(const char* name, const void* function) override { calls.emplace_back(name, function); }
    std::vector<std::pair<std::string, const void*>> calls;

public:
    // The rest answers as while nothing is installed.
    void InvokeStatic(ScriptingMethodPtr method, void** arguments, int argumentCount) override
    {
        (void)method, (void)arguments, (void)argumentCount;
    }
    void InvokeStaticWithRecord(ScriptingMethodPtr method, const RecordField* fields, int fieldCount) override
    {
        InvokeStaticWithFieldsAsArguments(*this, method, fields, fieldCount);
    }
    ScriptingStringPtr CreateString(const char* text) override
    {
        (void)text;
        return nullptr;
    }
    void RaiseArgumentException(const char* message) override
    {
        // Handed on to the seam's null implementation, so this recorder adds no behaviour of its
        // own for argument errors.
        ScriptingLookupSeam().GetNullImplementation().RaiseArgumentException(message);
    }
};

// Raising only records and then returns, so the code that raised carries on after the call. Tests
// can therefore look at the return value as well as at what was raised.
class RecordingExceptions final : public ScriptingBindingServicesInterface
{
public:
    const uint16_t* StringChars(ScriptingStringPtr, int32_t*) override { return nullptr; }
    void RaiseException(const char* exceptionClass, const char* message) override
    {
        raised.emplace_back(exceptionClass, message);
    }
    std::vector<std::pair<std::string, std::string>> raised;
};

class CoreBindingFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The recorder is installed for the pass alone and the previous lookup put back straight
        // after. The seam would otherwise keep a pointer to a fixture member that dies with the
        // test.
        ScriptingLookup* previous = SetScriptingLookup(&m_Lookup);
        RunCoreBindingPass();
        SetScriptingLookup(previous);
        m_Sources = GetCoreBindingSources(&m_SourceCount);
    }

    // Counts up to the null entry that ends a name table, so the result is independent of the
    // listedCount it is compared with.
    int TableSize(const CoreBindingSource& source) const
    {
        int size = 0;
        while (source.names[size] != nullptr)
            ++size;
        return size;
    }
    // Gives the function of the first registration under this name, or null when the name was not
    // registered.
    const void* FunctionOf(const char* name) const
    {
        for (const auto& call : m_Lookup.calls)
            if (call.first == name)
                return call.second;
        return nullptr;
    }

    RecordingLookup m_Lookup;
    const CoreBindingSource* m_Sources = nullptr;
    int m_SourceCount = 0;
};

// The pass walks the 71 sources in list order, each name once, then the
// modules' bindings.
TEST_F(CoreBindingFrameTest, RegistersTheSourcesInListOrderThenTheModules)
{
    // Fatal on a mismatch, because the fixed indices below read straight into the source array.
    ASSERT_EQ(m_SourceCount, 71);
    EXPECT_STREQ(m_Sources[0].name, "SystemInfoBindings");
    EXPECT_STREQ(m_Sources[32].name, "DebugBindings");
    EXPECT_EQ(m_Sources[9].listedCount, 404);
    EXPECT_EQ(m_Sources[21].listedCount, 137);
    int listed = 0;
    for (int i = 0; i < m_SourceCount; ++i)
        listed += m_Sources[i].listedCount;
    EXPECT_EQ(listed, 2145);

    // Runs on across the tables instead of restarting: after tables of 3 and 2 names, the next
    // table's first name is expected at calls[5]. An extra, missing or swapped registration
    // therefore shows up as a mismatch.
    size_t position = 0;
    std::set<std::string> seen;
    for (int i = 0; i < m_SourceCount; ++i)
    {
        const CoreBindingSource& source = m_Sources[i];
        EXPECT_EQ(TableSize(source), source.listedCount) << source.name;
        for (int n = 0; source.names[n] != nullptr; ++n, ++position)
        {
            // Stops the test before the next lines index past the recorded calls.
            ASSERT_LT(position, m_Lookup.calls.size());
            EXPECT_EQ(m_Lookup.calls[position].first, source.names[n]);
            EXPECT_NE(m_Lookup.calls[position].second, nullptr) << source.names[n];
            EXPECT_TRUE(seen.insert(source.names[n]).second) << source.names[n] << " twice";
        }
    }
    EXPECT_EQ(position, 2145u);
    EXPECT_EQ(seen.size(), 2145u);

    bool moduleAfterCore = false;
    for (size_t i = position; i < m_Lookup.calls.size(); ++i)
    {
        moduleAfterCore |= m_Lookup.calls[i].first == "SorviEngine.JsonUtility::ToJson";
        // A module never registers a name of the core list a second time.
        EXPECT_EQ(seen.count(m_Lookup.calls[i].first), 0u) << m_Lookup.calls[i].first;
    }
    EXPECT_TRUE(moduleAfterCore);

    // rfind with position 0 can match only at the very start, so it returns 0 exactly when the
    // name begins with the prefix.
    for (const auto& call : m_Lookup.calls)
        for (const char* unregistered :
             {"SorviEngine.AndroidJNI", "SorviEngine.ExposedPropertyResolver::", "SorviEngine.Motion::"})
            EXPECT_NE(call.first.rfind(unregistered, 0), 0u) << call.first;
}

// A name without its implementation raises SorviException naming it; a name
// an area implements is registered with the area's function.
TEST_F(CoreBindingFrameTest, StubsRaiseAndProvidedFunctionsWin)
{
    const void* stub = FunctionOf("SorviEngine.ShaderVariantCollection/ShaderVariant::ValidateVariant");
    ASSERT_NE(stub, nullptr);
    RecordingExceptions exceptions;
    {
        ScopedSeamInstall<ScriptingBindingServicesInterface> install(ScriptingBindingServicesSeam(), &exceptions);
        // The table stores plain const void pointers; reinterpret_cast cannot drop the const,
        // hence the const_cast inside it.
        reinterpret_cast<void (*)()>(const_cast<void*>(stub))();
    }
    ASSERT_EQ(exceptions.raised.size(), 1u);
    EXPECT_EQ(exceptions.raised[0].first, "SorviException");
    EXPECT_EQ(exceptions.raised[0].second,
              "binding not implemented: SorviEngine.ShaderVariantCollection/ShaderVariant::ValidateVariant");

    // A stub is a body of its own, not a shared constant body; provided
    // functions are not stubs.
    EXPECT_NE(FunctionOf("SorviEngine.AssetBundle::Load"), stub);
    const void* provided = FindProvidedCoreBindingFunction("SorviEngine.Shader::EnableKeyword");
    // Checked first because FunctionOf also answers null for an unknown name, and two nulls would
    // compare equal below.
    ASSERT_NE(provided, nullptr);
    EXPECT_EQ(FunctionOf("SorviEngine.Shader::EnableKeyword"), provided);
}
} // namespace

// The conversions every module's bindings share, over the test's runtime.
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "modules/Core/CoreBindingHelpers.h"

namespace
{
TEST(BindingFrameHelpersTest, StringArraysCrossBothWaysWithNullElementsEmpty)
{
    ASSERT_NE(GetMonoTestRuntime().manager, nullptr);
    // The last text ends in a two-byte UTF-8 character, so a conversion that treated bytes as
    // characters would not bring it back unchanged.
    const std::vector<String> texts = {String("first"), String(""), String("dritt\xC3\xA9")};
    ScriptingArrayPtr array = ScriptingStringArrayFromVector(texts);
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(ScriptingArrayLength(array), 3u);

    // A null element reads back as an empty text; the vector is resized to
    // the array whatever it held before.
    ScriptingArraySetRef(array, 1, nullptr);
    std::vector<String> back = {String("stale"), String("stale"), String("stale"), String("stale")};
    ScriptingStringArrayToVector(array, back);
    ASSERT_EQ(back.size(), 3u);
    EXPECT_STREQ(back[0].CStr(), "first");
    EXPECT_STREQ(back[1].CStr(), "");
    EXPECT_STREQ(back[2].CStr(), "dritt\xC3\xA9");

    // The vector still holds three texts here, so being empty afterwards shows that a null array
    // clears it.
    ScriptingStringArrayToVector(nullptr, back);
    EXPECT_TRUE(back.empty());
}

TEST(BindingFrameHelpersTest, BytesCopyIntoOneArrayAndNoBytesGiveLengthZero)
{
    ASSERT_NE(GetMonoTestRuntime().manager, nullptr);
    // The leading zero would cut short a copy that treated the bytes as text, and the values above
    // 0x7F must keep their bits.
    const uint8_t bytes[] = {0, 1, 0xFE, 0xFF, 7};
    ScriptingArrayPtr array = CopyBytesToManagedArray(bytes, sizeof(bytes), CorlibByteClass());
    ASSERT_EQ(ScriptingArrayLength(array), sizeof(bytes));
    EXPECT_EQ(std::memcmp(ScriptingArrayElementPtr(array, 0, 1), bytes, sizeof(bytes)), 0);
    // A null source outweighs the count of 12: the result is an array of length zero.
    EXPECT_EQ(ScriptingArrayLength(CopyBytesToManagedArray(nullptr, 12, CorlibByteClass())), 0u);
}

TEST(BindingFrameHelpersTest, ARequiredNullReferenceRaisesWithTheNullText)
{
    RecordingExceptions exceptions;
    int value = 0;
    {
        ScopedSeamInstall<ScriptingBindingServicesInterface> install(ScriptingBindingServicesSeam(), &exceptions);
        // The valid pointer must leave no record, so the single exception counted below belongs to
        // the null one.
        EXPECT_FALSE(RaiseNullReferenceIfNull(&value));
        EXPECT_TRUE(RaiseNullReferenceIfNull(nullptr));
    }
    ASSERT_EQ(exceptions.raised.size(), 1u);
    EXPECT_EQ(exceptions.raised[0].first, "NullReferenceException");
    EXPECT_EQ(exceptions.raised[0].second, "(null)");
}
} // namespace
