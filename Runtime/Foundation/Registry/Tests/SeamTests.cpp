#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Registry/Seam.h"

namespace
{
class GreetingInterface
{
public:
    virtual int Greet() = 0;

protected:
    ~GreetingInterface() = default;
};

class NullGreetingInterface final : public GreetingInterface
{
public:
    int Greet() override { return 0; }
};

class LoudGreeting final : public GreetingInterface
{
public:
    int Greet() override { return 42; }
};

// A required seam of this program alone. Its implementation is in place from
// the program's start, as the registration would put it, so the test
// environment's check passes; the test takes it out to see the check fail.
class ProbeInterface
{
public:
    virtual int Probe() = 0;

protected:
    ~ProbeInterface() = default;
};

class NullProbeInterface final : public ProbeInterface
{
public:
    int Probe() override { return 0; }
};

class ProbeImplementation final : public ProbeInterface
{
public:
    int Probe() override { return 1; }
};
} // namespace

SORVI_DEFINE_SEAM(GreetingSeam, GreetingInterface, NullGreetingInterface, FoundationTests, OptionalUntil(Audio))
SORVI_DEFINE_SEAM(ProbeSeam, ProbeInterface, NullProbeInterface, FoundationTests, kRequired)

namespace
{
ProbeImplementation s_Probe;
[[maybe_unused]] ProbeInterface* const s_ProbeBefore = ProbeSeam().Install(&s_Probe);
} // namespace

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

TEST(SeamTest, TheCheckReportsARequiredSeamWhileNothingIsInstalled)
{
    const std::string message = "Required seam FoundationTests.ProbeInterface has no implementation installed";
    {
        ScopedSeamInstall<ProbeInterface> absent(ProbeSeam(), nullptr);
        LogCapture log;
        EXPECT_GE(CheckRequiredSeams(), 1);
        EXPECT_EQ(log.Count(message), 1u);
    }
    ASSERT_EQ(ProbeSeam().Installed(), &s_Probe);
    LogCapture log;
    CheckRequiredSeams();
    EXPECT_EQ(log.Count(message), 0u);
    // An optional seam is never reported.
    EXPECT_FALSE(GreetingSeam().IsInstalled());
    for (const std::string& logged : log.Messages())
        EXPECT_EQ(logged.find("GreetingInterface"), std::string::npos) << logged;
}

TEST(SeamTest, EverySeamOfTheProgramIsListedWithItsOwnerAndNeed)
{
    const std::vector<std::string> names = SeamNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "FoundationTests.GreetingInterface"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "FoundationTests.WaveInterface"), names.end());
    EXPECT_FALSE(GreetingSeam().IsRequired());
    EXPECT_STREQ(GreetingSeam().GetFillingArea(), "Audio");
    EXPECT_NE(std::find(names.begin(), names.end(), "FoundationTests.ProbeInterface"), names.end());
    EXPECT_TRUE(ProbeSeam().IsRequired());
    EXPECT_EQ(ProbeSeam().GetFillingArea(), nullptr);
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
