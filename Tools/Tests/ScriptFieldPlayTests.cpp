// Script fields as the player reads them from a composed folder: every kind
// with the initial value its class gives it, the values a description's
// 'field' words set, a class that gained a field since the folder was
// composed, and the composer's complaints about field words.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "Tools/Testing/PlayerRunSupport.h"

namespace
{
// The test may run from the build folder itself or from a folder directly below it. If
// Tools/sorvi-compose is not found under the current one, as when running from Tools, the parent
// is taken.
std::filesystem::path BuildFolder()
{
    const std::filesystem::path here = TestBuildFolder();
    return std::filesystem::exists(here / "Tools" / "sorvi-compose") ? here : here.parent_path();
}

// The probe logs its fields at start; extra is declared between the fields
// of the first version ("" leaves it out) and the game quits after a frame.
std::string ProbeSource(const std::string& extra)
{
    // The spliced text must declare a float called extra, because a non-empty one also switches
    // Extra() to a body that prints that field. Numbers are formatted with the invariant culture
    // so that the decimal mark is a point on every machine. The log line's wording and order must
    // match kPlainDefaults and kSetValues. Of the last two fields, hidden is public but not
    // serialized, and secret is private but serialized, so only secret can be set by a
    // description.
    return R"(using System;
using System.Collections.Generic;
using System.Globalization;
using SorviEngine;

[Serializable]
public class Stats
{
    public int hp = 10;
    public string title = "knight";
}

public class FieldProbe : MonoBehaviour
{
    public float speed = 5f;
    )" + extra +
           R"(
    public int count = 3;
    public bool armed = true;
    public string label = "hello";
    public Vector3 offset = new Vector3(1, 2, 3);
    public Color tint = new Color(0.25f, 0.5f, 0.75f, 1);
    public Color32 mark = new Color32(10, 20, 30, 255);
    public Material skin;
    public GameObject target;
    public Transform follow;
    public int[] steps = { 1, 2, 3 };
    public List<string> names = new List<string> { "a", "b" };
    public Stats stats = new Stats();
    [NonSerialized] public int hidden = 9;
    [SerializeField] private long secret = 4;

    static string F(float value) { return value.ToString(CultureInfo.InvariantCulture); }

    void Start()
    {
        Debug.Log("Fields of " + name + ": speed " + F(speed) + ", count " + count + ", armed " + armed +
                  ", label '" + label + "', offset " + F(offset.x) + " " + F(offset.y) + " " + F(offset.z) +
                  ", tint " + F(tint.r) + " " + F(tint.g) + " " + F(tint.b) + " " + F(tint.a) +
                  ", skin " + (skin != null ? skin.name : "none") + ", target " +
                  (target != null ? target.name : "none") + ", follow " + (follow != null ? follow.name : "none") +
                  ", steps " + string.Join(" ", Array.ConvertAll(steps, s => s.ToString())) + ", names " +
                  string.Join(" ", names.ToArray()) + ", stats " + stats.hp + " " + stats.title + ", hidden " +
                  hidden + ", secret " + secret + Extra());
        Application.Quit();
    }
)" +
           (extra.empty() ? "    string Extra() { return \"\"; }\n"
                          : "    string Extra() { return \", extra \" + F(extra); }\n") +
           "}\n";
}

// Plain names no fields and so shows the class's initial values; Set overrides them. Set refers to
// Goal before Goal is described, so object names must resolve across the whole scene. Array and
// list values run on until the next 'field' word, a dotted name such as stats.hp reaches into a
// nested object, and follow, a Transform, is given by its object's name.
constexpr char kGame[] =
    "product Fields\n"
    "scene Assets/Scenes/Fields.sorvi\n"
    "shader \"Sample/Unlit Color\" unlit\n"
    "material Wood \"Sample/Unlit Color\" color 1 0 0 1\n"
    "object Plain script FieldProbe\n"
    "object Set script FieldProbe field speed 7.5 field count -12 field armed false field label \"big world\" "
    "field offset 4 5 6 field tint 1 0 0.5 1 field skin Wood field target Goal field follow Goal "
    "field steps 7 8 field names x y z field stats.hp 25 field secret 40\n"
    "object Goal position 0 1 0\n";

// These are the initializers of ProbeSource as C# prints them, hence "True" with a capital. The
// text stops right after secret, so the second run can append the added field to it.
constexpr char kPlainDefaults[] = "Fields of Plain: speed 5, count 3, armed True, label 'hello', offset 1 2 3, tint "
                                  "0.25 0.5 0.75 1, skin none, target none, follow none, steps 1 2 3, names a b, "
                                  "stats 10 knight, hidden 9, secret 4";
// Only stats.hp is set, so stats.title stays "knight"; hidden stays 9 because it is not
// serialized.
constexpr char kSetValues[] = "Fields of Set: speed 7.5, count -12, armed False, label 'big world', offset 4 5 6, "
                              "tint 1 0 0.5 1, skin Wood, target Goal, follow Goal, steps 7 8, names x y z, stats 25 "
                              "knight, hidden 9, secret 40";

// Both output streams go to the log, which each run overwrites and which is read back whatever the
// outcome, so a failing assertion can show it. Callers put paths in single quotes, so a path must
// not contain one. A command that did not exit normally, for instance one ended by a signal, gives
// -1.
int Run(const std::string& command, const std::filesystem::path& log, std::string& said)
{
    const int status = std::system((command + " > '" + log.string() + "' 2>&1").c_str());
    said = (std::stringstream() << std::ifstream(log).rdbuf()).str();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The probe compiled into the folder as the game's assembly; its path.
std::string CompileProbe(const TemporaryFolder& folder, const std::string& extra, const std::string& name)
{
    // The name serves for both the source file and a subfolder, so First and Second can exist side
    // by side although both assemblies are called Assembly-CSharp.dll.
    const std::filesystem::path source = folder / (name + ".cs");
    // The stream is a temporary that closes at the end of this statement, so the source is fully
    // written before the compiler reads it.
    std::ofstream(source) << ProbeSource(extra);
    const std::string assembly = (std::filesystem::path(folder / name) / "Assembly-CSharp.dll").string();
    std::filesystem::create_directories(folder / name);
    std::string said;
    const std::string engine = (BuildFolder() / "Managed" / "SorviEngine.dll").string();
    // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns a
    // value. A failed compile is therefore recorded and the caller carries on with the path.
    EXPECT_EQ(Run(std::string("'") + SORVI_MCS + "' -nologo -target:library -r:'" + engine + "' -out:'" + assembly +
                      "' '" + source.string() + "'",
                  folder / "mcs.txt", said),
              0)
        << said;
    return assembly;
}

// Returns what the composer printed and hands its exit code back through status, as callers check
// both. Fields.game is rewritten on each call, so one folder can serve many descriptions.
std::string Compose(const TemporaryFolder& folder, const std::string& game, const std::string& assembly,
                    const std::string& data, int& status)
{
    std::ofstream(folder / "Fields.game") << game;
    std::string said;
    status = Run("'" + (BuildFolder() / "Tools" / "sorvi-compose").string() + "' '" + (folder / "Fields.game") + "' '" +
                     data + "' '" + assembly + "'",
                 folder / "compose.txt", said);
    return said;
}

// Counts occurrences that do not overlap: "aa" is found twice in "aaaa". The part must not be
// empty, or the search would never move forward.
size_t CountOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// Composes once and plays twice: first with the assembly the folder was composed for, then with
// one whose class has a field more.
TEST(ScriptFieldPlayTest, FieldsKeepTheirInitialValuesOrTheDescriptionsAndSurviveAnAddedField)
{
    TemporaryFolder folder("script-fields");
    const std::string first = CompileProbe(folder, "", "First");
    const std::string data = folder / "Fields_Data";
    int status = -1;
    const std::string said = Compose(folder, kGame, first, data, status);
    ASSERT_EQ(status, 0) << said;
    // A successful compose prints nothing, so even a warning fails the test.
    EXPECT_EQ(said, "");
    const std::string player = (BuildFolder() / "Player" / "SorviPlayer").string();
    const std::string log = RunPlayerInBatchMode(player, "-datafolder '" + data + "'");
    EXPECT_NE(log.find(kPlainDefaults), std::string::npos) << log;
    EXPECT_NE(log.find(kSetValues), std::string::npos) << log;
    // With matching class and data the player must not complain about the stored fields at all,
    // which gives the later check for exactly one message its meaning.
    EXPECT_EQ(log.find("corrupted"), std::string::npos) << log;
    EXPECT_EQ(log.find("serialization layout"), std::string::npos) << log;
    EXPECT_EQ(log.find("stored fields"), std::string::npos) << log;

    // The class gains a field after composing: the stored fields are found
    // by name, the new one keeps its initial value, and the player says so
    // once for the class, not once a behaviour.
    const std::string second = CompileProbe(folder, "public float extra = 2.5f;", "Second");
    // Only the assembly is replaced. Composing again would store the new field too, and the data
    // would no longer be older than the class. Without overwrite_existing, copy_file fails when
    // the target is already there.
    std::filesystem::copy_file(second, data + "/Managed/Assembly-CSharp.dll",
                               std::filesystem::copy_options::overwrite_existing);
    const std::string later = RunPlayerInBatchMode(player, "-datafolder '" + data + "'");
    // The new field is declared between speed and count, so reading by position would shift every
    // value from count on. The unchanged texts show that this does not happen.
    EXPECT_NE(later.find(std::string(kPlainDefaults) + ", extra 2.5"), std::string::npos) << later;
    EXPECT_NE(later.find(std::string(kSetValues) + ", extra 2.5"), std::string::npos) << later;
    // Plain and Set both carry the script, so a message for each behaviour would be counted twice.
    EXPECT_EQ(CountOf(later, "The stored fields of the script behaviour 'FieldProbe' differ from its class's"), 1u)
        << later;
    EXPECT_EQ(later.find("corrupted"), std::string::npos) << later;
}

// Each faulty field word stops the composer with its line and the reason.
TEST(ScriptFieldPlayTest, FaultyFieldWordsStopTheComposerWithTheirLine)
{
    TemporaryFolder folder("script-field-words");
    // One compiled assembly serves all cases, as only the description differs between them.
    const std::string assembly = CompileProbe(folder, "", "Probe");
    // Each entry is one object line and a piece of the message it must cause. Some pieces include
    // the full prefix with line, object and script; the others hold just the telling part. The
    // number cases cover a wrong type, a fraction for an int, and values outside the range of a
    // colour or a byte. Others give too few or too many values, name an unknown material or
    // object, or put 'field' before any script.
    const struct
    {
        const char* object;
        const char* complaint;
    } cases[] = {
        {"object A script FieldProbe field pace 2",
         "line 5: 'A': FieldProbe: the script has no serialized field 'pace'"},
        {"object A script FieldProbe field hidden 2", "no serialized field 'hidden'"},
        {"object A script FieldProbe field speed fast", "the field 'speed' (float) takes a number, not 'fast'"},
        {"object A script FieldProbe field count 1.5", "takes a whole number from -2147483648 to 2147483647"},
        {"object A script FieldProbe field armed maybe", "takes true, false, 1 or 0, not 'maybe'"},
        {"object A script FieldProbe field armed 2", "line 5: 'A': FieldProbe: the field 'armed' (bool) takes true, "
                                                     "false, 1 or 0, not '2'"},
        {"object A script FieldProbe field tint 2 0 0 1",
         "line 5: 'A': FieldProbe: the field 'tint' (Color) takes colour values from 0 to 1, not '2'"},
        {"object A script FieldProbe field tint 0 0 1 -0.5", "takes colour values from 0 to 1, not '-0.5'"},
        {"object A script FieldProbe field mark 1 2 3 300",
         "the field 'mark' (Color32) takes colour bytes from 0 to 255, not '300'"},
        {"object A script FieldProbe field steps 1 x", "the field 'steps' (int[]) takes a whole number"},
        {"object A script FieldProbe field offset 1 2", "the field 'offset' (Vector3) takes more values"},
        {"object A script FieldProbe field speed 1 2", "the field 'speed' (float) takes one value"},
        {"object A script FieldProbe field skin Stone", "nor Material of the description is named 'Stone'"},
        {"object A script FieldProbe field follow Nowhere components Camera", "is named 'Nowhere'"},
        {"object A field speed 2 script FieldProbe", "line 5: 'field' sets a field of the script named before it"},
        {"object A script FieldProbe field speed", "line 5: 'field' takes a field name and its value"},
    };
    for (const auto& c : cases)
    {
        const std::string game = std::string("product Fields\nscene Assets/Scenes/Fields.sorvi\n"
                                             "shader \"Sample/Unlit Color\" unlit\n"
                                             "material Wood \"Sample/Unlit Color\" color 1 0 0 1\n") +
                                 c.object + "\n";
        int status = -1;
        const std::string said = Compose(folder, game, assembly, folder / "Faulty_Data", status);
        // Exactly 1 is the composer's own refusal; a crash would give -1 from Run, and a program
        // the shell cannot find gives 127.
        EXPECT_EQ(status, 1) << c.object;
        EXPECT_NE(said.find(c.complaint), std::string::npos) << c.object << "\n" << said;
    }
}
} // namespace
