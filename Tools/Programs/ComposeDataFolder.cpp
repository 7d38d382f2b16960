// sorvi-compose <description> <data folder> [assembly...]: writes the data
// folder the description describes, with the assemblies in its Managed folder.
// sorvi-compose --help: the usage and every word of the description language.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/Foundation/CommandLine/CommandLine.h"
#include "Runtime/AreaRegistry.h"
#include "Runtime/Foundation/Utilities/DeferredCreateDestroy.h"
#include "Runtime/Persistence/Loading/PersistentStorage.h"
#include "Runtime/Persistence/Serialize/SerializedFileRegistry.h"
#include "Runtime/Shell/Startup/PlayerMain.h"
#include "Tools/DataFolder/DataFolderComposer.h"
#include "Tools/DataFolder/DescriptionKeywords.h"
#include "Tools/DataFolder/ScriptFieldLayouts.h"

namespace
{
const char kUsage[] = "Usage: sorvi-compose <description> <data folder> [assembly...]\n"
                      "Writes the data folder; the assemblies go into its Managed folder.\n";

constexpr char kEngineAssembly[] = "SorviEngine.dll";

bool IsEngineAssembly(const std::string& path)
{
    return std::filesystem::path(path).filename() == kEngineAssembly;
}

// Scripts are classes of the game's assembly: without assemblies after the
// data folder, the folder has none, and no script the description names runs.
void WarnOfScriptsWithoutAssemblies(const DataFolderDescription& description, const char* file)
{
    if (std::any_of(description.assemblies.begin(), description.assemblies.end(),
                    [&](const std::string& path)
                    { return std::filesystem::path(path).filename() == description.scriptAssembly; }))
        return;
    for (const ComposedScene& scene : description.scenes)
        for (const ComposedObject& object : scene.objects)
            if (!object.scripts.empty())
            {
                fprintf(stderr,
                        "sorvi-compose: %s: warning: no assemblies given after the data folder, so the folder will "
                        "have no scripts: line %d: '%s' names the script '%s'\n",
                        file, object.line, object.name.c_str(), object.scripts[0].c_str());
                return;
            }
}
// The player binds its engine classes to the engine assembly even in a game
// without scripts: a description that names none gets the one built beside
// the composer (Managed/ of the build); without it composing fails.
bool AddEngineAssembly(DataFolderDescription& description, std::string& error)
{
    if (std::any_of(description.assemblies.begin(), description.assemblies.end(), &IsEngineAssembly))
        return true;
    std::error_code failed;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", failed);
    const std::filesystem::path built = self.parent_path().parent_path() / "Managed" / kEngineAssembly;
    if (failed || !std::filesystem::is_regular_file(built))
    {
        error = std::string("the engine assembly ") + kEngineAssembly +
                " was not given after the data folder and is not in the composer's build (" + built.string() +
                "); the player needs it even without scripts";
        return false;
    }
    description.assemblies.push_back(built.string());
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0))
    {
        fputs(kUsage, stdout);
        fputs("The description language (docs/description-language.md):\n", stdout);
        fputs(DataFolderParsing::DescriptionLanguageHelp().c_str(), stdout);
        return 0;
    }
    if (argc >= 3 && std::strcmp(argv[1], DataFolderComposing::kScriptFieldReaderOption) == 0)
    {
        // The composer's own child: the scripts' fields, read as the player
        // starts its scripting runtime on the folder.
        const char* arguments[] = {argv[0], "-datafolder", argv[2]};
        SetupCommandLine(3, arguments);
        InstallProgramAreaListAndRegister();
        CreateFileSystem();
        RunDeferredCreates();
        CreateSerializedFileRegistry();
        InitializeEngine();
        return DataFolderComposing::RunScriptFieldReader(argc, argv);
    }
    if (argc < 3)
    {
        fputs(kUsage, stderr);
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in)
    {
        fprintf(stderr, "sorvi-compose: cannot read %s\n", argv[1]);
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    const std::string description = argv[1];
    const size_t slash = description.rfind('/');
    const std::string base = slash == std::string::npos ? "." : description.substr(0, slash);

    // The areas plug into each other as they do in the player.
    InstallProgramAreaListAndRegister();
    CreateFileSystem();
    RunDeferredCreates();
    CreateSerializedFileRegistry();
    InitializeEngine();

    DataFolderDescription parsed;
    std::string error;
    const bool parsedOk = ParseDataFolderDescription(text.str(), base, parsed, error);
    for (int i = 3; i < argc; ++i)
        parsed.assemblies.push_back(argv[i]);
    if (!parsedOk || !AddEngineAssembly(parsed, error) || !ComposeDataFolder(parsed, argv[2], error))
    {
        fprintf(stderr, "sorvi-compose: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    for (const std::string& warning : parsed.warnings)
        fprintf(stderr, "sorvi-compose: %s: warning: %s\n", argv[1], warning.c_str());
    WarnOfScriptsWithoutAssemblies(parsed, argv[1]);
    return 0;
}
