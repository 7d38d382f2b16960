/*
 * Exercises the type registry on small registries filled by hand: numbering of types, lookup by id
 * and name, placeholders for unknown ids, class callbacks and the capacity limit. Tests that need
 * a tree build a Hierarchy, whose constructor registers nine records and then numbers them; the
 * others fill a LocalRegistry directly. Expected values depend on that order: register everything
 * first, then call InitializeRuntimeTypeIndices, then compare indices or ranges. The callback test
 * shares one call list with plain functions. The last test reads the process-wide registry
 * instead, so the test program must have built its type system before it runs.
 */
#include <cstring>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Utilities/Tests/TerminateCapture.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Objects/TypeRegistry.h"

namespace
{
// A registry of its own with descriptor records of its own, so that tests can
// register freely without touching the process's classes.
class LocalRegistry
{
public:
    // Registers one class and returns its record, which later calls can pass as base. The name is
    // not copied here, so the caller keeps the string alive as long as the registry is used.
    TypeDescriptor* Add(const char* name, int32_t id, TypeDescriptor* base = nullptr, bool isAbstract = false,
                        TypeCallback init = nullptr, TypeCallback postInit = nullptr, TypeCallback cleanup = nullptr)
    {
        m_Records.emplace_back();
        // Growing a deque at its end leaves existing elements where they are, so the pointer given
        // to the registry and the caller stays valid. A vector could move the records and leave
        // both dangling.
        TypeDescriptor* record = &m_Records.back();
        TypeRegistration r;
        r.base = base;
        r.className = name;
        r.persistentId = id;
        // Roots get size 0 and derived classes 16: "Object" and "int" register with 0,
        // "GameObject" with 16.
        r.size = base != nullptr ? 16 : 0;
        r.isAbstract = isAbstract;
        r.descriptor = record;
        r.initCallback = init;
        r.postInitCallback = postInit;
        r.cleanupCallback = cleanup;
        registry.RegisterType(r);
        return record;
    }

    TypeRegistry registry;

private:
    std::deque<TypeDescriptor> m_Records;
};

// Object at the root with a small hierarchy below it and one value type.
struct Hierarchy
{
    explicit Hierarchy(bool reversed)
    {
        // Each case stores its record in a member that later cases pass as base. Running a case
        // before that of its base would pass null and turn the class into a root.
        auto add = [&](int i)
        {
            switch (i)
            {
            case 0:
                object = reg.Add("Object", 0, nullptr, true);
                break;
            case 1:
                editorExtension = reg.Add("EditorExtension", 18, object, true);
                break;
            case 2:
                gameManager = reg.Add("GameManager", 9, object, true);
                break;
            case 3:
                gameObject = reg.Add("GameObject", 1, editorExtension);
                break;
            case 4:
                component = reg.Add("Component", 2, editorExtension);
                break;
            case 5:
                behaviour = reg.Add("Behaviour", 8, component, true);
                break;
            case 6:
                // This name and "Zeta" separate byte order from alphabetical order: 'Z' is 0x5A
                // and 'a' is 0x61, so "Zeta" comes first, while a comparison that ignores case
                // would put "alpha" first.
                lower = reg.Add("alpha", 5000, object);
                break;
            case 7:
                upper = reg.Add("Zeta", 5001, object);
                break;
            case 8:
                valueType = reg.Add("int", 100000);
                break;
            }
        };
        // Bases are needed before their children only for the records'
        // pointers; the registry itself does not depend on the order.
        if (!reversed)
            for (int i = 0; i <= 8; ++i)
                add(i);
        else
            for (int i : {8, 0, 2, 1, 7, 6, 4, 5, 3})
                add(i);
        // Numbering comes after the last registration because counts cover whole subtrees: without
        // "alpha", Object would count 7 types instead of 8.
        reg.registry.InitializeRuntimeTypeIndices();
    }

    LocalRegistry reg;
    TypeDescriptor* object = nullptr;
    TypeDescriptor* editorExtension = nullptr;
    TypeDescriptor* gameManager = nullptr;
    TypeDescriptor* gameObject = nullptr;
    TypeDescriptor* component = nullptr;
    TypeDescriptor* behaviour = nullptr;
    TypeDescriptor* lower = nullptr;
    TypeDescriptor* upper = nullptr;
    TypeDescriptor* valueType = nullptr;
};

// A type's index and count describe the block of indices its subtree fills. EditorExtension has
// index 1 and count 4, so it covers 1 to 4: itself, Component, Behaviour and GameObject.
// GameManager, its next sibling, therefore starts at 5.
TEST(TypeRegistryTest, RuntimeIndicesArePreOrderByNameWithSubtreeCounts)
{
    Hierarchy h(false);
    // Object's children in byte order: "EditorExtension", "GameManager", "Zeta", "alpha".
    struct Expected
    {
        const TypeDescriptor* type;
        uint32_t index;
        uint32_t count;
    };
    const Expected expected[] = {
        {h.object, 0, 8},    {h.editorExtension, 1, 4}, {h.component, 2, 2},
        {h.behaviour, 3, 1}, {h.gameObject, 4, 1},      {h.gameManager, 5, 1},
        {h.upper, 6, 1},     {h.lower, 7, 1},           {h.valueType, 8, 1},
    };
    for (const Expected& e : expected)
    {
        SCOPED_TRACE(e.type->className);
        EXPECT_EQ(e.type->runtimeIndex, e.index);
        EXPECT_EQ(e.type->subtreeCount, e.count);
        EXPECT_EQ(h.reg.registry.GetTypeByRuntimeIndex(e.index), e.type);
    }
    // Object's tree gives 8 types and the separate root "int" adds one.
    EXPECT_EQ(h.reg.registry.GetRuntimeTypeCount(), 9u);
}

TEST(TypeRegistryTest, RangesHoldExactlyTheDescendants)
{
    Hierarchy h(false);
    const TypeDescriptor* all[] = {h.object,    h.editorExtension, h.gameManager, h.gameObject, h.component,
                                   h.behaviour, h.lower,           h.upper,       h.valueType};
    // Compares all 81 ordered pairs with a plain walk up the base pointers, so a range that is one
    // too long or too short shows up as a wrong pair.
    for (const TypeDescriptor* a : all)
    {
        for (const TypeDescriptor* b : all)
        {
            bool derives = false;
            // The walk starts at b itself, so a type counts as a kind of itself.
            for (const TypeDescriptor* t = b; t != nullptr; t = t->base)
                derives |= t == a;
            EXPECT_EQ(b->IsKindOf(a), derives) << b->className << " of " << a->className;
        }
    }
}

// The second hierarchy registers "int" first and GameManager before EditorExtension, yet the
// indices must match. Indices are compared rather than pointers, since each hierarchy has its own
// records.
TEST(TypeRegistryTest, IndicesDoNotDependOnRegistrationOrder)
{
    Hierarchy a(false);
    Hierarchy b(true);
    EXPECT_EQ(a.behaviour->runtimeIndex, b.behaviour->runtimeIndex);
    EXPECT_EQ(a.lower->runtimeIndex, b.lower->runtimeIndex);
    EXPECT_EQ(a.gameManager->runtimeIndex, b.gameManager->runtimeIndex);
    EXPECT_EQ(b.object->runtimeIndex, 0u);
    EXPECT_EQ(b.valueType->runtimeIndex, 8u);
}

TEST(TypeRegistryTest, DuplicateIdIsReportedAndTheLaterClassKept)
{
    LocalRegistry reg;
    // Created before the classes are added, because the conflict is logged during registration.
    ObjectLogCapture log;
    reg.Add("Object", 0);
    TypeDescriptor* first = reg.Add("First", 50, nullptr);
    TypeDescriptor* second = reg.Add("Second", 50, nullptr);
    EXPECT_EQ(log.Count("ClassID 50 (Second) conflicts with that of another class (First). Please resolve the "
                        "conflict."),
              1u);
    // The two lookups part ways after a conflict: id 50 now leads to the second record, while the
    // first can still be found by its name.
    EXPECT_EQ(reg.registry.FindByPersistentTypeID(50), second);
    EXPECT_EQ(reg.registry.FindByName("First"), first);
}

// Ids on both sides of the direct table of small ids, the negative ones and
// the unregistered neighbours answer as registered.
TEST(TypeRegistryTest, PersistentIdsAreFoundOnBothSidesOfTheSmallIdTable)
{
    LocalRegistry reg;
    // 2047 and 2048 are adjacent and both registered, while their outer neighbours 2046 and 2049
    // are not, so a lookup that is off by one gives a wrong answer on either side.
    const int32_t ids[] = {0, 1, 2047, 2048, 4096, 100000, -5};
    // The registry keeps the names' pointers.
    std::deque<std::string> names;
    std::vector<TypeDescriptor*> records;
    // Names are built inside the deque and stay put as it grows. In a vector, a short string's
    // characters could move together with the string object and invalidate the pointer passed on.
    for (int32_t id : ids)
        records.push_back(reg.Add(names.emplace_back("Class" + std::to_string(id)).c_str(), id, nullptr));
    for (size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(reg.registry.FindByPersistentTypeID(ids[i]), records[i]) << ids[i];
    for (int32_t id : {2, 2046, 2049, 4095, -1, INT32_MIN, INT32_MAX})
        EXPECT_EQ(reg.registry.FindByPersistentTypeID(id), nullptr) << id;
}

TEST(TypeRegistryTest, FindAllDerivedTypes)
{
    Hierarchy h(false);
    DynamicArray<const TypeDescriptor*> out(kMemTest);
    // Passing true leaves out abstract types. Behaviour is abstract and has nothing below it, so
    // the result is empty; with false it is returned itself, which shows that the starting type
    // belongs to its own result.
    h.reg.registry.FindAllDerivedTypes(h.behaviour, out, true);
    EXPECT_TRUE(out.Empty());
    h.reg.registry.FindAllDerivedTypes(h.behaviour, out, false);
    ASSERT_EQ(out.Size(), 1u);
    EXPECT_EQ(out[0], h.behaviour);

    out.Clear();
    h.reg.registry.FindAllDerivedTypes(h.editorExtension, out, true);
    // Four types lie in the range, but EditorExtension and Behaviour are abstract. Component
    // (index 2) and GameObject (index 4) remain, in index order.
    ASSERT_EQ(out.Size(), 2u);
    EXPECT_EQ(out[0], h.component);
    EXPECT_EQ(out[1], h.gameObject);
    // Room is expected for the whole subtree, 4 entries, although two are stored.
    EXPECT_EQ(out.Capacity() >= h.editorExtension->subtreeCount, true);
}

TEST(TypeRegistryTest, FindByNameFoldsCaseOnlyWhenAsked)
{
    Hierarchy h(false);
    EXPECT_EQ(h.reg.registry.FindByName("GameObject"), h.gameObject);
    EXPECT_EQ(h.reg.registry.FindByName("gameobject"), nullptr);
    EXPECT_EQ(h.reg.registry.FindByName("gameobject", true), h.gameObject);
    EXPECT_EQ(h.reg.registry.FindByName("Missing", true), nullptr);
    EXPECT_EQ(h.reg.registry.FindByPersistentTypeID(12345), nullptr);
}

TEST(TypeRegistryTest, NeverRegisteredAndPlaceholderTypesMatchNothing)
{
    Hierarchy h(false);
    const TypeDescriptor neverRegistered;
    EXPECT_STREQ(neverRegistered.className, "[UNREGISTERED]");
    // Asking twice for the same unknown id must give the same record. It carries the requested id
    // but no runtime index, even though the registry has already been numbered.
    const TypeDescriptor* placeholder = h.reg.registry.FindOrCreateUnregisteredType(777);
    EXPECT_EQ(h.reg.registry.FindOrCreateUnregisteredType(777), placeholder);
    EXPECT_STREQ(placeholder->className, "[UNREGISTERED]");
    EXPECT_EQ(placeholder->persistentId, 777);
    EXPECT_EQ(placeholder->runtimeIndex, kRuntimeTypeIndexUnassigned);
    // Every index an object's flags can hold, all ones included.
    for (uint32_t index = 0; index <= Object::kUnregisteredTypeIndex; ++index)
    {
        // ASSERT ends the test at the first wrong index, where EXPECT would report a failure for
        // each index in the loop.
        ASSERT_FALSE(TypeDescriptor::IsRuntimeIndexKindOf(index, &neverRegistered));
        ASSERT_FALSE(TypeDescriptor::IsRuntimeIndexKindOf(index, placeholder));
    }
    EXPECT_FALSE(placeholder->IsKindOf(h.object));
}

TEST(TypeRegistryConcurrencyTest, PlaceholderIsCreatedOncePerId)
{
    LocalRegistry reg;
    // Sized before the threads start, so no write can reallocate it. Each thread writes its own
    // slot, which needs no lock.
    std::vector<const TypeDescriptor*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back(
            [&, t]
            {
                // All eight threads ask for the same 200 ids in the same order, which makes them
                // compete to create each placeholder.
                for (int id = 0; id < 200; ++id)
                {
                    const TypeDescriptor* d = reg.registry.FindOrCreateUnregisteredType(90000 + id);
                    if (id == 123)
                        seen[static_cast<size_t>(t)] = d;
                }
            });
    // The joins must come before the slots are read, as they make the threads' writes visible
    // here.
    for (std::thread& t : threads)
        t.join();
    for (const TypeDescriptor* d : seen)
        EXPECT_EQ(d, seen[0]);
    // Slot values come from id 123, so the persistent id is 90000 + 123 = 90123.
    EXPECT_EQ(seen[0]->persistentId, 90123);
}

// The callbacks take no arguments, so they record their runs here: 1 and 2 for init, 20 for
// post-init, -1 for cleanup. A test clears the list before use, or earlier entries would remain in
// it.
std::vector<int> s_CallOrder;
void InitA()
{
    s_CallOrder.push_back(1);
}
void InitB()
{
    s_CallOrder.push_back(2);
}
void PostB()
{
    s_CallOrder.push_back(20);
}
void CleanupA()
{
    s_CallOrder.push_back(-1);
}

// B is registered before A, but A has id 7 and B has 300, so init records 1 and then 2. Post-init
// adds 20 and cleanup adds -1; classes with a null callback for a phase add nothing.
TEST(TypeRegistryTest, CallbacksRunInAscendingPersistentIdAndSkipNull)
{
    LocalRegistry reg;
    s_CallOrder.clear();
    reg.Add("Object", 0);
    reg.Add("B", 300, nullptr, false, &InitB, &PostB, nullptr);
    reg.Add("A", 7, nullptr, false, &InitA, nullptr, &CleanupA);
    reg.Add("NoCallbacks", 1);
    reg.registry.CallInitCallbacks();
    reg.registry.CallPostInitCallbacks();
    reg.registry.CallCleanupCallbacks();
    EXPECT_EQ(s_CallOrder, (std::vector<int>{1, 2, 20, -1}));
}

TEST(TypeRegistryTest, TooManyTypesStopStartUpInsteadOfOverrunningTheTable)
{
    LocalRegistry reg;
    std::vector<std::string> names;
    // Reserving up front prevents reallocation, which could move short strings and invalidate the
    // name pointers the registry holds.
    names.reserve(kMaxRuntimeTypeIndices + 1);
    for (uint32_t i = 0; i <= kMaxRuntimeTypeIndices; ++i)
        names.push_back("Type" + std::to_string(i));
    ObjectLogCapture log;
    for (uint32_t i = 0; i <= kMaxRuntimeTypeIndices; ++i)
        reg.Add(names[i].c_str(), static_cast<int32_t>(i));
    // Set up before the numbering call so that the termination is counted and control returns to
    // the checks below.
    TerminateCapture terminate;
    reg.registry.InitializeRuntimeTypeIndices();
    EXPECT_EQ(terminate.Calls(), 1);
    // The limit is exceeded by one, 1024 types against 1023, and the outcome is all or nothing:
    // the count stays 0 and even the first type keeps its unassigned index.
    EXPECT_EQ(reg.registry.GetRuntimeTypeCount(), 0u);
    EXPECT_EQ(log.Count("Too many registered types (1024); the runtime type index table holds 1023."), 1u);
    EXPECT_EQ(reg.registry.FindByName("Type0")->runtimeIndex, kRuntimeTypeIndexUnassigned);
}

TEST(TypeRegistryTest, ProcessRegistryHoldsTheBuiltinValueTypes)
{
    TypeRegistry& registry = *GetTypeRegistry();
    const struct
    {
        const char* name;
        int32_t id;
    } builtins[] = {{"int", 100000},
                    {"bool", 100001},
                    {"float", 100002},
                    {"void", 100011},
                    {"Polygon2D", 100010},
                    {"Vector3f", 100005},
                    {"AudioMixerLiveUpdateBool", 100009},
                    {"AudioMixerLiveUpdateFloat", 100008},
                    {"Collision", 100004},
                    {"Collision2D", 100007},
                    {"MonoObject", 100003},
                    {"RootMotionData", 100006}};
    for (const auto& b : builtins)
    {
        const TypeDescriptor* d = registry.FindByPersistentTypeID(b.id);
        // Must be an ASSERT, since the next lines dereference the pointer.
        ASSERT_NE(d, nullptr) << b.name;
        EXPECT_STREQ(d->className, b.name);
        EXPECT_EQ(d->base, nullptr);
        EXPECT_EQ(d->size, 0);
        // These value types are roots of their own, outside Object's range of indices.
        EXPECT_FALSE(d->IsKindOf(TypeOf<Object>()));
    }
    EXPECT_EQ(TypeOf<int>()->persistentId, 100000);
    EXPECT_EQ(TypeOf<Object>()->runtimeIndex, 0u);
    EXPECT_TRUE(TypeOf<Object>()->isAbstract);
}
} // namespace
