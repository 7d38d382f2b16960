#include "Tools/Testing/RegistryTestEnvironment.h"

#include <gtest/gtest.h>

#include "Runtime/AreaRegistry.h"
#include "Runtime/Foundation/Registry/Seam.h"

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
}

void AddRegistryTestEnvironment()
{
    ::testing::AddGlobalTestEnvironment(new RegistryEnvironment());
}
