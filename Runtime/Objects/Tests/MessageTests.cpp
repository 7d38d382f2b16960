/*
 * Checks the built-in script messages, the pass that sorts and numbers a message list, and the
 * table that routes a message to a handler by class index and message id. The plain tests read the
 * process-wide message list or finalize a small list of their own. The dispatch tests share a
 * fixture with a private type registry of five classes and three messages. They set handlers, call
 * Build, and then deliver messages or query the table. The handlers append to one static list of
 * calls, so a test that compares deliveries clears it first.
 */
#include <cstring>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"

namespace
{
// Linear search that returns the first message with this name. The result is null when the name is
// unknown, so callers have to check it before use.
const ScriptMessageID* FindMessage(const char* name)
{
    for (const ScriptMessageID* m : GetMessageList())
        if (std::strcmp(m->GetName(), name) == 0)
            return m;
    return nullptr;
}

// A message's id is its index in the list. The masked messages come first, sorted by name, and the
// unmasked ones follow in a second sorted run that starts at id 12.
TEST(ScriptMessageTest, BuiltinMessagesHaveTheirIds)
{
    const DynamicArray<ScriptMessageID*>& list = GetMessageList();
    ASSERT_EQ(list.Size(), 64u);
    EXPECT_EQ(GetMaskedMessageCount(), 12);
    const char* masked[] = {"OnAnimatorIK",        "OnAnimatorMove",     "OnCollisionEnter", "OnCollisionEnter2D",
                            "OnCollisionExit",     "OnCollisionExit2D",  "OnCollisionStay",  "OnCollisionStay2D",
                            "OnDidVelocityChange", "OnTransformChanged", "OnTriggerStay",    "OnWillRenderObject"};
    // These ids double as bit positions in the message mask, so a new masked message shifts the
    // ids and bits of those sorted after it.
    for (int id = 0; id < 12; ++id)
        EXPECT_STREQ(GetMessageByID(id)->GetName(), masked[id]);
    EXPECT_STREQ(GetMessageByID(12)->GetName(), "ForceRecreateCollider");
    EXPECT_STREQ(GetMessageByID(13)->GetName(), "OnAnimatorMoveBuiltin");
    EXPECT_STREQ(GetMessageByID(63)->GetName(), "OnTriggerStay2D");
    // The last valid id is 63. One past it gives null instead of an entry.
    EXPECT_EQ(GetMessageByID(64), nullptr);

    std::set<std::string> names;
    for (size_t i = 0; i < list.Size(); ++i)
    {
        names.insert(list[i]->GetName());
        EXPECT_EQ(list[i]->GetMessageID(), static_cast<int32_t>(i));
        EXPECT_EQ(list[i]->HasOption(ScriptMessageID::kUseMessageMask), i < 12);
        // Index 0 has no predecessor, and the name order restarts at 12: "OnWillRenderObject" at
        // 11 sorts after "ForceRecreateCollider" at 12, so that pair would fail the comparison.
        if (i > 0 && i != 12)
        {
            EXPECT_LT(std::strcmp(list[i - 1]->GetName(), list[i]->GetName()), 0);
        }
    }
    // Strict order inside the two runs does not rule out a name that occurs once in each of them.
    // The set does.
    EXPECT_EQ(names.size(), 64u);
}

TEST(ScriptMessageTest, BuiltinMessagesHaveTheirOptionsAndParameters)
{
    // The options are compared as a whole bit set. Value 8 is the mask option and 1 sends the
    // message to scripts, so OnTriggerStay with 9 has both, while OnTransformChanged with 8 stays
    // in native code.
    const struct
    {
        const char* name;
        uint32_t options;
        const TypeDescriptor* parameter;
        const char* scriptParameter;
    } table[] = {
        {"OnDidModifyMotion", 0, nullptr, nullptr},
        {"OnDidRemoveComponent", 0, TypeOf<Component>(), nullptr},
        {"OnDidModifyMeshDelete", 0, TypeOf<Mesh>(), nullptr},
        {"OnSetPolygon2D", 0, TypeOf<Polygon2D>(), nullptr},
        {"OnSpriteTilingPropertyChange", 0, TypeOf<SpriteTilingProperty>(), nullptr},
        {"OnAnimatorMoveBuiltin", 0, TypeOf<RootMotionData>(), nullptr},
        {"OnBecameVisible", 1, nullptr, nullptr},
        {"OnControllerColliderHit", 1, TypeOf<MonoObjectValueType>(), nullptr},
        {"OnParticleCollision", 1, TypeOf<GameObject>(), nullptr},
        {"OnTriggerEnter", 1, TypeOf<Collider>(), nullptr},
        {"OnJointBreak", 1, TypeOf<float>(), nullptr},
        {"OnFailedToConnect", 1, TypeOf<int>(), "NetworkConnectionError"},
        {"OnDisconnectedFromMasterServer", 1, TypeOf<int>(), "NetworkDisconnection"},
        {"OnMasterServerEvent", 1, TypeOf<int>(), "MasterServerEvent"},
        {"OnPlayerConnected", 1, TypeOf<int>(), "NetworkPlayer"},
        {"OnTerrainChanged", 1, TypeOf<int>(), "TerrainChangedFlags"},
        {"OnLevelWasLoaded", 1, TypeOf<int>(), nullptr},
        {"OnTriggerExit2D", 1, TypeOf<Collider2D>(), nullptr},
        {"OnJointBreak2D", 1, TypeOf<Joint2D>(), nullptr},
        {"OnApplicationFocus", 1, TypeOf<bool>(), nullptr},
        {"OnPreRender", 5, nullptr, nullptr},
        {"OnTransformChanged", 8, TypeOf<int>(), nullptr},
        {"OnTriggerStay", 9, TypeOf<Collider>(), nullptr},
        {"OnCollisionExit", 9, TypeOf<Collision>(), nullptr},
        {"OnCollisionStay2D", 9, TypeOf<Collision2D>(), "Collision2D"},
        {"OnDidVelocityChange", 12, TypeOf<Vector3f>(), nullptr},
        {"OnWillRenderObject", 13, nullptr, nullptr},
        {"OnAnimatorIK", 13, TypeOf<int>(), nullptr},
    };
    for (const auto& row : table)
    {
        SCOPED_TRACE(row.name);
        // The lookup has to be an ASSERT because the lines below dereference the result. A missing
        // name therefore ends the whole test, and the trace above tells which row it was.
        const ScriptMessageID* m = FindMessage(row.name);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->GetOptions(), row.options);
        EXPECT_EQ(m->GetParameterType(), row.parameter);
        if (row.scriptParameter == nullptr)
        {
            EXPECT_EQ(m->GetScriptParameterTypeName(), nullptr);
        }
        else
        {
            EXPECT_STREQ(m->GetScriptParameterTypeName(), row.scriptParameter);
        }
    }
    // Same parameter type, but only the masked one has a mask bit.
    EXPECT_EQ(kOnTriggerStay.GetMaskBit(), 1u << 10);
    // OnTriggerStay has id 10, hence 1 << 10 = 1024 above. An unmasked message reports 0 instead
    // of a shift by its id, which could go past 31.
    EXPECT_EQ(kOnTriggerEnter.GetMaskBit(), 0u);
    EXPECT_FALSE(kOnTransformChanged.HasOption(ScriptMessageID::kSendToScripts));
}

// Two definitions share a name but differ in options, parameter type and script type name. Each
// difference is logged, and neither definition is dropped from the numbering.
TEST(ScriptMessageTest, ConflictingDefinitionsAreReportedAndKept)
{
    ObjectLogCapture log;
    ScriptMessageID a("TestConflict", 1, TypeOf<int>(), "Alpha");
    ScriptMessageID b("TestConflict", 0, TypeOf<bool>(), "Beta");
    ScriptMessageID masked("TestZMasked", 8);
    ScriptMessageID c("TestAnother", 0);
    DynamicArray<ScriptMessageID*> list(kMemTest);
    // The list holds pointers, so finalizing writes the ids into the four local messages
    // themselves.
    for (ScriptMessageID* m : {&a, &b, &masked, &c})
        list.PushBack(m);
    EXPECT_EQ(MessageDispatchTable::FinalizeMessageList(list), 1);
    const std::string definitions = "There are conflicting definitions of the message: TestConflict. The parameter "
                                    "of one message has to be the same across all definitions of that message.";
    EXPECT_EQ(log.Count(definitions), 2u); // parameter type and script type name
    EXPECT_EQ(log.Count("There are conflicting options of the message: TestConflict"), 1u);
    // The masked message gets id 0 although its name sorts last, because the masked group precedes
    // the others. "TestAnother" then leads the unmasked group with id 1.
    EXPECT_EQ(masked.GetMessageID(), 0);
    EXPECT_EQ(c.GetMessageID(), 1);
    // Checking the sum 2 + 3 leaves open which of the two equal names sorts first.
    EXPECT_EQ(a.GetMessageID() + b.GetMessageID(), 5); // both kept, ids 2 and 3
}

// Dispatch over a class tree of its own:
//   Object -> Base -> Derived -> MoreDerived, Object -> Script.
struct DispatchFixture : ::testing::Test
{
    // The order matters: the runtime indices are assigned once all five classes are registered,
    // and the table is initialized last, from the indexed registry and the filled message list.
    DispatchFixture()
    {
        object = Add("Object", 0, nullptr);
        base = Add("Base", 1, object);
        derived = Add("Derived", 2, base);
        moreDerived = Add("MoreDerived", 3, derived);
        script = Add("Script", 4, object);
        registry.InitializeRuntimeTypeIndices();
        for (ScriptMessageID* m : {&plain, &toScripts, &withInt})
            messages.PushBack(m);
        table.Init(&registry, object, messages);
    }

    TypeDescriptor* Add(const char* name, int32_t id, TypeDescriptor* parent)
    {
        // A deque keeps the addresses of its elements when it grows at the end. The registry, the
        // fixture's pointers and the parent links all refer to these records, which a growing
        // vector would move.
        records.emplace_back();
        TypeRegistration r;
        r.base = parent;
        r.className = name;
        r.persistentId = id;
        r.descriptor = &records.back();
        registry.RegisterType(r);
        return &records.back();
    }

    // The handlers are plain functions without access to the fixture, so they report through this
    // static list. It outlives a single test.
    static inline std::vector<std::string> calls;
    static void BaseHandler(Object*, int id, MessagePayload&) { calls.push_back("base:" + std::to_string(id)); }
    static void OwnHandler(Object*, int id, MessagePayload&) { calls.push_back("own:" + std::to_string(id)); }
    static void IntHandler(Object*, int, MessagePayload& data)
    {
        calls.push_back("int:" + std::to_string(data.GetInt()));
    }
    static void General(Object*, int id, MessagePayload&) { calls.push_back("general:" + std::to_string(id)); }
    // The answer CanHandle gives, which a test sets right before it asks.
    static inline bool scriptImplements = false;
    static bool CanHandle(Object*, int, MessagePayload&) { return scriptImplements; }

    // The class is chosen by the type index passed in, not by the receiver. One bare Object can
    // therefore stand for an instance of whichever class is under test.
    void Deliver(const TypeDescriptor* type, const ScriptMessageID& m, MessagePayload data = MessagePayload::None())
    {
        Object receiver(kMemTest, kCreateObjectDefault);
        table.DeliverToObjectOfType(&receiver, type->runtimeIndex, m.GetMessageID(), data);
    }

    std::deque<TypeDescriptor> records;
    TypeRegistry registry;
    DynamicArray<ScriptMessageID*> messages{kMemTest};
    ScriptMessageID plain{"TestPlain", 0};
    ScriptMessageID toScripts{"TestToScripts", 1};
    ScriptMessageID withInt{"TestWithInt", 0, TypeOf<int>()};
    // Members are destroyed in reverse order, so the table goes before the messages and the
    // registry that its Init was given.
    MessageDispatchTable table;
    TypeDescriptor* object;
    TypeDescriptor* base;
    TypeDescriptor* derived;
    TypeDescriptor* moreDerived;
    TypeDescriptor* script;
};

// Derived has no handler of its own and gets Base's, MoreDerived replaces it, and Object lies
// above Base and has none. Five deliveries therefore leave four calls: the one to Object is
// dropped without an error.
TEST_F(DispatchFixture, HandlersAreInheritedUnlessOverridden)
{
    calls.clear();
    table.SetMessageHandler(base, plain, &BaseHandler, nullptr);
    table.SetMessageHandler(moreDerived, plain, &OwnHandler, nullptr);
    table.SetMessageHandler(base, withInt, &IntHandler, TypeOf<int>());
    // Handlers are set before Build, which works out what each class inherits.
    table.Build();
    EXPECT_FALSE(table.HasHandler(object->runtimeIndex, plain.GetMessageID()));
    EXPECT_TRUE(table.HasHandler(derived->runtimeIndex, plain.GetMessageID()));
    Deliver(base, plain);
    Deliver(derived, plain);
    Deliver(moreDerived, plain);
    Deliver(object, plain);
    Deliver(derived, withInt, MessagePayload::WithInt(42));
    const std::string id = std::to_string(plain.GetMessageID());
    EXPECT_EQ(calls, (std::vector<std::string>{"base:" + id, "base:" + id, "own:" + id, "int:42"}));
}

// The general handler fills the entry for the message whose options include 1 and leaves the one
// with options 0 empty, so delivering the latter calls nothing.
TEST_F(DispatchFixture, GeneralHandlerReceivesOnlyScriptMessages)
{
    calls.clear();
    table.SetGeneralHandler(script, &General, &CanHandle);
    table.Build();
    EXPECT_TRUE(table.HasHandler(script->runtimeIndex, toScripts.GetMessageID()));
    EXPECT_FALSE(table.HasHandler(script->runtimeIndex, plain.GetMessageID()));
    Deliver(script, plain);
    Deliver(script, toScripts);
    EXPECT_EQ(calls, (std::vector<std::string>{"general:" + std::to_string(toScripts.GetMessageID())}));

    Object receiver(kMemTest, kCreateObjectDefault);
    scriptImplements = false;
    EXPECT_FALSE(table.CanHandleMessage(&receiver, script->runtimeIndex, toScripts));
    // The callback's answer counts only where the class has a handler: with true, the script
    // message can be handled but the plain one still cannot.
    scriptImplements = true;
    EXPECT_TRUE(table.CanHandleMessage(&receiver, script->runtimeIndex, toScripts));
    EXPECT_FALSE(table.CanHandleMessage(&receiver, script->runtimeIndex, plain));
}

// The handler is registered for float while the message carries an int. Build rejects the entry
// for Derived and again for MoreDerived, which would have inherited it.
TEST_F(DispatchFixture, MismatchedParameterTypeIsReportedPerClassAndNeverDelivered)
{
    calls.clear();
    ObjectLogCapture log;
    table.SetMessageHandler(derived, withInt, &IntHandler, TypeOf<float>());
    table.Build();
    for (const TypeDescriptor* type : {derived, moreDerived})
    {
        const std::string text =
            "The message: TestWithInt in the class with type index: " + std::to_string(type->runtimeIndex) +
            " uses a parameter type that is different from the message's parameter type: "
            "float != int.";
        EXPECT_EQ(log.Count(text), 1u) << type->className;
        EXPECT_FALSE(table.HasHandler(type->runtimeIndex, withInt.GetMessageID()));
    }
    EXPECT_EQ(log.Messages().size(), 2u);
    // The payload has the message's own type, yet nothing is called, because the rejected entry
    // was left empty.
    Deliver(derived, withInt, MessagePayload::WithInt(1));
    EXPECT_TRUE(calls.empty());
}

TEST_F(DispatchFixture, ClearedTableHandlesNothing)
{
    table.SetMessageHandler(base, plain, &BaseHandler, nullptr);
    table.Build();
    EXPECT_EQ(table.GetClassCount(), 5u);
    EXPECT_EQ(table.GetMessageCount(), 3u);
    // Asking a cleared table with an index that was valid before has to answer false.
    table.Clear();
    EXPECT_FALSE(table.HasHandler(base->runtimeIndex, plain.GetMessageID()));
    EXPECT_FALSE(table.IsBuilt());
}

TEST(MessagePayloadTest, ValuesRoundTrip)
{
    EXPECT_EQ(MessagePayload::WithInt(-7).GetInt(), -7);
    EXPECT_EQ(MessagePayload::WithInt(-7).type, TypeOf<int>());
    EXPECT_FLOAT_EQ(MessagePayload::WithFloat(2.5f).GetFloat(), 2.5f);
    EXPECT_TRUE(MessagePayload::WithBool(true).GetBool());
    // A pointer payload carries the address itself, so the receiver works on the caller's object,
    // which has to outlive the delivery.
    int target = 0;
    EXPECT_EQ(MessagePayload::WithPointer(TypeOf<int>(), &target).GetPointer<int>(), &target);
    EXPECT_EQ(MessagePayload::None().type, nullptr);
}
} // namespace
