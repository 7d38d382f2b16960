#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Foundation/Utilities/Tests/LogEntryCapture.h"
#include "Runtime/Net/Legacy/Sockets.h"
#include "Tools/Testing/PlayerRunSupport.h"

extern char** environ;

// The player itself on a composed folder with cluster rendering: a master and
// its slaves as separate processes on 127.0.0.1, a script printing each
// frame's random value and time.
namespace
{
namespace fs = std::filesystem;

// A UDP port free at the time of asking.
int FreePort()
{
    const int probe = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(probe, reinterpret_cast<sockaddr*>(&local), sizeof(local));
    const int port = GetBoundPort(probe);
    close(probe);
    return port;
}

// One player process with its output in a file.
class PlayerProcess
{
public:
    PlayerProcess(const std::string& player, const std::vector<std::string>& arguments, const std::string& log)
        : m_Log(log)
    {
        std::vector<std::string> all = {"timeout", "120", player, "-batchmode", "-nographics", "-logfile", "-"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (posix_spawnp(&m_Pid, "timeout", &actions, nullptr, argv.data(), environ) != 0)
            m_Pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~PlayerProcess() { Wait(); }
    void Wait()
    {
        if (m_Pid > 0)
            waitpid(m_Pid, nullptr, 0);
        m_Pid = -1;
    }
    std::string Output() const { return (std::stringstream() << std::ifstream(m_Log).rdbuf()).str(); }

private:
    pid_t m_Pid = -1;
    std::string m_Log;
};

// The probe's lines, in order.
std::vector<std::string> ProbeLines(const std::string& output)
{
    std::vector<std::string> lines;
    const std::regex line("ClusterProbe frame [0-9]+ random [^\\n]* time [^\\n]*");
    for (auto it = std::sregex_iterator(output.begin(), output.end(), line); it != std::sregex_iterator(); ++it)
        lines.push_back(it->str());
    return lines;
}

class ClusterPlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const fs::path assembly = TestBuildFolder() / "Player" / "ClusterProbe" / "Assembly-CSharp.dll";
        ASSERT_TRUE(fs::exists(assembly));
        m_Player = CopyPlayerInto(m_Folder, "ClusterGame");
        ASSERT_FALSE(m_Player.empty());
        ASSERT_EQ(ComposeGameFor(m_Player,
                                 "product ClusterGame\ncluster-rendering\n"
                                 "scene Assets/Scenes/Cluster.sorvi\nobject Probe script ClusterProbe\n",
                                 assembly),
                  "");
    }
    TemporaryFolder m_Folder{"sorvi-cluster"};
    std::string m_Player;
};

TEST_F(ClusterPlayerTest, AMasterAndTwoSlavesRunTheSameFrames)
{
    const std::string master = "127.0.0.1:" + std::to_string(FreePort());
    PlayerProcess slaveA(m_Player, {"-client", "0", master, "127.0.0.1:0"}, m_Folder / "a.txt");
    PlayerProcess slaveB(m_Player, {"-client", "1", master, "127.0.0.1:0"}, m_Folder / "b.txt");
    PlayerProcess server(m_Player, {"-server", "2", master}, m_Folder / "master.txt");
    server.Wait();
    slaveA.Wait();
    slaveB.Wait();
    const std::string output = server.Output();
    const std::vector<std::string> lines = ProbeLines(output);
    ASSERT_EQ(lines.size(), 10u) << output;
    EXPECT_NE(output.find("Cluster Renderer Log : ARG list\n"), std::string::npos);
    for (const std::string& log : {slaveA.Output(), slaveB.Output()})
    {
        const std::vector<std::string> slave = ProbeLines(log);
        ASSERT_GE(slave.size(), 10u) << log;
        EXPECT_EQ(std::vector<std::string>(slave.begin(), slave.begin() + 10), lines) << log;
    }
}

TEST_F(ClusterPlayerTest, ASlaveKilledMidRunIsDroppedAfterOneTimeOut)
{
    const std::string master = "127.0.0.1:" + std::to_string(FreePort());
    PlayerProcess slaveA(m_Player, {"-client", "0", master, "127.0.0.1:0"}, m_Folder / "a.txt");
    PlayerProcess slaveB(m_Player, {"-client", "1", master, "127.0.0.1:0", "-probe-die-at", "4"}, m_Folder / "b.txt");
    // The third value is not read; the fourth is the acknowledgement time-out.
    PlayerProcess server(m_Player, {"-server", "2", master, "-", "300"}, m_Folder / "master.txt");
    server.Wait();
    slaveA.Wait();
    slaveB.Wait();
    const std::string output = server.Output();
    EXPECT_TRUE(std::regex_search(output, std::regex("Server timed out waiting for client's acknowledgement. Waited : "
                                                     "[0-9]+ milliseconds and left : 1 clients")))
        << output;
    const std::vector<std::string> lines = ProbeLines(output);
    ASSERT_EQ(lines.size(), 10u);
    // The survivor (whose own time-out is longer than the master's) stays in step.
    const std::string survivorLog = slaveA.Output();
    EXPECT_EQ(survivorLog.find("Client timed out"), std::string::npos) << survivorLog;
    const std::vector<std::string> survivor = ProbeLines(survivorLog);
    ASSERT_GE(survivor.size(), 10u);
    EXPECT_EQ(std::vector<std::string>(survivor.begin(), survivor.begin() + 10), lines);
}

TEST_F(ClusterPlayerTest, AnAddressWithALetterInThePortIsRefused)
{
    const std::string output = RunPlayerInBatchMode(m_Player, "-server 0 127.0.0.1:8a");
    EXPECT_NE(output.find("Invalid IP or Port"), std::string::npos) << output;
    EXPECT_NE(output.find("Master : Failed to open socket."), std::string::npos);
    // A master waiting for no slave runs its frames at once.
    EXPECT_EQ(ProbeLines(output).size(), 10u);
}
} // namespace
