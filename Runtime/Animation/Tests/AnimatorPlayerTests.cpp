#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/Animation/Evaluation/ClipValues.h"
#include "Tools/DataFolder/DataFolderComposer.h"

// The player itself, started on a composed data folder: an Animator runs a
// controller asset whose looping state moves and turns its cube by a clip,
// and a script's trigger leads to a second state.
namespace
{
namespace fs = std::filesystem;

// A unique folder under the temporary folder, removed with its contents.
class ScratchFolder
{
public:
    ScratchFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "sorvi-animator-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            m_Path = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        if (!m_Path.empty())
            fs::remove_all(m_Path, ignored);
    }
    const fs::path& Path() const { return m_Path; }

private:
    fs::path m_Path;
};

std::string RunPlayer(const std::string& player)
{
    const std::string command = "timeout 120 '" + player + "' -batchmode -nographics -logfile - 2>&1";
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char buffer[4096];
        size_t count;
        while ((count = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            output.append(buffer, count);
        pclose(pipe);
    }
    return output;
}

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The composer program's complaint about the description (empty when it
// composed the folder without a word).
std::string Compose(const std::string& description, const fs::path& folder, const fs::path& built)
{
    const fs::path file = folder.string() + ".game", log = folder.string() + ".compose.txt";
    std::ofstream(file) << description;
    const std::string command = "'" + (built / "Tools" / "sorvi-compose").string() + "' '" + file.string() + "' '" +
                                folder.string() + "' '" + (built / "Managed" / "SorviEngine.dll").string() + "' '" +
                                (built / "Player" / "AnimatorProbe" / "Assembly-CSharp.dll").string() + "' > '" +
                                log.string() + "' 2>&1";
    const bool composed = std::system(command.c_str()) == 0;
    const std::string complaint = ReadText(log);
    return composed || !complaint.empty() ? complaint : "sorvi-compose failed";
}

const char* const kGame = R"(
product Animated
animation-clip Bob loop
animation-curve Bob . localPosition.x 0 1 2 1
animation-curve Bob . localPosition.y 0 0 0.5 1 1 -0.5 2 0
animation-curve Bob . localEulerAngles.y 0 10 2 370
animation-clip Still loop
animation-curve Still . localPosition.y 0 4 1 4
animator-controller Mover
animator-parameter Mover Rest trigger
animator-state Mover Bob Bob
animator-state Mover Rest Still
animator-transition Mover Bob Rest trigger Rest
scene Assets/Scenes/Animator.sorvi
object Cube position 0 0 0 script AnimatorProbe animator Mover components Animator
)";

struct Report
{
    float time = 0.0f;
    float values[7] = {};
    std::string state;
};

// The numbers after "position" and "rotation" of one report line, and its state.
bool ParseReport(const std::string& line, Report& report)
{
    const size_t at = line.find(" at "), position = line.find("position "), rotation = line.find("rotation ");
    if (position == std::string::npos || rotation == std::string::npos)
        return false;
    if (at != std::string::npos)
        report.time = std::strtof(line.c_str() + at + 4, nullptr);
    char* next = const_cast<char*>(line.c_str() + position + 9);
    for (int i = 0; i < 3; ++i)
        report.values[i] = std::strtof(next, &next);
    next = const_cast<char*>(line.c_str() + rotation + 9);
    for (int i = 3; i < 7; ++i)
        report.values[i] = std::strtof(next, &next);
    const size_t state = line.find("state ");
    if (state != std::string::npos)
        report.state = line.substr(state + 6, line.find(' ', state + 6) - state - 6);
    return true;
}

TEST(AnimatorPlayerTest, ACubeMovesByItsControllersClipAndATriggerChangesItsState)
{
    const fs::path built = fs::read_symlink("/proc/self/exe").parent_path();
    const fs::path playerProgram = built / "Player" / "SorviPlayer";
    ASSERT_TRUE(fs::exists(playerProgram)) << playerProgram;
    ASSERT_TRUE(fs::exists(built / "Player" / "AnimatorProbe" / "Assembly-CSharp.dll"));
    ScratchFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const std::string player = (folder.Path() / "Animated").string();
    fs::copy_file(playerProgram, player);

    const std::string complaint = Compose(kGame, player + "_Data", built);
    ASSERT_EQ(complaint, "");
    const std::string output = RunPlayer(player);

    const AnimationCurve x = MakeComposedCurve({{0.0f, 1.0f}, {2.0f, 1.0f}});
    const AnimationCurve y = MakeComposedCurve({{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, -0.5f}, {2.0f, 0.0f}});
    const AnimationCurve turn = MakeComposedCurve({{0.0f, 10.0f}, {2.0f, 370.0f}});
    int reports = 0;
    const std::string marker = "AnimatorProbe: at ";
    for (size_t at = output.find(marker); at != std::string::npos; at = output.find(marker, at + 1), ++reports)
    {
        Report report;
        ASSERT_TRUE(ParseReport(output.substr(at, output.find('\n', at) - at), report)) << output;
        SCOPED_TRACE(report.time);
        const float clipTime = std::fmod(report.time, 2.0f);
        EXPECT_NEAR(report.values[0], x.EvaluateClamp(clipTime), 1e-5f);
        EXPECT_NEAR(report.values[1], y.EvaluateClamp(clipTime), 1e-5f);
        EXPECT_NEAR(report.values[2], 0.0f, 1e-5f);
        const float4 q = EulerDegreesToQuaternion(float3{0.0f, turn.EvaluateClamp(clipTime), 0.0f}, 4);
        const float sign = report.values[4] * q.y + report.values[6] * q.w < 0.0f ? -1.0f : 1.0f;
        EXPECT_NEAR(report.values[3] * sign, q.x, 1e-5f);
        EXPECT_NEAR(report.values[4] * sign, q.y, 1e-5f);
        EXPECT_NEAR(report.values[5] * sign, q.z, 1e-5f);
        EXPECT_NEAR(report.values[6] * sign, q.w, 1e-5f);
        EXPECT_EQ(report.state, "Bob");
    }
    EXPECT_EQ(reports, 3) << output;

    EXPECT_NE(output.find("AnimatorProbe: before the trigger state Bob"), std::string::npos) << output;
    const std::string after = "AnimatorProbe: after the trigger state ";
    const size_t at = output.find(after);
    ASSERT_NE(at, std::string::npos) << output;
    Report rest;
    ASSERT_TRUE(ParseReport(output.substr(at, output.find('\n', at) - at), rest)) << output;
    EXPECT_EQ(rest.state, "Rest");
    EXPECT_NEAR(rest.values[1], 4.0f, 1e-5f);
}
} // namespace
