#include "Runtime/Foundation/Utilities/DeferredCreateDestroy.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Runtime/Foundation/Utilities/Tests/TerminateCapture.h"

namespace
{
// Each routine appends "c<id>" or "d<id>" to the log the test points it at.
struct Probe
{
    std::string* log;
    int id;
};

void ProbeCreate(void* data)
{
    Probe* p = static_cast<Probe*>(data);
    *p->log += "c" + std::to_string(p->id) + " ";
}

void ProbeDestroy(void* data)
{
    Probe* p = static_cast<Probe*>(data);
    *p->log += "d" + std::to_string(p->id) + " ";
}

// A private table, zeroed as the process-wide one is, and the log its probes
// write to.
class DeferredCreateDestroyTest : public testing::Test
{
protected:
    std::unique_ptr<DeferredCreateDestroyTable> table = std::make_unique<DeferredCreateDestroyTable>();
    std::string log;
};

TEST_F(DeferredCreateDestroyTest, CreatesByOrderAndDestroysInReverseTableOrder)
{
    Probe p3{&log, 3}, p1{&log, 1}, p2{&log, 2};
    table->Register(ProbeCreate, ProbeDestroy, 3, &p3);
    table->Register(ProbeCreate, ProbeDestroy, 1, &p1);
    table->Register(ProbeCreate, ProbeDestroy, 2, &p2);

    table->RunCreates();
    EXPECT_EQ(log, "c1 c2 c3 ");
    log.clear();
    table->RunDestroys();
    EXPECT_EQ(log, "d3 d2 d1 ");
}

TEST_F(DeferredCreateDestroyTest, EqualKeysKeepRegistrationOrderAndNegativeKeysComeFirst)
{
    Probe a{&log, 10}, b{&log, 11}, early{&log, 12}, late{&log, 13}, c{&log, 14};
    table->Register(ProbeCreate, nullptr, kDeferredOrderNormal, &a);
    table->Register(ProbeCreate, nullptr, kDeferredOrderLate, &late);
    table->Register(ProbeCreate, nullptr, kDeferredOrderNormal, &b);
    table->Register(ProbeCreate, nullptr, kDeferredOrderEarly, &early);
    table->Register(ProbeCreate, nullptr, kDeferredOrderNormal, &c);
    table->RunCreates();
    EXPECT_EQ(log, "c12 c10 c11 c14 c13 ");
}

TEST_F(DeferredCreateDestroyTest, SecondPassCreatesOnlyNewEntries)
{
    Probe a{&log, 1}, b{&log, 2};
    table->Register(ProbeCreate, ProbeDestroy, 5, &a);
    table->RunCreates();
    table->Register(ProbeCreate, ProbeDestroy, 0, &b);
    table->RunCreates();
    EXPECT_EQ(log, "c1 c2 ");

    // The second pass sorted b (order 0) before a (order 5).
    log.clear();
    table->RunDestroys();
    EXPECT_EQ(log, "d1 d2 ");
}

// A create routine that registers another entry, which then runs in the same
// pass after the sorted entries, whatever its order key.
struct Spawner
{
    DeferredCreateDestroyTable* table;
    std::string* log;
    Probe child;
};

void SpawnerCreate(void* data)
{
    Spawner* s = static_cast<Spawner*>(data);
    *s->log += "spawn ";
    s->table->Register(ProbeCreate, ProbeDestroy, -100, &s->child);
}

TEST_F(DeferredCreateDestroyTest, EntriesRegisteredByCreateRoutinesRunInTheSamePass)
{
    Spawner spawner{table.get(), &log, Probe{&log, 7}};
    Probe last{&log, 9};
    table->Register(SpawnerCreate, nullptr, 0, &spawner);
    table->Register(ProbeCreate, nullptr, 1, &last);
    table->RunCreates();
    EXPECT_EQ(log, "spawn c9 c7 ");
}

TEST_F(DeferredCreateDestroyTest, DestroyRunsWithoutCreateRoutineOrBeforeAnyCreatePass)
{
    Probe a{&log, 1}, b{&log, 2};
    table->Register(nullptr, ProbeDestroy, 0, &a);
    table->Register(ProbeCreate, ProbeDestroy, 0, &b);
    table->RunDestroys();
    EXPECT_EQ(log, "d2 d1 ");
    log.clear();
    table->RunCreates();
    EXPECT_EQ(log, "c2 ");
}

TEST_F(DeferredCreateDestroyTest, FourHundredFirstRegistrationEndsTheProcessWithMinusOne)
{
    TerminateCapture capture;
    for (int i = 0; i < DeferredCreateDestroyTable::kCapacity; ++i)
        ASSERT_TRUE(table->Register(nullptr, nullptr, 0, nullptr));
    EXPECT_EQ(capture.Calls(), 0);

    Probe refused{&log, 401};
    EXPECT_FALSE(table->Register(ProbeCreate, ProbeDestroy, 0, &refused));
    EXPECT_EQ(capture.Calls(), 1);
    EXPECT_EQ(capture.LastExitCode(), -1);

    // Had the process gone on, the refused entry would never run.
    EXPECT_EQ(table->count, DeferredCreateDestroyTable::kCapacity);
    table->RunCreates();
    table->RunDestroys();
    EXPECT_EQ(log, "");
}

TEST(DeferredCreateDestroyDeathTest, FullProcessTableExitsThroughTheDefaultTerminator)
{
    EXPECT_EXIT(
        {
            for (int i = 0; i <= DeferredCreateDestroyTable::kCapacity; ++i)
                RegisterDeferredStaticFunction(nullptr, nullptr, 0, nullptr);
        },
        testing::ExitedWithCode(255), "");
}

void MarkerCreate(void*) {}
int s_Marker = 0;

// The form used in the initialiser of a global: the object passes through.
int* const s_RegisteredObject = RegisterDeferredStatic<int*>(&s_Marker, MarkerCreate, nullptr, 1, &s_Marker);

TEST(DeferredCreateDestroyProcessTest, StaticInitialiserRegistrationReachesTheProcessTable)
{
    EXPECT_EQ(s_RegisteredObject, &s_Marker);
    const DeferredCreateDestroyTable& table = GetDeferredCreateDestroyTable();
    int found = 0;
    for (int i = 0; i < table.count; ++i)
    {
        const DeferredCreateDestroyEntry& e = table.entries[i];
        if (e.create == MarkerCreate)
        {
            ++found;
            EXPECT_EQ(e.order, 1);
            EXPECT_EQ(e.data, &s_Marker);
            EXPECT_EQ(e.destroy, nullptr);
        }
    }
    EXPECT_EQ(found, 1);
}
} // namespace
