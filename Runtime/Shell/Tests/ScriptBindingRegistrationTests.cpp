/*
 * Checks that registering the script bindings runs the pass installed in the seam, and that
 * provided functions are found by name across several tables. The tables are process-wide state,
 * so each one is withdrawn again before the test ends.
 */
#include <gtest/gtest.h>

#include "Runtime/Shell/Startup/ScriptBindingRegistration.h"

namespace
{
class CountingPass final : public CoreBindingPassInterface
{
public:
    void RegisterCoreBindings() override { ++runs; }
    int runs = 0;
};
// Only the addresses of these two matter: they tell which table answered a look-up.
void First() {}
void Second() {}

// The installed pass is what runs; a provided function is found by name, the
// later table winning for a name given twice.
TEST(ScriptBindingRegistrationTest, RunsTheInstalledPassAndFindsProvidedFunctions)
{
    {
        CountingPass pass;
        // Declared after the pass, so it is undone before the pass is destroyed.
        ScopedSeamInstall<CoreBindingPassInterface> install(CoreBindingPassSeam(), &pass);
        RegisterAllScriptBindings();
        EXPECT_EQ(pass.runs, 1);
    }

    // The null ends the list of names. The function table has no end mark and is matched by index,
    // so it needs one entry for each name.
    static const char* const kFirstNames[] = {"Test.Provided::One", "Test.Provided::Two", nullptr};
    static const void* const kFirstFunctions[] = {reinterpret_cast<const void*>(&First),
                                                  reinterpret_cast<const void*>(&First)};
    static const char* const kSecondNames[] = {"Test.Provided::Two", nullptr};
    static const void* const kSecondFunctions[] = {reinterpret_cast<const void*>(&Second)};
    ProvideCoreBindingFunctions(kFirstNames, kFirstFunctions);
    ProvideCoreBindingFunctions(kSecondNames, kSecondFunctions);
    EXPECT_EQ(FindProvidedCoreBindingFunction("Test.Provided::One"), reinterpret_cast<const void*>(&First));
    EXPECT_EQ(FindProvidedCoreBindingFunction("Test.Provided::Two"), reinterpret_cast<const void*>(&Second));
    EXPECT_EQ(FindProvidedCoreBindingFunction("Test.Provided::Three"), nullptr);
    // Tables given or taken back after a look-up count at the next one.
    WithdrawCoreBindingFunctions(kSecondNames);
    // Withdrawing the later table uncovers the earlier entry of the same name again.
    EXPECT_EQ(FindProvidedCoreBindingFunction("Test.Provided::Two"), reinterpret_cast<const void*>(&First));
    ProvideCoreBindingFunctions(kSecondNames, kSecondFunctions);
    EXPECT_EQ(FindProvidedCoreBindingFunction("Test.Provided::Two"), reinterpret_cast<const void*>(&Second));
    WithdrawCoreBindingFunctions(kSecondNames);
    WithdrawCoreBindingFunctions(kFirstNames);
    EXPECT_EQ(FindProvidedCoreBindingFunction("Test.Provided::One"), nullptr);
}
} // namespace
