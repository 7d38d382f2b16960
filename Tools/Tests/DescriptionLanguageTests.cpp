// The description language's page (docs/description-language.md) against
// the composer's table: the same statements and object words both ways, the
// composer's help listing them, and the page's worked example composed and
// played by the player.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "Tools/DataFolder/DataFolderParsing.h"
#include "Tools/DataFolder/DescriptionKeywords.h"
#include "Tools/Testing/PlayerRunSupport.h"

namespace
{
using DataFolderParsing::DescriptionStatements;
using DataFolderParsing::ObjectWords;

std::string ReadFile(const std::filesystem::path& path)
{
    return (std::stringstream() << std::ifstream(path).rdbuf()).str();
}

std::string Page()
{
    const std::string page = ReadFile(SORVI_DESCRIPTION_LANGUAGE_PAGE);
    EXPECT_FALSE(page.empty()) << SORVI_DESCRIPTION_LANGUAGE_PAGE;
    return page;
}

// The "### `word`" headings of the page's "## <section>" section.
std::set<std::string> HeadingsOf(const std::string& page, const std::string& section)
{
    std::set<std::string> words;
    std::istringstream lines(page);
    bool inside = false;
    static const std::regex heading("### `([^`]+)`\\s*");
    std::smatch match;
    for (std::string line; std::getline(lines, line);)
    {
        if (line.rfind("## ", 0) == 0)
            inside = line == "## " + section;
        else if (inside && std::regex_match(line, match, heading))
        {
            EXPECT_TRUE(words.insert(match[1]).second) << "'" << match[1] << "' twice under " << section;
        }
    }
    return words;
}

template <typename Rows> std::set<std::string> WordsOf(const Rows& rows)
{
    std::set<std::string> words;
    for (const auto& row : rows)
        EXPECT_TRUE(words.insert(row.word).second) << "'" << row.word << "' twice in the table";
    return words;
}

void ExpectSame(const std::set<std::string>& table, const std::set<std::string>& page, const char* what)
{
    for (const std::string& word : table)
        EXPECT_TRUE(page.count(word)) << "the page does not document the " << what << " '" << word << "'";
    for (const std::string& word : page)
        EXPECT_TRUE(table.count(word)) << "the page documents the " << what << " '" << word
                                       << "', which the composer does not read";
}

TEST(DescriptionLanguageTest, ThePageDocumentsEveryWordTheComposerReadsAndNoOther)
{
    const std::string page = Page();
    const std::set<std::string> statements = WordsOf(DescriptionStatements());
    const std::set<std::string> objectWords = WordsOf(ObjectWords());
    ExpectSame(statements, HeadingsOf(page, "Statements"), "statement");
    ExpectSame(objectWords, HeadingsOf(page, "Object words"), "object word");
    for (const auto& row : DescriptionStatements())
        EXPECT_TRUE(*row.help && *row.sets) << row.word;
    for (const auto& row : ObjectWords())
        EXPECT_TRUE(*row.help && *row.sets) << row.word;
}

// The build folder: this program runs from its Tools folder.
std::filesystem::path BuildFolder()
{
    const std::filesystem::path here = TestBuildFolder();
    return std::filesystem::exists(here / "Tools" / "sorvi-compose") ? here : here.parent_path();
}

// A shell command's exit code and what it printed on both streams.
int RunCommand(const std::string& command, const TemporaryFolder& folder, std::string& said)
{
    const std::string log = folder / "said.txt";
    const int status = std::system((command + " > '" + log + "' 2>&1").c_str());
    said = ReadFile(log);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(DescriptionLanguageTest, TheComposersHelpListsEveryStatementOnALineOfItsOwn)
{
    TemporaryFolder folder("description-help");
    std::string said;
    ASSERT_EQ(RunCommand("'" + (BuildFolder() / "Tools" / "sorvi-compose").string() + "' --help", folder, said), 0)
        << said;
    EXPECT_EQ(said.rfind("Usage: sorvi-compose <description> <data folder> [assembly...]\n", 0), 0u) << said;
    for (const auto& row : DescriptionStatements())
        EXPECT_NE(said.find("\n  " + std::string(row.word) + (*row.arguments ? " " : "  ")), std::string::npos)
            << row.word;
    for (const auto& row : ObjectWords())
        EXPECT_NE(said.find("\n  " + std::string(row.word) + " "), std::string::npos) << row.word;
}

// The shader kinds the page names are the ones the composer writes.
TEST(DescriptionLanguageTest, ThePageNamesTheComposersShaderKinds)
{
    const std::string page = Page();
    const size_t at = page.find("Kinds: ", page.find("### `shader`"));
    ASSERT_NE(at, std::string::npos);
    const std::string sentence = page.substr(at, page.find('.', at) - at);
    auto quoted = [](const std::string& text, const std::regex& pattern)
    {
        std::set<std::string> words;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it)
            words.insert((*it)[1]);
        return words;
    };
    EXPECT_EQ(quoted(sentence, std::regex("`([^`]+)`")),
              quoted(DataFolderParsing::ShaderKindNames(), std::regex("'([^']+)'")))
        << sentence;
}

// The fenced block after the marker (or the n-th "```csharp" block).
std::string Block(const std::string& page, const std::string& opening, int index = 0)
{
    size_t at = 0;
    for (int i = 0; i <= index; ++i)
    {
        at = page.find(opening, at);
        if (at == std::string::npos)
            return std::string();
        at += opening.size();
    }
    at = page.find('\n', at) + 1;
    return page.substr(at, page.find("```\n", at) - at);
}

// What the page promises of its example: its scripts compile against the
// engine's assembly, the description composes silently, and the player
// plays it: the main camera is the tagged one, the ball falls into the 2D
// trigger, and the walker crosses the floor.
TEST(DescriptionLanguageTest, ThePagesWorkedExampleComposesAndPlays)
{
    const std::string page = Page();
    const std::string description = Block(page, "<!-- worked-example -->\n```");
    ASSERT_FALSE(description.empty());
    TemporaryFolder folder("description-example");
    std::string sources;
    for (int i = 0; i < 4; ++i)
    {
        const std::string source = folder / ("Script" + std::to_string(i) + ".cs");
        std::ofstream(source) << Block(page, "```csharp", i);
        sources += " '" + source + "'";
    }
    std::ofstream(folder / "Garden.game") << description;
    const std::string engine = (BuildFolder() / "Managed" / "SorviEngine.dll").string();
    const std::string scripts = folder / "Assembly-CSharp.dll";
    std::string said;
    ASSERT_EQ(RunCommand(std::string("'") + SORVI_MCS + "' -nologo -target:library -r:'" + engine + "' -out:'" +
                             scripts + "'" + sources,
                         folder, said),
              0)
        << said;
    // As the page composes it: the composer brings the engine's assembly.
    const std::string data = folder / "Garden_Data";
    ASSERT_EQ(RunCommand("'" + (BuildFolder() / "Tools" / "sorvi-compose").string() + "' '" + (folder / "Garden.game") +
                             "' '" + data + "' '" + scripts + "'",
                         folder, said),
              0)
        << said;
    EXPECT_EQ(said, "");
    EXPECT_TRUE(std::filesystem::exists(data + "/bundles/garden.sorvi3d"));
    const std::string log =
        RunPlayerInBatchMode((BuildFolder() / "Player" / "SorviPlayer").string(), "-datafolder '" + data + "'");
    EXPECT_NE(log.find("Walker arrived at"), std::string::npos) << log;
    EXPECT_NE(log.find("Main camera: Main Camera"), std::string::npos) << log;
    EXPECT_NE(log.find("Goal: Ball fell in"), std::string::npos) << log;
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;
    // The trees' material is of a tree shader.
    EXPECT_EQ(log.find("must use the Nature/Soft Occlusion shader"), std::string::npos) << log;
}
} // namespace
