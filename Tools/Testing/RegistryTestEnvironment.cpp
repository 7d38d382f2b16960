#include "Tools/Testing/RegistryTestEnvironment.h"

#include <gtest/gtest.h>

#include "Runtime/AreaRegistry.h"
#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Persistence/Loading/PersistentStorage.h"

namespace
{
class RegistryEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        RegisterAreasForTests();
        ForEachSeam(
            [](const SeamBase& seam)
            {
                if (seam.IsRequired() && !seam.IsInstalled())
                    ADD_FAILURE() << "required seam " << seam.GetOwner() << "." << seam.GetInterfaceName()
                                  << " has no implementation installed";
            });
    }
};
} // namespace

void RegisterAreasForTests()
{
    InstallProgramAreaListAndRegister();
    // The player makes its registry at the start of its engine's start-up;
    // the tests find it made before their first, and a test that ends it
    // makes it again before it returns.
    CreateSerializedFileRegistry();
}

void AddRegistryTestEnvironment()
{
    ::testing::AddGlobalTestEnvironment(new RegistryEnvironment());
}
