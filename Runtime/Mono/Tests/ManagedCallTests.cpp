/*
 * Runs C# methods of the test assembly through ManagedCall and checks arguments, results, refusals
 * and exceptions, together with the helpers around such calls: fields by offset, string
 * conversion, method search and native functions called from C#. The first fixture swaps the
 * exception log for a recorder during a test, so an exception that ManagedCall logs lands in
 * s_Logged, where the test can look at it. The second fixture adds native functions, which must be
 * registered before managed code calls them. The log limiter is tested outside the fixtures,
 * because it needs the real log core instead of the recorder.
 */
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Scripting/ScriptingBackend.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Behaviours/MonoBehaviour.h"
#include "Runtime/Mono/Scripts/MonoManager.h"
#include "Runtime/Mono/Scripts/MonoScript.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Objects/ModuleRegistration.h"

namespace
{
// Holds its texts as strings of its own, so a record stays readable after the Log call that
// delivered the entry has returned.
struct LoggedException
{
    std::string message;
    std::string stackTrace;
    std::string file;
    int line;
    uint32_t mode;
    const Object* context;
};
// Shared by the recorder and the test bodies. SetUp empties it, so the sizes checked in a test
// count that test's exceptions alone.
std::vector<LoggedException> s_Logged;

class ExceptionRecorder final : public ScriptingExceptionLogInterface
{
public:
    void Log(const LogEntry& entry) override
    {
        s_Logged.push_back({entry.message, entry.stackTrace, entry.file, entry.line, entry.mode, entry.context});
    }
};

class ManagedCallTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running without a managed runtime.
        ASSERT_NE(GetMonoTestRuntime().manager, nullptr);
        s_Logged.clear();
        // The recorder takes the place of the exception log from here until TearDown resets the
        // optional.
        m_RecorderInstall.emplace(ScriptingExceptionLogSeam(), &m_Recorder);
    }
    void TearDown() override { m_RecorderInstall.reset(); }

    static ScriptingClassPtr Probe() { return GetScriptingType("Game.dll", "GameCode", "Probe"); }

    ExceptionRecorder m_Recorder;
    // Declared after the recorder, so it is destroyed before it and the seam is not left pointing
    // at a dead object.
    std::optional<ScopedSeamInstall<ScriptingExceptionLogInterface>> m_RecorderInstall;
};

TEST_F(ManagedCallTest, StaticMethodRunsAndReturnsItsValue)
{
    ManagedCall call(FindScriptingMethodByName(Probe(), "Twice", 1));
    call.AddInt(21);
    ScriptingExceptionPtr exception = nullptr;
    EXPECT_EQ(call.InvokeInt(&exception), 42);
    EXPECT_EQ(exception, nullptr);
}

// The record is reused for a second call once its arguments are cleared; a
// result lands in the caller's slot; a managed string and a pointer are
// passed as themselves.
TEST_F(ManagedCallTest, ClearedArgumentsReuseTheRecordAndResultsLandInTheSlot)
{
    ManagedCall call(FindScriptingMethodByName(Probe(), "Twice", 1));
    call.AddInt(21);
    call.ClearArguments();
    EXPECT_EQ(call.GetArgumentCount(), 0);
    // Clearing resets the count and also the slot, so the earlier 21 cannot be passed on.
    EXPECT_EQ(call.arguments[0], nullptr);
    call.AddInt(5);
    ScriptingObjectPtr result = nullptr;
    ScriptingExceptionPtr exception = nullptr;
    // The return value is the address of the caller's slot, and the boxed result is stored in it.
    EXPECT_EQ(call.InvokeInto(&result, &exception), &result);
    ASSERT_NE(result, nullptr);
    int32_t value = 0;
    // An int result arrives as a boxed object. Unboxing gives the address of the value inside it,
    // which is copied out: twice 5 is 10.
    std::memcpy(&value, ScriptingObjectUnbox(result), sizeof(value));
    EXPECT_EQ(value, 10);

    ManagedCall thrower(FindScriptingMethodByName(Probe(), "Throw", 1));
    // With logging off, the exception reaches the caller through the out parameter alone.
    thrower.logException = false;
    ScriptingStringPtr text = ScriptingStringNewUTF8("passed as it is");
    thrower.AddManagedString(text);
    EXPECT_EQ(thrower.kinds[0], ManagedCall::kArgString);
    EXPECT_EQ(thrower.arguments[0], text);
    // The slot still holds the boxed 10 of the call before. The failed call returns the same
    // address but overwrites the slot with null.
    EXPECT_EQ(thrower.InvokeInto(&result, &exception), &result);
    EXPECT_EQ(result, nullptr) << "a thrown call leaves no result";
    ASSERT_NE(exception, nullptr);
    ScriptingExceptionInfo info;
    GetScriptingExceptionInfo(exception, info);
    // The message starts with the exception's class name without its namespace.
    EXPECT_EQ(std::string(info.message.CStr()), "InvalidOperationException: passed as it is");

    int data = 0;
    thrower.ClearArguments();
    // This call is not invoked. The test looks at how the record keeps a raw pointer: the kind is
    // set, and the argument is the address itself.
    thrower.AddPointer(&data);
    EXPECT_EQ(thrower.kinds[0], ManagedCall::kArgPointer);
    EXPECT_EQ(thrower.arguments[0], &data);
}

// InvokeChecked compares the method with the target before it runs anything. A static method with
// an object and an instance method without one are both refused with a message and a null result.
TEST_F(ManagedCallTest, StaticMethodWithATargetIsRefused)
{
    ScriptingObjectPtr target = ScriptingObjectNew(Probe());
    ASSERT_NE(target, nullptr);
    ManagedCall call;
    // Sets the target together with the method, whereas the constructor used in the other tests
    // leaves the record without a target.
    call.InitForObject(target, FindScriptingMethodByName(Probe(), "Twice", 1));
    call.AddInt(1);
    LogCapture log;
    ScriptingExceptionPtr exception = nullptr;
    EXPECT_EQ(call.InvokeChecked(&exception), nullptr);
    EXPECT_EQ(log.Count("Failed to call static function Twice because an object was provided"), 1u);

    ManagedCall instance(FindScriptingMethodByName(Probe(), "Instance", 0));
    // The refusal is a log message and not an exception, so no exception slot is needed.
    EXPECT_EQ(instance.InvokeChecked(nullptr), nullptr);
    EXPECT_EQ(log.Count("Failed to call instance function Instance because the no object was provided"), 1u);
}

TEST_F(ManagedCallTest, ThrownExceptionIsOneExceptionEntryWithTheContext)
{
    // Any engine object can serve as the context. This one belongs to the test, which destroys it
    // at the end.
    Object* context = Object::Produce<MonoScript>();
    ManagedCall call(FindScriptingMethodByName(Probe(), "Throw", 1));
    call.AddString("broken on purpose");
    // The call carries the context as an instance ID, and the logged entry holds the object that
    // the ID belongs to.
    call.contextInstanceID = context->GetInstanceID();
    ScriptingExceptionPtr exception = nullptr;
    EXPECT_EQ(call.Invoke(&exception), nullptr);
    EXPECT_NE(exception, nullptr);
    // Stops the test before s_Logged[0] is read if nothing was recorded.
    ASSERT_EQ(s_Logged.size(), 1u);
    EXPECT_EQ(s_Logged[0].mode, 0x20104u);
    EXPECT_EQ(s_Logged[0].context, context);
    EXPECT_EQ(s_Logged[0].message, "InvalidOperationException: broken on purpose");
    // The engine assembly's post-processing: one frame a line, no source
    // location without debug information.
    EXPECT_EQ(s_Logged[0].stackTrace.rfind("GameCode.Probe.Throw (System.String message)\n", 0), 0u)
        << s_Logged[0].stackTrace;
    EXPECT_EQ(s_Logged[0].file, "");
    EXPECT_EQ(s_Logged[0].line, -1);

    // Cleared logging leaves the exception to the caller.
    ManagedCall quiet(FindScriptingMethodByName(Probe(), "Throw", 1));
    quiet.AddString("quiet");
    quiet.logException = false;
    quiet.Invoke(&exception);
    EXPECT_NE(exception, nullptr);
    // Still the one entry of the first call, so the quiet call added none.
    EXPECT_EQ(s_Logged.size(), 1u);
    DestroyObjectInstance(context);
}

// A field is reached at the runtime's offset for the object's class, not at
// the end of the object header: the pointer after another field (inherited
// too) is written where managed code reads it, and the field before it keeps
// its value.
TEST_F(ManagedCallTest, FieldsAreReachedAtTheRuntimesOffsets)
{
    // The methods are looked up on the base class and run on objects of both classes, which shows
    // that the offset holds for an inherited field as well.
    ScriptingClassPtr base = GetScriptingType("Game.dll", "GameCode", "PointerAfterAnotherField");
    ASSERT_NE(base, nullptr);
    for (const char* name : {"PointerAfterAnotherField", "InheritedPointer"})
    {
        SCOPED_TRACE(name);
        ScriptingClassPtr klass = GetScriptingType("Game.dll", "GameCode", name);
        ScriptingObjectPtr object = ScriptingObjectNewAndConstruct(klass);
        ASSERT_NE(object, nullptr);
        // The address would equal the end of the header if m_Ptr were the first field. The
        // difference proves that another field lies before it.
        EXPECT_NE(ScriptingObjectFieldAddress(object, "m_Ptr"),
                  reinterpret_cast<char*>(object) + ScriptingObjectHeaderSize());
        EXPECT_TRUE(ScriptingObjectWriteField<intptr_t>(object, "m_Ptr", 0x1234));
        EXPECT_EQ(ScriptingObjectReadField<intptr_t>(object, "m_Ptr"), 0x1234);
        ScriptingExceptionPtr exception = nullptr;
        // Managed code reads both fields back: Pointer must return what was written, and Before
        // must still return 5, which it would not if the write had hit the wrong place.
        for (const auto& [method, expected] : {std::pair<const char*, int64_t>{"Pointer", 0x1234}, {"Before", 5}})
        {
            ScriptingObjectPtr boxed =
                ScriptingMethodInvoke(FindScriptingMethodByName(base, method, 0).method, object, nullptr, &exception);
            ASSERT_EQ(exception, nullptr);
            EXPECT_EQ(*static_cast<int64_t*>(ScriptingObjectUnbox(boxed)), expected) << method;
        }
        // An unknown field name gives a null address and a refused write, so callers can probe for
        // a field.
        EXPECT_EQ(ScriptingObjectFieldAddress(object, "m_Missing"), nullptr);
        EXPECT_FALSE(ScriptingObjectWriteField<intptr_t>(object, "m_Missing", 1));
    }
    EXPECT_EQ(ScriptingObjectFieldAddress(nullptr, "m_Ptr"), nullptr);
}

TEST_F(ManagedCallTest, ConstructorsRunAndAThrowingOneIsLogged)
{
    ScriptingClassPtr constructed = GetScriptingType("Game.dll", "GameCode", "Constructed");
    ScriptingObjectPtr object = ScriptingObjectNewAndConstruct(constructed);
    ASSERT_NE(object, nullptr);
    int32_t value = 0;
    // Reads the field straight from memory at the runtime's offset. It holds 7 because the
    // constructor ran; memory that was merely allocated would hold 0.
    memcpy(&value,
           reinterpret_cast<char*>(object) +
               ScriptingFieldGetOffset(ScriptingClassGetFieldFromName(constructed, "value")),
           sizeof(value));
    EXPECT_EQ(value, 7);
    // The object header is two pointers long, which makes 16 bytes in a 64-bit process.
    EXPECT_EQ(ScriptingObjectHeaderSize(), 2 * sizeof(void*));

    ScriptingObjectPtr thrown =
        ScriptingObjectNewAndConstruct(GetScriptingType("Game.dll", "GameCode", "ThrowingConstructor"));
    // The object is returned even though its constructor threw. The exception goes to the log, so
    // a caller cannot detect it from the pointer.
    EXPECT_NE(thrown, nullptr);
    // One entry in all, so the first constructor logged nothing.
    ASSERT_EQ(s_Logged.size(), 1u);
    EXPECT_EQ(s_Logged[0].message, "ArgumentException: no construction");

    LogCapture log;
    // A call without a method is reported and gives null.
    ManagedCall missing(ScriptingMethod{});
    EXPECT_EQ(missing.InvokeChecked(nullptr), nullptr);
    EXPECT_EQ(log.Count("Failed to call function because it was null"), 1u);
}

TEST_F(ManagedCallTest, ThirteenthArgumentIsRefused)
{
    ManagedCall call(FindScriptingMethodByName(Probe(), "Twice", 1));
    // Fills the record to its limit of 12 with the arguments 0 to 11.
    for (int i = 0; i < ManagedCall::kMaxArguments; ++i)
        call.AddInt(i);
    LogCapture log;
    // The thirteenth argument is dropped with a message, and the count stays at 12.
    call.AddInt(12);
    EXPECT_EQ(call.GetArgumentCount(), ManagedCall::kMaxArguments);
    EXPECT_EQ(call.AddBool(true), -1);
    // One message for each of the two refused arguments, the int and the bool.
    EXPECT_EQ(log.Messages().size(), 2u);
    EXPECT_NE(log.Messages()[0].find("at most 12 arguments"), std::string::npos) << log.Messages()[0];
}

// Bindings called from C#: one returns a value, one raises with engine
// objects alive on its stack.
int32_t NativeAdd(int32_t a, int32_t b)
{
    return a + b;
}

// The length selects the case: a positive one raises the engine's exception with a message of that
// many characters, and 0 raises a null reference exception. It must not be negative, because it is
// converted to an unsigned size.
void NativeRaise(int32_t length)
{
    const String owned(std::string(static_cast<size_t>(length), 'x').c_str());
    std::vector<std::string> alsoOwned(3, "kept on the heap until the binding returns");
    if (length > 0)
        RaiseSorviException("%s", owned.CStr());
    else
        RaiseNullReferenceException();
}

// Inherits the recorder, so a test can also check that an exception caught by the script was not
// logged.
class BindingTest : public ManagedCallTest
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_NE(GetMonoTestRuntime().manager, nullptr);
        // The runtime matches a native function to its C# declaration by this name, made of
        // namespace, class and method.
        ScriptingAddInternalCall("GameCode.Probe::NativeAdd", reinterpret_cast<const void*>(&NativeAdd));
        ScriptingAddInternalCall("GameCode.Probe::NativeRaise", reinterpret_cast<const void*>(&NativeRaise));
    }

    // The C# method catches what the binding raises and returns a description made of the class,
    // the length of the message and the assembly. The exception slot stays null here because the
    // script has handled it.
    static std::string CatchNative(int length)
    {
        ManagedCall call(FindScriptingMethodByName(Probe(), "CatchNative", 1));
        call.AddInt(length);
        ScriptingExceptionPtr exception = nullptr;
        ScriptingObjectPtr result = call.Invoke(&exception);
        EXPECT_EQ(exception, nullptr);
        // A string is an object in its own right, so the result is converted directly and not
        // unboxed.
        return ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(result)).CStr();
    }
};

TEST_F(BindingTest, InternalCallReturnsItsValueToManagedCode)
{
    ManagedCall call(FindScriptingMethodByName(Probe(), "CallNativeAdd", 2));
    call.AddInt(40);
    call.AddInt(2);
    // The numbers go from C++ to the script and from there back into NativeAdd, and 40 + 2 returns
    // the same way.
    EXPECT_EQ(call.InvokeInt(nullptr), 42);
}

TEST_F(BindingTest, RaisedExceptionsReachTheScriptAfterTheBindingReturns)
{
    // A 6,000-character message arrives cut to 5,119; the exception class is
    // the engine assembly's.
    EXPECT_EQ(CatchNative(6000), "SorviEngine.SorviException:5119:SorviEngine");
    EXPECT_EQ(CatchNative(10), "SorviEngine.SorviException:10:SorviEngine");
    EXPECT_EQ(CatchNative(0), "System.NullReferenceException:0:mscorlib");
    // Under AddressSanitizer the binding's strings would show as leaks had the
    // runtime unwound past them.
    EXPECT_TRUE(s_Logged.empty());
}

TEST_F(ManagedCallTest, StringsConvertThroughBothPaths)
{
    // One text has exactly 256 characters and the next has one more. The third has two letters
    // that take two bytes each in UTF-8, and an empty string is checked in the loop as well.
    const std::string ascii(256, 'a');
    const std::string longer(257, 'b');
    const std::string wide = "gr\xc3\xbc\xc3\x9f dich";
    for (const std::string& text : {ascii, longer, wide, std::string()})
        EXPECT_EQ(ScriptingStringToUTF8(ScriptingStringNewUTF8(text.c_str())).CStr(), text);
    // A null managed string reads as empty text.
    EXPECT_STREQ(ScriptingStringToUTF8(nullptr).CStr(), "");
}

// Text the runtime would refuse becomes U+FFFD in each bad byte's place, never
// an empty string; a managed string's zero characters and unpaired
// surrogates reach the engine as a zero byte and U+FFFD.
TEST_F(ManagedCallTest, StringsThatAreNotWellFormedKeepTheRest)
{
    // The literals are split because a hex escape takes in all hex digits that follow: written as
    // one piece, the "cd" would become part of the escape.
    const std::string replaced = "ab\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
                                 "cd";
    // ED A0 80 is a surrogate written as UTF-8, which is not allowed. Each of its three bytes
    // becomes a U+FFFD of its own, so three stand between "ab" and "cd".
    EXPECT_EQ(ScriptingStringToUTF8(ScriptingStringNewUTF8("ab\xED\xA0\x80"
                                                           "cd"))
                  .CStr(),
              replaced);
    // The length is given because the text has a zero byte in it: a, zero, the invalid FF and b
    // make 4.
    const String counted = ScriptingStringToUTF8(ScriptingStringNewLength("a\0\xFF"
                                                                          "b",
                                                                          4));
    // The FF grew to the three bytes of U+FFFD, so the result has 1 + 1 + 3 + 1 = 6 bytes. It is
    // compared by length because CStr alone would stop at the zero.
    EXPECT_EQ(std::string(counted.CStr(), counted.Length()), std::string("a\0\xEF\xBF\xBD"
                                                                         "b",
                                                                         6));

    // 0xD800 is the first half of a surrogate pair, and "y" is not a second half. The closing 0
    // ends the text.
    const uint16_t units[] = {'x', 0xD800, 'y', 0};
    const String lone = ScriptingStringToUTF8(ScriptingStringNewUTF16(units));
    EXPECT_STREQ(lone.CStr(), "x\xEF\xBF\xBDy");
}

TEST_F(ManagedCallTest, MethodSearchFilters)
{
    ScriptingClassPtr probe = Probe();
    EXPECT_FALSE(FindScriptingMethod(probe, "Instance", -1, kScriptingMethodInstanceOnly).IsNull());
    EXPECT_TRUE(FindScriptingMethod(probe, "Instance", -1, kScriptingMethodStaticOnly).IsNull());
    // No method is both an instance and a static method, so the two filters together leave
    // nothing.
    EXPECT_TRUE(
        FindScriptingMethod(probe, "Twice", -1, kScriptingMethodInstanceOnly | kScriptingMethodStaticOnly).IsNull());
    // The generic definition comes first among the class's methods.
    std::vector<ScriptingMethod> methods;
    GetClassMethods(probe, methods);
    // Finds the first method called Pick in declaration order. The check below shows that it is
    // the generic one, which is what makes the search that follows meaningful.
    auto first =
        std::find_if(methods.begin(), methods.end(),
                     [](const ScriptingMethod& m) { return strcmp(ScriptingMethodGetName(m.method), "Pick") == 0; });
    ASSERT_NE(first, methods.end());
    constexpr int kMethodTypeParameter = 0x1e; // MONO_TYPE_MVAR
    EXPECT_EQ(ScriptingTypeGetKind(ScriptingMethodGetParamType(first->method, 0)), kMethodTypeParameter);
    // The search has to pass over the generic definition, although it has the same name and comes
    // first.
    const ScriptingMethod pick = FindScriptingMethod(probe, "Pick", 1, kScriptingMethodStaticOnly);
    ASSERT_FALSE(pick.IsNull());
    ManagedCall call(pick);
    call.AddInt(0);
    EXPECT_EQ(call.InvokeInt(nullptr), 2); // the plain overload
    // ToString is declared by System.Object only.
    EXPECT_FALSE(FindScriptingMethod(probe, "ToString", 0, 0).IsNull());
    EXPECT_TRUE(FindScriptingMethod(probe, "ToString", 0, kScriptingMethodNoBaseClasses).IsNull());
}
} // namespace

namespace
{
// A script that throws in every frame: the log core's path lets through an
// entry identical to one of the last second once (the rest are counted on
// the console), and an entry that differs in its message or its stack trace
// is its own.
TEST(ScriptingExceptionLogTest, AnEntryIdenticalToOneOfTheLastSecondIsHeldBack)
{
    // Used directly and not through the seam, so the entries take the log core's path.
    LogCoreScriptingExceptionLog exceptions;
    LogCapture log;
    const auto entry = [](const std::string& message, const char* stack)
    { return LogEntry{message.c_str(), stack, stack, 0, "", 0, 0x20104, nullptr, 0, 0}; };
    // The limiter is the process's: each run logs messages of its own.
    static int s_Run = 0;
    // The run number makes the messages new when the test is repeated in one process; otherwise
    // entries of the last run could hold back those of this one.
    const std::string run = " (run " + std::to_string(++s_Run) + ")";
    const std::string everyFrame = "HeldBackException: thrown every frame" + run;
    const std::string once = "HeldBackException: thrown once" + run;
    // Fifty identical entries should come through as one. The FixedUpdate entry has the same
    // message but another stack trace, so it counts separately and the expected minimum is 2.
    for (int i = 0; i < 50; ++i)
        exceptions.Log(entry(everyFrame, "Probe.Update ()\n"));
    exceptions.Log(entry(everyFrame, "Probe.FixedUpdate ()\n"));
    exceptions.Log(entry(once, "Probe.Update ()\n"));
    // One, or a few more when the machine took more than a second for the loop.
    const size_t repeated = log.Count(everyFrame.c_str());
    EXPECT_GE(repeated, 2u);
    EXPECT_LE(repeated, 10u);
    EXPECT_EQ(log.Count(once.c_str()), 1u);
}
} // namespace
