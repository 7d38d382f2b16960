// How a description's script name picks a class of the game's assembly: a
// full name as it stands, a name without its namespace only when one
// namespace has it.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Tools/DataFolder/ScriptClassNames.h"

namespace
{
using DataFolderComposing::FindScriptClasses;
using DataFolderComposing::SplitScriptClassName;

TEST(ScriptClassNamesTest, ANameFindsItsClassOrTheOneNamespacedClassOfThatName)
{
    const std::vector<std::string> classes = {
        "Spin", "MyGame.Mover", "MyGame.Enemies.Walker", "Left.Twin", "Right.Twin", "MyGame.BigMover", "Tools.Spin"};
    const struct
    {
        const char* described;
        std::vector<std::string> found;
    } cases[] = {
        {"MyGame.Mover", {"MyGame.Mover"}},
        // The global class wins over a namespaced one of the same name.
        {"Spin", {"Spin"}},
        {"Walker", {"MyGame.Enemies.Walker"}},
        {"Enemies.Walker", {}},
        // BigMover does not end in the name "Mover".
        {"Mover", {"MyGame.Mover"}},
        {"Twin", {"Left.Twin", "Right.Twin"}},
        {"Other.Mover", {}},
        {"Nothing", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindScriptClasses(c.described, classes), c.found) << c.described;

    EXPECT_EQ(SplitScriptClassName("MyGame.Enemies.Walker").nameSpace, "MyGame.Enemies");
    EXPECT_EQ(SplitScriptClassName("MyGame.Enemies.Walker").name, "Walker");
    EXPECT_EQ(SplitScriptClassName("Spin").nameSpace, "");
    EXPECT_EQ(SplitScriptClassName("Spin").name, "Spin");
}
} // namespace
