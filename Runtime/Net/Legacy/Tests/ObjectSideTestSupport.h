/*
 * Runs whole network peers for tests, either inside the test or in a forked child, with script
 * dispatch replaced by a recorder. Remote calls that reach a peer are marshalled and read back by
 * the recorder, which keeps them as text lines a test can compare. A child is steered over two
 * pipes: command numbers go in and ints come out, and closing the command pipe makes it send its
 * recorded lines and exit. A peer moves only while it is pumped, so a test must pump its own peer
 * whenever it waits for traffic.
 */
#pragma once

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Net/Legacy/NetworkView.h"
#include "Runtime/Net/Legacy/Tests/LegacyNetTestSupport.h"
#include "Runtime/Objects/Lifetime/BatchDelete.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Shell/Objects/GameObjectFactory.h"

namespace LegacyNetTest
{
// Scripts of the test: every game object declares "Count(int)"; what runs
// is written down as "<name> <value> from <sender>".
struct RecordingDispatch : RPCScriptDispatch
{
    std::vector<std::string> heard;

    // The arguments pointer must point at an int32_t. It goes into the stream as the same type
    // that InvokeRPCOnScripts reads back, so the two have to change together.
    bool FindAndMarshal(GameObject& gameObject, const char* name, void* arguments, BitStream& stream) override
    {
        if (std::string(name) != "Count")
        {
            NetworkError(&gameObject, "RPC call failed because the function '%s' does not exist", name);
            return false;
        }
        stream.Write(*static_cast<int32_t*>(arguments));
        return true;
    }
    bool InvokeRPCOnScripts(GameObject&, const char* name, BitStream& stream, const NetworkMessageInfo& info) override
    {
        int32_t value = 0;
        // A stream too short for the value leaves no line behind.
        if (!stream.Read(value))
            return false;
        heard.push_back(std::string(name) + " " + std::to_string(value) + " from " + std::to_string(info.sender));
        return true;
    }
    void CallOnNetworkInstantiate(Transform& transform, const NetworkMessageInfo& info) override
    {
        heard.push_back(std::string("OnNetworkInstantiate ") + transform.GetGameObject()->GetName() + " from " +
                        std::to_string(info.sender));
    }
    // No component counts as a script here, which is why SerializeScript can stay empty.
    bool IsScript(const Component&) const override { return false; }
    void SerializeScript(Component&, DeltaBitPacker&, const NetworkMessageInfo&) override {}
};

// A manager in slot 13 with the recording scripts and a real-time clock the
// test moves; the slot's previous manager is put back.
struct Peer : Node
{
    Object* previous;
    RecordingDispatch scripts;
    // Stands still unless the test changes it, so time differences inside the manager are exact.
    double now = 10.0;
    std::vector<std::string> notes;
    LogCapture log;

    Peer() : previous(GlobalManagerSlots::GetManager(kNetworkManagerSlot))
    {
        GlobalManagerSlots::SetManager(kNetworkManagerSlot, manager);
        manager->SetScriptDispatch(&scripts);
        // What the scripting runtime reports for the scripts' RPC methods.
        manager->RegisterRPCName("Count");
        // Both clocks read this object through the captured pointer, so a peer has to stay where
        // it was built.
        manager->SetClocks({[this] { return now; }, [this] { return calendar; }});
    }
    // Order matters: the connection ends first, then the game objects go while this manager is
    // still in the slot for their views, and the slot is given back last.
    ~Peer()
    {
        manager->Disconnect(0);
        // The game objects of every view this peer made or received.
        std::set<GameObject*> roots;
        for (NetworkView* view : manager->GetAllViews())
            if (GameObject* gameObject = view->GetGameObject())
                roots.insert(gameObject->GetTransform()->GetRoot().GetGameObject());
        for (GameObject* root : roots)
            DestroyGameObjectHierarchy(*root);
        GlobalManagerSlots::SetManager(kNetworkManagerSlot, previous);
    }
    bool JoinServer(int port)
    {
        if (manager->ConnectToAddress(String("127.0.0.1"), port, 0, String()) != 0)
            return false;
        // ConnectToAddress only begins the join; the peer counts as joined once pumping has made
        // it a client. A refusal or a timeout gives false.
        return PumpUntil([&] { manager->NetworkUpdate(); }, [&] { return manager->IsClient(); });
    }
    void Pump(int milliseconds)
    {
        // The condition never holds, so the pumping lasts the full time.
        PumpUntil([&] { manager->NetworkUpdate(); }, [] { return false; }, milliseconds);
    }
};

// A game object with a network view under the scene id.
inline NetworkView* MakeSceneView(const char* name, uint32_t sceneId)
{
    GameObject* gameObject = CreateGameObject(name, "Transform", "NetworkView", nullptr);
    NetworkView* view = gameObject->FindComponent<NetworkView>();
    view->SetViewID(NetworkViewID::Scene(sceneId));
    return view;
}

// A peer in a child process. Command i runs in the child when the parent
// asks for it and answers an int; command 0 runs at once. Between commands
// the child's manager is pumped. Finish stops the child, which first pumps
// a little longer, and returns what its scripts heard and its notes.
class PeerProcess
{
public:
    using Command = std::function<int(Peer&)>;

    // Forks, then waits for the answer of command 0, so the child is set up when the constructor
    // returns. Build it before any Peer in the parent; otherwise the child starts with a copy of
    // that peer and its sockets.
    explicit PeerProcess(std::vector<Command> commands)
    {
        int toChild[2], fromChild[2];
        EXPECT_EQ(pipe(toChild), 0);
        EXPECT_EQ(pipe(fromChild), 0);
        m_Pid = fork();
        if (m_Pid == 0)
        {
            // Each side closes the ends it does not use. A child that kept the writing end of its
            // own command pipe would never see it close, and a parent that kept the writing end of
            // the report pipe would wait forever in Finish.
            close(toChild[1]);
            close(fromChild[0]);
            RunChild(commands, toChild[0], fromChild[1]);
        }
        close(toChild[0]);
        close(fromChild[1]);
        m_Command = toChild[1];
        m_Report = fromChild[0];
        m_Started = Answer();
    }
    ~PeerProcess()
    {
        if (m_Command >= 0)
            Finish();
    }
    int Started() const { return m_Started; }
    // Blocks until the child answers, and the parent's own peer is not pumped meanwhile. Gives -1
    // when the pipe fails, and also for command 0 or a number past the list.
    int Do(int command)
    {
        if (write(m_Command, &command, sizeof(command)) != sizeof(command))
            return -1;
        return Answer();
    }
    std::vector<std::string> Finish()
    {
        // Closing the pipe is the stop signal. The report is read to its end before waitpid, since
        // a child with more text than the pipe holds could not exit until someone reads it.
        close(m_Command);
        m_Command = -1;
        std::string text;
        char buffer[512];
        ssize_t n;
        while ((n = read(m_Report, buffer, sizeof(buffer))) > 0)
            text.append(buffer, static_cast<size_t>(n));
        close(m_Report);
        int status = 0;
        waitpid(m_Pid, &status, 0);
        std::vector<std::string> lines;
        size_t at = 0;
        while (at < text.size())
        {
            const size_t end = text.find('\n', at);
            lines.push_back(text.substr(at, end - at));
            // For "a\nb\n" this gives "a" and "b": after the last newline the position equals the
            // size, so no empty line follows.
            at = end == std::string::npos ? text.size() : end + 1;
        }
        return lines;
    }

private:
    int Answer()
    {
        int value = -1;
        return read(m_Report, &value, sizeof(value)) == sizeof(value) ? value : -1;
    }
    [[noreturn]] static void RunChild(const std::vector<Command>& commands, int command, int report)
    {
        {
            Peer peer;
            int answer = commands[0](peer);
            if (write(report, &answer, sizeof(answer)) != sizeof(answer))
                _exit(1);
            for (;;)
            {
                peer->NetworkUpdate();
                pollfd wait = {command, POLLIN, 0};
                // The 1 ms wait paces the pumping. A closed pipe also wakes poll; the read then
                // returns 0 bytes and ends the loop.
                if (poll(&wait, 1, 1) <= 0)
                    continue;
                int index = 0;
                if (read(command, &index, sizeof(index)) != sizeof(index))
                    break;
                answer = index > 0 && static_cast<size_t>(index) < commands.size() ? commands[index](peer) : -1;
                if (write(report, &answer, sizeof(answer)) != sizeof(answer))
                    _exit(1);
            }
            // Lets calls still on their way arrive before the record is written.
            peer.Pump(300);
            std::string text;
            for (const std::string& line : peer.scripts.heard)
                text += line + "\n";
            for (const std::string& line : peer.notes)
                text += line + "\n";
            if (write(report, text.data(), text.size()) < 0)
                _exit(1);
        }
        // The block above has ended, so the peer is already taken down. _exit skips the exit
        // handlers and buffered output copied from the parent, which would otherwise run or print
        // twice.
        _exit(0);
    }

    pid_t m_Pid = -1;
    int m_Command = -1;
    int m_Report = -1;
    int m_Started = -1;
};

inline bool Contains(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}
} // namespace LegacyNetTest
