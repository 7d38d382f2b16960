/*
 * Checks the module interface slots through a table of type-erased getters and setters, then
 * checks the active colour space seam. The slot test works on the program's real slots, so it
 * saves what they hold, runs its steps on placeholder addresses and puts the saved pointers back.
 * The colour space test relies on a scoped install to do the same.
 */
#include "Runtime/Foundation/ModuleSlots/Tests/ActiveColorSpaceTestSupport.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"

#include <gtest/gtest.h>

namespace
{
// Every slot: its getter, and a setter taking an untyped object.
struct Slot
{
    const char* name;
    void* (*get)();
    void (*set)(void*);
};

// The lambdas capture nothing, so they convert to the plain function pointers of Slot. The
// decltype of the getter supplies the pointer type for the cast back from void*, so one name is
// enough for an entry.
#define SLOT(Name)                                                                                                     \
    Slot                                                                                                               \
    {                                                                                                                  \
#Name, [] { return static_cast<void*>(Get##Name()); }, [](void* p)                                             \
        { Set##Name(static_cast<decltype(Get##Name())>(p)); }                                                          \
    }

const Slot kSlots[] = {
    SLOT(AnimationInterface), SLOT(AnimationSyncInterface),  SLOT(AudioInterface),
    SLOT(ClothInterface),     SLOT(ClusterInterface),        SLOT(RealtimeGIInterface),
    SLOT(IMGUIInterface),     SLOT(ParticleSystemInterface), SLOT(PhysicsInterface),
    SLOT(Physics2DInterface), SLOT(RaycastInterface),        SLOT(TerrainInterface),
    SLOT(WindInterface),      SLOT(TextRenderingInterface),  SLOT(OcclusionCullingInterface),
    SLOT(VRDeviceInterface),  SLOT(VehiclesInterface),       SLOT(VideoInterface),
};
#undef SLOT

TEST(ModuleInterfacesTest, EachSetterFillsOnlyItsOwnSlotAndNullEmptiesIt)
{
    const size_t n = sizeof(kSlots) / sizeof(kSlots[0]);
    // Only the addresses matter: each is distinct and none is read through as an interface.
    int objects[n];
    // What the areas installed at start-up is put back at the end.
    void* installed[n];
    for (size_t i = 0; i < n; ++i)
    {
        installed[i] = kSlots[i].get();
        kSlots[i].set(nullptr);
    }

    // All slots are filled before the first check, so a setter that also wrote to another slot
    // would show up as a wrong address.
    for (size_t i = 0; i < n; ++i)
        kSlots[i].set(&objects[i]);
    for (size_t i = 0; i < n; ++i)
        EXPECT_EQ(kSlots[i].get(), &objects[i]) << kSlots[i].name;

    for (size_t i = 0; i < n; ++i)
    {
        kSlots[i].set(nullptr);
        EXPECT_EQ(kSlots[i].get(), nullptr) << kSlots[i].name;
        // Slots are emptied in ascending order, so the next one must still hold its object: after
        // slot 0 is emptied, slot 1 still answers &objects[1].
        if (i + 1 < n)
        {
            EXPECT_EQ(kSlots[i + 1].get(), &objects[i + 1]) << kSlots[i + 1].name;
        }
    }

    // The transport object is stored without disturbing any readable slot.
    int transport = 0;
    SetTransportInterface(reinterpret_cast<TransportInterface*>(&transport));
    EXPECT_EQ(GetReservedModuleInterface(), nullptr);
    for (size_t i = 0; i < n; ++i)
        EXPECT_EQ(kSlots[i].get(), nullptr) << kSlots[i].name;
    SetTransportInterface(nullptr);
    // EXPECT failures do not end the test, so this restore is reached after a failed check too.
    for (size_t i = 0; i < n; ++i)
        kSlots[i].set(installed[i]);
}

int LinearColorSpace()
{
    return 1;
}

TEST(ModuleInterfacesTest, ActiveColorSpaceIsMinusOneWithoutPlayerSettings)
{
    // The player settings' query is installed, but there are no settings.
    EXPECT_TRUE(ActiveColorSpaceSeam().IsInstalled());
    EXPECT_EQ(GetActiveColorSpace(), -1);
    {
        ScopedActiveColorSpaceQuery linear(LinearColorSpace);
        EXPECT_EQ(GetActiveColorSpace(), 1);
    }
    // The scope's end has put the previous query back, so the answer returns from 1 to -1.
    EXPECT_EQ(GetActiveColorSpace(), -1);
    EXPECT_EQ(ActiveColorSpaceSeam().GetNullImplementation().GetActiveColorSpace(), -1);
}

} // namespace
