// A game script's kept references to engine objects, played by the player:
// what a destroyed, a never-bound, a null and a live object answer to
// == null, != null, Equals(null) and if (obj), and the shooter's loop over a
// list of targets one of which was destroyed.
#include <gtest/gtest.h>

#include <string>

#include "Tools/Testing/PlayerRunSupport.h"

namespace
{
// The probe keeps the victim and a serialized list of three targets.
const char* const kGame = R"(
product DestroyedObjects
scene Assets/Scenes/DestroyedObjects.sorvi
object Victim components BoxCollider
object Target1
object Target2
object Target3
object Probe script DestroyedObjectProbe field targets Target1 Target2 Target3
)";

struct ObjectCase
{
    const char* name;
    const char* answers;
};

const ObjectCase kCases[] = {
    {"victim alive", "== null False, != null True, Equals(null) False, if True"},
    // Found by name and taken from the list: one engine object; the third target is another.
    {"same engine object", "True True True True, another False True"},
    // Destroy waits for the frame's end.
    {"victim after Destroy, same frame", "== null False, != null True, Equals(null) False, if True"},
    {"after DestroyImmediate",
     "== null True, != null False, Equals(null) True, if False, reference kept True, name NullReferenceException"},
    {"victim destroyed", "== null True, != null False, Equals(null) True, if False"},
    {"victim's transform", "== null True, != null False, Equals(null) True, if False"},
    {"victim kept",
     "reference True, name NullReferenceException, ToString null, hash kept True, removed from set True"},
    {"targets", "picked Target1 Target3, removed 1, left 2, true 2"},
    {"never bound",
     "== null True, != null False, Equals(null) True, if False, name NullReferenceException, equals itself True"},
    {"null reference", "== null True, != null False, Equals(null) -, if False, equals a destroyed one True True"},
    {"live one", "== null False, != null True, Equals(null) False, if True, Equals(a string) False"},
};

// What the probe logged for the case ("" when it logged nothing).
std::string Answers(const std::string& log, const std::string& name)
{
    const std::string head = "Object " + name + ": ";
    const size_t at = log.find(head);
    if (at == std::string::npos)
        return std::string();
    const size_t start = at + head.size();
    return log.substr(start, log.find('\n', start) - start);
}

TEST(DestroyedObjectPlayerTest, DestroyedAndNeverBoundObjectsEqualNullAndLiveOnesTheirEngineObject)
{
    const std::string log = PlayComposedGame("sorvi-destroyed-objects", "DestroyedObjects", kGame,
                                             "Player/DestroyedObjectProbe/Assembly-CSharp.dll");
    for (const ObjectCase& c : kCases)
        EXPECT_EQ(Answers(log, c.name), c.answers) << c.name;
    EXPECT_EQ(log.find("Object probe failed"), std::string::npos) << log;
}
} // namespace
