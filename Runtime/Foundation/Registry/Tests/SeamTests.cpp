#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Foundation/Registry/Seam.h"

namespace
{
class GreetingInterface
{
public:
    virtual int Greet() { return 0; }

protected:
    ~GreetingInterface() = default;
};

class NullGreetingInterface final : public GreetingInterface
{
};

class LoudGreeting final : public GreetingInterface
{
public:
    int Greet() override { return 42; }
};
} // namespace

SORVI_DEFINE_SEAM(GreetingSeam, GreetingInterface, NullGreetingInterface, FoundationTests, kOptional)

// A module's interface, only declared where its seam is.
class WaveInterface;
SORVI_DEFINE_MODULE_INTERFACE_SEAM(WaveSeam, WaveInterface, FoundationTests, kOptional)
class WaveInterface
{
public:
    int amplitude = 3;
};

namespace
{
std::vector<std::string> SeamNames()
{
    std::vector<std::string> names;
    ForEachSeam([&names](const SeamBase& seam)
                { names.push_back(std::string(seam.GetOwner()) + "." + seam.GetInterfaceName()); });
    return names;
}

TEST(SeamTest, AnswersTheNullImplementationUntilOneIsInstalledAndHandsBackThePrevious)
{
    Seam<GreetingInterface>& seam = GreetingSeam();
    EXPECT_FALSE(seam.IsInstalled());
    EXPECT_EQ(seam.Installed(), nullptr);
    EXPECT_EQ(&seam.Get(), &seam.GetNullImplementation());
    EXPECT_EQ(seam->Greet(), 0);

    LoudGreeting loud;
    EXPECT_EQ(seam.Install(&loud), nullptr);
    EXPECT_TRUE(seam.IsInstalled());
    EXPECT_EQ(seam->Greet(), 42);
    EXPECT_EQ(seam.Installed(), &loud);

    EXPECT_EQ(seam.Install(nullptr), &loud);
    EXPECT_EQ(seam->Greet(), 0);
}

TEST(SeamTest, AScopedInstallPutsBackWhatItFound)
{
    LoudGreeting outer, inner;
    ScopedSeamInstall<GreetingInterface> first(GreetingSeam(), &outer);
    {
        ScopedSeamInstall<GreetingInterface> second(GreetingSeam(), &inner);
        EXPECT_EQ(GreetingSeam().Installed(), &inner);
    }
    EXPECT_EQ(GreetingSeam().Installed(), &outer);
}

TEST(SeamTest, EverySeamOfTheProgramIsListedWithItsOwnerAndNeed)
{
    const std::vector<std::string> names = SeamNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "FoundationTests.GreetingInterface"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "FoundationTests.WaveInterface"), names.end());
    EXPECT_FALSE(GreetingSeam().IsRequired());
}

TEST(SeamTest, AModuleInterfaceAnswersNullWhileItsModuleIsAbsent)
{
    EXPECT_EQ(WaveSeam().Installed(), nullptr);
    WaveInterface wave;
    {
        ScopedSeamInstall<WaveInterface, ModuleInterfaceSeam> install(WaveSeam(), &wave);
        ASSERT_EQ(WaveSeam().Installed(), &wave);
        EXPECT_EQ(WaveSeam().Installed()->amplitude, 3);
    }
    EXPECT_EQ(WaveSeam().Installed(), nullptr);
}
} // namespace
