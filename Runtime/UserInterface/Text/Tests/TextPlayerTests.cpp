#include <string>

#include <gtest/gtest.h>

#include "Tools/Testing/PlayerRunSupport.h"

// The player itself, started on a folder the composer program made: a script
// lays out text with the script text generator.
namespace
{
const char* const kGame = R"(
product TextGame
scene Assets/Scenes/Text.sorvi
object Writer script TextGeneratorProbe
)";

// The x of the letter's first corner the probe reported for the anchor.
std::string CornerX(const std::string& output, int anchor)
{
    const std::string head = "TextGeneratorProbe: anchor " + std::to_string(anchor) + " populated True x ";
    const size_t at = output.find(head);
    if (at == std::string::npos)
        return "";
    const size_t end = output.find('\n', at);
    return output.substr(at + head.size(), end - at - head.size());
}

// Anchors outside the nine-cell grid lay the text out as the left column.
TEST(TextPlayerTest, AnchorsOutsideTheGridPlaceGeneratedTextLeft)
{
    const std::string output =
        PlayComposedGame("sorvi-text-generator", "TextGame", kGame, "Player/TextGeneratorProbe/Assembly-CSharp.dll");
    const std::string left = CornerX(output, 0);
    ASSERT_FALSE(left.empty()) << output;
    EXPECT_NE(CornerX(output, 1), left) << output;
    EXPECT_NE(CornerX(output, 2), left) << output;
    for (const int anchor : {9, 10, -1})
        EXPECT_EQ(CornerX(output, anchor), left) << anchor << "\n" << output;
}
} // namespace
