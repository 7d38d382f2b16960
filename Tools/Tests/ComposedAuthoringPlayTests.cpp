// What a game's description gives its scripts, played by the player: a
// one-axis animator curve leaves the object's other axes where it stands, a
// 'resources' line makes prefabs, materials and clips loadable by name, and
// a script's [RequireComponent] attributes bring their components. One game
// is composed and played for the suite; each test reads its lines.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "Tools/Testing/PlayerRunSupport.h"

namespace
{
std::filesystem::path BuildFolder()
{
    const std::filesystem::path here = TestBuildFolder();
    return std::filesystem::exists(here / "Tools" / "sorvi-compose") ? here : here.parent_path();
}

// Bobber (at -4 1 3) plays a clip whose only curve is its localPosition.y,
// rising 2 in its one second; Arm, under the turned Shoulder, is the only
// path of Shoulder's clip, with a y curve alone. Each logs its local
// position after the animator's step at three times; the spawner loads the
// resources, and ends the game once both have logged; the crate's script
// requires a Rigidbody, a Collider (its BoxCollider is one) and a script of
// the game (the van's BigHelper is one).
constexpr char kScripts[] = R"(using System.Collections;
using System.Globalization;
using SorviEngine;

public class Watch : MonoBehaviour
{
    public static int finished;
    int logged;
    static string F(float v) { return v.ToString("F2", CultureInfo.InvariantCulture); }
    void LateUpdate()
    {
        float[] times = { 0.2f, 0.4f, 0.6f };
        if (logged < 3 && Time.time >= times[logged])
        {
            Vector3 p = transform.localPosition;
            Debug.Log(name + " at " + F(Time.time) + " s: x " + F(p.x) + ", y " + F(p.y) + ", z " + F(p.z));
            if (++logged == 3)
                ++finished;
        }
    }
}

public class Mover : MonoBehaviour { public float speed = 1; }

public class Spawner : MonoBehaviour
{
    static string N(Object o) { return o != null ? o.name : "null"; }
    IEnumerator Start()
    {
        Debug.Log("Loaded " + N(Resources.Load("Enemy")) + ", " + N(Resources.Load<GameObject>("enemy")) + ", " +
                  N(Resources.Load<Material>("Wood")) + ", " + N(Resources.Load<AnimationClip>("Rise")) + ", " +
                  N(Resources.Load<AudioClip>("Beep")) + ", " + N(Resources.Load<Material>("Enemy")));
        string all = "";
        foreach (Object o in Resources.LoadAll(""))
            all += " " + o.name + ":" + o.GetType().Name;
        Debug.Log("All resources:" + all + "; materials " + Resources.LoadAll<Material>("").Length);
        GameObject enemy = Instantiate(Resources.Load<GameObject>("Enemy"));
        Debug.Log("Spawned " + enemy.name + ": speed " + enemy.GetComponent<Mover>().speed + ", children " +
                  enemy.transform.childCount + ", body " + (enemy.GetComponent<Rigidbody>() != null));
        ResourceRequest request = Resources.LoadAsync<AudioClip>("beep");
        yield return request;
        Debug.Log("Loaded later " + N(request.asset));
        while (Watch.finished < 2 && Time.frameCount < 2000)
            yield return null;
        Application.Quit();
    }
}

public class Helper : MonoBehaviour { }
public class BigHelper : Helper { }

[RequireComponent(typeof(Rigidbody))]
[RequireComponent(typeof(Collider))]
[RequireComponent(typeof(Helper))]
public class Needs : MonoBehaviour
{
    void Start()
    {
        Debug.Log(name + ": bodies " + GetComponents<Rigidbody>().Length + " of mass " + GetComponent<Rigidbody>().mass +
                  ", colliders " + GetComponents<Collider>().Length + ", helpers " + GetComponents<Helper>().Length);
    }
}
)";

constexpr char kGame[] = "product Authoring\n"
                         "shader \"Sample/Unlit Color\" unlit\n"
                         "material Wood \"Sample/Unlit Color\" color 1 0 0 1\n"
                         "audio-clip Beep seconds 0.5\n"
                         "animation-clip Rise\n"
                         "animation-curve Rise . localPosition.y 0 0 1 2\n"
                         "animation-clip Reach\n"
                         "animation-curve Reach Arm localPosition.y 0 0 1 2\n"
                         "animator-controller Bobbing\n"
                         "animator-state Bobbing Up Rise\n"
                         "animator-controller Reaching\n"
                         "animator-state Reaching Out Reach\n"
                         "scene Assets/Scenes/Play.sorvi\n"
                         "object Bobber position -4 1 3 animator Bobbing script Watch components Animator\n"
                         "object Shoulder position 5 0 0 rotation 0 90 0 animator Reaching components Animator\n"
                         "object Arm parent Shoulder position 5 1 2 script Watch\n"
                         "object Game script Spawner\n"
                         "object Crate mass 3 script Needs components BoxCollider\n"
                         "object Van mass 2 script Needs script BigHelper components SphereCollider\n"
                         "scene Assets/Scenes/Prefabs.sorvi\n"
                         "object Enemy position 0 5 0 script Mover field speed 4 components Rigidbody\n"
                         "object Gun parent Enemy position 0 6 0\n"
                         "resources prefab Enemy material Wood clip Rise\n"
                         "resources clip Beep\n";

int RunCommand(const std::string& command, const std::string& log, std::string& said)
{
    const int status = std::system((command + " > '" + log + "' 2>&1").c_str());
    said = (std::stringstream() << std::ifstream(log).rdbuf()).str();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Composer()
{
    return (BuildFolder() / "Tools" / "sorvi-compose").string();
}

class ComposedAuthoringTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        TemporaryFolder folder("composed-authoring");
        const std::string source = folder.Write("Scripts.cs", kScripts);
        const std::string scripts = folder / "Assembly-CSharp.dll";
        const std::string engine = (BuildFolder() / "Managed" / "SorviEngine.dll").string();
        std::string said;
        if (RunCommand(std::string("'") + SORVI_MCS + "' -nologo -target:library -r:'" + engine + "' -out:'" + scripts +
                           "' '" + source + "'",
                       folder / "mcs.txt", said) != 0)
        {
            s_Said = "the scripts do not compile: " + said;
            return;
        }
        const std::string data = folder / "Authoring_Data";
        const std::string game = folder.Write("Authoring.game", kGame);
        if (RunCommand("'" + Composer() + "' '" + game + "' '" + data + "' '" + scripts + "'", folder / "compose.txt",
                       s_Said) != 0)
            return;
        s_Log = RunPlayerInBatchMode((BuildFolder() / "Player" / "SorviPlayer").string(), "-datafolder '" + data + "'");
    }

    // What the composer said, and the player's log.
    static inline std::string s_Said;
    static inline std::string s_Log;
};

// The three lines an object logs: x and z as the description places it,
// y rising on the curve (a frame may pass several of the times).
void ExpectHeldAxes(const std::string& log, const std::string& name, const char* x, const char* z)
{
    const std::regex line(name + " at [0-9.]+ s: x (-?[0-9.]+), y (-?[0-9.]+), z (-?[0-9.]+)");
    int lines = 0;
    float y = 0.0f;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it, ++lines)
    {
        EXPECT_EQ((*it)[1], x) << it->str();
        EXPECT_GE(std::stof((*it)[2]), y) << it->str();
        y = std::stof((*it)[2]);
        EXPECT_EQ((*it)[3], z) << it->str();
    }
    EXPECT_GT(y, 0.0f) << log;
    EXPECT_EQ(lines, 3) << log;
}

TEST_F(ComposedAuthoringTest, AOneAxisCurveLeavesTheOtherAxesWhereTheObjectStands)
{
    ASSERT_FALSE(s_Log.empty()) << s_Said;
    ExpectHeldAxes(s_Log, "Bobber", "-4.00", "3.00");
    // A child's axes are its local ones under its turned parent.
    ExpectHeldAxes(s_Log, "Arm", "-2.00", "0.00");
}

TEST_F(ComposedAuthoringTest, ResourcesLoadListedPrefabsMaterialsAndClipsByName)
{
    ASSERT_FALSE(s_Log.empty()) << s_Said;
    EXPECT_NE(s_Log.find("Loaded Enemy, Enemy, Wood, Rise, Beep, null"), std::string::npos) << s_Log;
    EXPECT_NE(s_Log.find("All resources: Beep:AudioClip Enemy:GameObject Rise:AnimationClip Wood:Material; "
                         "materials 1"),
              std::string::npos)
        << s_Log;
    EXPECT_NE(s_Log.find("Spawned Enemy(Clone): speed 4, children 1, body True"), std::string::npos) << s_Log;
    EXPECT_NE(s_Log.find("Loaded later Beep"), std::string::npos) << s_Log;
}

TEST_F(ComposedAuthoringTest, AScriptBringsTheComponentsItRequires)
{
    ASSERT_FALSE(s_Log.empty()) << s_Said;
    // The composer says nothing: 'mass' finds the required Rigidbody.
    EXPECT_EQ(s_Said, "");
    EXPECT_NE(s_Log.find("Crate: bodies 1 of mass 3, colliders 1, helpers 1"), std::string::npos) << s_Log;
    // A listed script of a class derived from the required one meets it.
    EXPECT_NE(s_Log.find("Van: bodies 1 of mass 2, colliders 1, helpers 1"), std::string::npos) << s_Log;
    EXPECT_EQ(s_Log.find("Exception"), std::string::npos) << s_Log;
}

// A clip's axes without a curve stand as on the first object playing it:
// a later one standing elsewhere on such an axis is warned of, one on the
// axis the clip has a curve for is not.
TEST(ComposedClipRestTest, AnObjectSharingAClipFromElsewhereIsWarnedOf)
{
    TemporaryFolder folder("composed-clip-rest");
    const std::string game =
        folder.Write("Shared.game", "animation-clip Rise\n"
                                    "animation-curve Rise . localPosition.y 0 0 1 2\n"
                                    "animator-controller Bobbing\n"
                                    "animator-state Bobbing Up Rise\n"
                                    "scene Assets/S.sorvi\n"
                                    "object A position -4 1 3 animator Bobbing components Animator\n"
                                    "object B position -4 9 3 animator Bobbing components Animator\n"
                                    "object C position 2 1 3 animator Bobbing components Animator\n");
    std::string said;
    ASSERT_EQ(
        RunCommand("'" + Composer() + "' '" + game + "' '" + (folder / "Shared_Data") + "'", folder / "said.txt", said),
        0)
        << said;
    EXPECT_EQ(said, "sorvi-compose: " + game +
                        ": warning: line 8: 'C': the clip 'Rise' holds localPosition.x, which has no curve, at -4 as "
                        "on 'A', not at its 2 (give the clip that curve, or the object a clip of its own)\n");
}

// Each faulty resources line stops the composer with its line.
TEST(ComposedResourcesTest, FaultyResourcesAreRefusedWithTheirLine)
{
    TemporaryFolder folder("composed-resources");
    const struct
    {
        const char* line;
        const char* complaint;
    } cases[] = {
        {"resources prefab", "line 5: 'resources' takes pairs of 'prefab', 'material' or 'clip' and a name"},
        {"resources mesh Cube", "line 5: 'resources' holds only 'prefab', 'material' and 'clip' entries, not 'mesh'"},
        {"resources clip Rise prefab Ball clip Rise", "line 5: 'resources' lists the clip 'Rise' twice"},
        {"resources prefab Crate", "line 5: resources: no object 'Crate' in any scene for a prefab"},
        {"resources material Stone", "line 5: resources: unknown material 'Stone'"},
        {"resources clip Walk", "line 5: resources: no animation clip or audio clip 'Walk'"},
        {"resources clip Both", "line 5: resources: 'Both' names both an animation clip and an audio clip"},
    };
    for (const auto& c : cases)
    {
        const std::string game =
            folder.Write("Faulty.game", std::string("animation-clip Rise\naudio-clip Both\n"
                                                    "animation-clip Both\nscene Assets/S.sorvi\n") +
                                            c.line + "\nobject Ball\n");
        std::string said;
        EXPECT_EQ(RunCommand("'" + Composer() + "' '" + game + "' '" + (folder / "Faulty_Data") + "'",
                             folder / "said.txt", said),
                  1)
            << c.line;
        EXPECT_NE(said.find(c.complaint), std::string::npos) << c.line << "\n" << said;
    }
}
} // namespace
