// Running the script field reader, and writing a behaviour with its fields.
#include "Tools/DataFolder/ScriptFieldLayouts.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Mono/Behaviours/MonoBehaviour.h"
#include "Runtime/Mono/Scripts/MonoScript.h"
#include "Runtime/Objects/SerializeUtility.h"
#include "Tools/SerializedFile/SerializedFileWriter.h"

// Gets the fields of script classes by running the composer as a child process, and writes a
// behaviour with such fields after its own. The two processes share a scratch folder: the child
// leaves its answer and log there, both are read into memory, and the folder is removed before the
// exit status is judged. A good answer is parsed, then checked for an entry for every class asked.
// A layout from it later gives AddScriptBehaviour its tree nodes, while the caller passes the
// values as bytes.
extern char** environ;

namespace DataFolderComposing
{
namespace fs = std::filesystem;

namespace
{
// This program when it is the composer, else the composer of its build
// (a test program runs from a folder of the build).
fs::path FindFieldReader()
{
    std::error_code failed;
    // The error code overload reports a failure here instead of throwing; the empty path returned
    // for it becomes the caller's error message.
    const fs::path self = fs::read_symlink("/proc/self/exe", failed);
    if (failed)
        return fs::path();
    if (self.filename() == "sorvi-compose")
        return self;
    fs::path folder = self.parent_path();
    // Looks in at most four folders, the program's own first: for /b/Tests/Unit/run these are
    // /b/Tests/Unit, /b/Tests, /b and /. The count ends the climb, as the parent of "/" is "/"
    // again and not empty.
    for (int up = 0; up < 4 && !folder.empty(); ++up, folder = folder.parent_path())
        if (fs::is_regular_file(folder / "Tools" / "sorvi-compose", failed))
            return folder / "Tools" / "sorvi-compose";
    return fs::path();
}

std::string ReadWholeFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty string, so a child that wrote nothing needs
    // no separate case.
    return (std::stringstream() << in.rdbuf()).str();
}
} // namespace

bool ReadScriptFieldLayoutsOf(const std::string& folder, const std::vector<std::string>& assemblyNames,
                              const std::string& scriptAssembly, const std::vector<std::string>& classes,
                              ScriptFieldLayouts& layouts, std::string& error)
{
    layouts.clear();
    if (classes.empty())
        return true;
    const fs::path reader = FindFieldReader();
    if (reader.empty())
    {
        error = "cannot read the scripts' fields: sorvi-compose is not beside this program's build";
        return false;
    }
    // mkdtemp replaces the six X's in place, so the name must be a writable string, and it holds
    // the real folder afterwards.
    std::string scratch = (fs::temp_directory_path() / "sorvi-script-fields-XXXXXX").string();
    if (mkdtemp(scratch.data()) == nullptr)
    {
        error = "cannot read the scripts' fields: no temporary folder";
        return false;
    }
    const fs::path answer = fs::path(scratch) / "answer", log = fs::path(scratch) / "log.txt";
    // The folder is made absolute because the child changes its current directory. The count goes
    // before the names so that the child can tell assemblies from classes: with 2 assemblies,
    // arguments 6 and 7 are theirs and 8 is the first class.
    std::vector<std::string> arguments = {
        reader.string(), kScriptFieldReaderOption, fs::absolute(folder).string(),
        answer.string(), scriptAssembly,           std::to_string(assemblyNames.size())};
    arguments.insert(arguments.end(), assemblyNames.begin(), assemblyNames.end());
    arguments.insert(arguments.end(), classes.begin(), classes.end());
    // These pointers lead into the strings of arguments, which must not change or grow until the
    // child is spawned.
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    // The runtime's own log goes to a file, so that composing stays quiet.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The actions run in the order added: stdout must already be the log when stderr is made a
    // copy of it.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t child = -1;
    const int spawned = posix_spawn(&child, reader.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = -1;
    // A wait interrupted by a signal is taken up again. If the spawn failed there is no child to
    // wait for, and the status is not looked at below.
    if (spawned == 0)
        while (waitpid(child, &status, 0) < 0 && errno == EINTR)
        {
        }
    const std::string bytes = ReadWholeFile(answer);
    const std::string said = ReadWholeFile(log);
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    // A child ended by a signal has not exited in this sense, so it fails here as a nonzero exit
    // code does.
    if (spawned != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    {
        error = "the script field reader (" + reader.string() + ") failed" + (said.empty() ? "" : ":\n" + said);
        return false;
    }
    if (!ReadScriptFieldLayouts(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), layouts, error))
        return false;
    // A class that makes no behaviour is written as before, without fields
    // (the player says what is wrong with it); 'field' words on it fail.
    for (const std::string& name : classes)
        if (layouts.find(name) == layouts.end())
        {
            error = "the script field reader did not answer for '" + name + "'";
            return false;
        }
    return true;
}

void AddScriptBehaviour(SerializedFileWriter& writer, MonoBehaviour& behaviour, int64_t localID,
                        const ScriptFieldLayout& layout, const std::vector<uint8_t>& bytes)
{
    // Tree and data are extended in the same order, the behaviour's own part first, because a
    // reader walks the two side by side. The bytes may differ from the layout's initial ones, but
    // must still have the shape its nodes describe.
    TypeTree tree(kMemTypeTree);
    GenerateTypeTree(behaviour, tree, 0);
    AppendScriptFieldNodes(layout, tree);
    DynamicArray<uint8_t> buffer(kMemSerialization);
    WriteObjectToBuffer(buffer, behaviour, 0);
    // The behaviour's own fields end aligned: the script's start at a multiple of 4.
    std::vector<uint8_t> data(buffer.begin(), buffer.end());
    data.insert(data.end(), bytes.begin(), bytes.end());
    writer.AddWrittenObject(localID, behaviour.GetType()->persistentId, true, tree, std::move(data));
}
} // namespace DataFolderComposing
