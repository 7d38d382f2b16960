/*
 * Turns GLSL 3.30 program text with a VERTEX and a FRAGMENT section into Vulkan GLSL, compiles
 * both stages to SPIR-V with glslangValidator and adds the packed result to shader variants that
 * have no Vulkan program yet. AddVulkanPrograms walks the variants, and MakeVulkanProgram takes
 * one of them through translation, compilation and packing. The translation first scans both
 * stages into one shared Translation, whose list positions become binding and location numbers, so
 * that scan has to finish before either stage is rewritten. Compiled modules are kept in a
 * mutex-guarded map for the process and in a cache folder beyond it. Failure travels as empty
 * strings, empty vectors or false.
 */
#include "Tools/ShaderWriter/VulkanProgramWriter.h"

#include "Tools/ShaderWriter/D3DProgramWriter.h"
#include "Tools/ShaderWriter/GLSLProgramWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Handed to posix_spawn, so the compiler inherits this process's environment.
extern char** environ;

namespace
{
// An absolute path: posix_spawn does not search PATH.
constexpr const char* kCompiler = "/usr/bin/glslangValidator";
constexpr int32_t kGLSL330ProgramType = 6;
// The stage bits share one integer with a sampler's binding number, which sits in the low bits and
// so has to stay below bit 27.
constexpr uint32_t kVertexStageBit = 1u << 27;
constexpr uint32_t kFragmentStageBit = 1u << 28;

// The body of "#ifdef <name>" ... its matching "#endif" of the combined text
// (the stages hold conditional blocks of their own).
std::string Section(const std::string& text, const std::string& name)
{
    // The newline belongs to the search text, so "#ifdef VERTEX" is not found inside a longer name
    // such as "#ifdef VERTEX_LIGHT".
    const std::string begin = "#ifdef " + name + "\n";
    const size_t at = text.find(begin);
    if (at == std::string::npos)
        return {};
    const size_t start = at + begin.size();
    // Starts at 1 for the #ifdef just passed; the #endif that brings it to 0 is the matching one.
    int depth = 1;
    for (size_t line = start; line < text.size();)
    {
        size_t next = text.find('\n', line);
        next = next == std::string::npos ? text.size() : next + 1;
        // Blanks are allowed before and after the '#', so an indented "#  endif" counts as well.
        // The test against next keeps a blank line from picking up the '#' of a later line.
        size_t word = text.find_first_not_of(" \t", line);
        if (word < next && text.compare(word, 1, "#") == 0)
        {
            word = text.find_first_not_of(" \t", word + 1);
            // The two letters cover #if, #ifdef and #ifndef, each of which needs an #endif of its
            // own.
            if (text.compare(word, 2, "if") == 0)
                ++depth;
            else if (text.compare(word, 5, "endif") == 0 && --depth == 0)
                return text.substr(start, line - start);
        }
        line = next;
    }
    // No matching #endif was found, so the section runs to the end of the text.
    return text.substr(start);
}

// A newline at the very end adds no empty last line, and a '\r' stays on its line.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, strlen(prefix), prefix) == 0;
}

// The name X of a condition "defined(X)" or "X" (an "#ifdef"); empty for
// any other condition.
std::string ConditionName(const std::string& condition, bool ifdef)
{
    std::string c = condition;
    c.erase(0, c.find_first_not_of(" \t"));
    // For blank text find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole string is
    // erased.
    c.erase(c.find_last_not_of(" \t\r") + 1);
    if (ifdef)
        return c.find_first_of(" \t()|&!") == std::string::npos ? c : std::string();
    if (!StartsWith(c, "defined(") || c.back() != ')')
        return {};
    // Drops the 8 characters of "defined(" and the closing bracket: "defined(FOG)" has 12
    // characters, so 3 are taken from position 8, giving "FOG".
    const std::string name = c.substr(8, c.size() - 9);
    // "defined(A) && defined(B)" also starts and ends the right way, but leaves "A) && defined(B";
    // the brackets and operators in it mark it as no plain name.
    return name.find_first_of(" \t()|&!") == std::string::npos ? name : std::string();
}

// The stage with the blocks of "#if defined(X)", "#ifdef X", "#elif
// defined(X)" and "#else" decided by the variant's defines: the
// declarations move out of the text into one block for both stages, so a
// uniform or sampler of a branch the variant does not take must not be
// seen. Conditions of other forms stay in the text as they are.
std::string ResolveConditionals(const std::string& body, const std::vector<std::string>& defined)
{
    // One entry per open conditional, innermost last. active already includes the state of the
    // enclosing blocks, so looking at the last frame is enough to know whether a line is kept.
    struct Frame
    {
        bool decided; // a condition of the known forms
        bool taken;   // a branch of this block was taken already
        bool active;  // the current branch is kept
    };
    std::vector<Frame> frames;
    auto outerActive = [&] { return frames.empty() || frames.back().active; };
    auto isDefined = [&](const std::string& name)
    { return std::find(defined.begin(), defined.end(), name) != defined.end(); };
    std::string out;
    for (const std::string& line : Lines(body))
    {
        std::string directive = line;
        directive.erase(0, directive.find_first_not_of(" \t"));
        const bool ifdef = StartsWith(directive, "#ifdef "), ifLine = StartsWith(directive, "#if ");
        if (ifdef || ifLine)
        {
            const bool enclosing = outerActive();
            // Skips "#ifdef " (7 characters) or "#if " (4) to reach the condition.
            const std::string name = ConditionName(directive.substr(ifdef ? 7 : 4), ifdef);
            if (!name.empty())
            {
                const bool yes = isDefined(name);
                // taken records the condition itself, while active also needs the enclosing block.
                // With A defined, "#if defined(A)" sets taken, so a later #else is dropped along
                // with its lines.
                frames.push_back({true, yes, enclosing && yes});
                continue;
            }
            // An undecided block still gets a frame, so that its #endif is paired with it and not
            // with a decided block around it. Control then falls through to the line test below,
            // which keeps the directive if the enclosing branch is active.
            frames.push_back({false, false, enclosing});
        }
        else if (!frames.empty() && frames.back().decided &&
                 (StartsWith(directive, "#elif ") || StartsWith(directive, "#else") || StartsWith(directive, "#endif")))
        {
            Frame& frame = frames.back();
            // The last frame is the block this directive belongs to, so the enclosing state comes
            // from the one before it; at the outermost level there is none and the text is active.
            const bool enclosing = frames.size() < 2 || frames[frames.size() - 2].active;
            if (StartsWith(directive, "#endif"))
                frames.pop_back();
            else if (StartsWith(directive, "#else"))
            {
                // An #else is kept when no earlier branch was taken, whatever the conditions were.
                frame.active = enclosing && !frame.taken;
                frame.taken = true;
            }
            else
            {
                const std::string name = ConditionName(directive.substr(6), false);
                const bool yes = !frame.taken && (name.empty() || isDefined(name));
                frame.active = enclosing && yes;
                frame.taken = frame.taken || yes;
            }
            // Directives of a decided block never reach the output; they have done their work
            // here.
            continue;
        }
        else if (!frames.empty() && !frames.back().decided && StartsWith(directive, "#endif"))
            frames.pop_back();
        // For the #endif of an undecided block the frame is already gone, so this asks about the
        // enclosing block, the same answer its #if line got. The pair is therefore kept or dropped
        // together.
        if (outerActive())
            out += line + "\n";
    }
    return out;
}

// "uniform vec4 name[4];" -> type "vec4", name "name", count 4 (0 without brackets).
struct Declaration
{
    std::string type, name;
    int count = 0;
};

// The keyword has to stand at the start of the line with its trailing blank, and exactly a type
// and a name ending in ';' must follow. "uniform vec4 a;" parses, while "uniform highp vec4 a;"
// does not, because its second word lacks the ';'. After a false return out may be partly filled.
bool ParseDeclaration(const std::string& line, const char* keyword, Declaration& out)
{
    if (!StartsWith(line, keyword))
        return false;
    std::istringstream in(line.substr(strlen(keyword)));
    std::string name;
    if (!(in >> out.type >> name) || name.empty() || name.back() != ';')
        return false;
    name.pop_back();
    const size_t bracket = name.find('[');
    // atoi stops at the ']', so "name[4]" gives 4.
    out.count = bracket != std::string::npos ? atoi(name.c_str() + bracket + 1) : 0;
    out.name = name.substr(0, bracket);
    return true;
}

bool IsSampler(const std::string& type)
{
    return StartsWith(type, "sampler");
}

// Takes the last digit of the type name: "vec3" gives 3, "ivec2" gives 2 and "mat4" gives 4, which
// for a matrix is also its number of columns.
int Components(const std::string& type)
{
    if (type == "float" || type == "int" || type == "uint")
        return 1;
    return type.size() >= 4 && isdigit(static_cast<unsigned char>(type.back())) ? type.back() - '0' : 4;
}

// Vertex inputs by the engine's channel numbers.
int ChannelOf(const std::string& name)
{
    static const std::map<std::string, int> kChannels = {{"in_POSITION0", 0}, {"in_NORMAL0", 1},   {"in_COLOR0", 2},
                                                         {"in_TEXCOORD0", 3}, {"in_TEXCOORD1", 4}, {"in_TEXCOORD2", 5},
                                                         {"in_TEXCOORD3", 6}, {"in_TANGENT0", 7}};
    const auto found = kChannels.find(name);
    return found != kChannels.end() ? found->second : -1;
}

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again. from must not be empty.
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// What both stages have to agree on. A sampler's position plus one is its binding, and a varying's
// position is its location, so the order must not change once a stage has been written.
struct Translation
{
    std::vector<Declaration> uniforms;
    std::vector<Declaration> samplers;
    std::vector<std::string> varyings;
};

// The stage with its declarations moved into Vulkan form; the block and the
// samplers come from the translation shared by both stages.
std::string TranslateStage(const std::string& body, bool vertex, const Translation& shared, std::string& block)
{
    std::string out = "#version 450\n" + block;
    // Bindings start at 1 because 0 belongs to the uniform block.
    for (size_t i = 0; i < shared.samplers.size(); ++i)
        out += "layout(set = 0, binding = " + std::to_string(i + 1) + ") uniform " + shared.samplers[i].type + " " +
               shared.samplers[i].name + ";\n";
    for (const std::string& line : Lines(body))
    {
        Declaration d;
        // Uniforms and samplers of this form are already declared by the header built above;
        // keeping the line would declare them twice.
        if (ParseDeclaration(line, "uniform ", d))
            continue;
        if (ParseDeclaration(line, "in ", d))
        {
            const size_t varying =
                size_t(std::find(shared.varyings.begin(), shared.varyings.end(), d.name) - shared.varyings.begin());
            // Vertex inputs use the channel number, so in_TEXCOORD0 gets location 3. Fragment
            // inputs use the position of the vertex output of the same name, which is how the two
            // stages link: if the vertex stage declares vs_A and then vs_B, vs_B is location 1 on
            // both sides.
            const int location = vertex ? ChannelOf(d.name) : int(varying);
            out += "layout(location = " + std::to_string(location) + ") " + line + "\n";
            continue;
        }
        if (ParseDeclaration(line, "out ", d))
        {
            const size_t varying =
                size_t(std::find(shared.varyings.begin(), shared.varyings.end(), d.name) - shared.varyings.begin());
            out += "layout(location = " + std::to_string(vertex ? int(varying) : 0) + ") " + line + "\n";
            continue;
        }
        out += line + "\n";
    }
    // Vulkan GLSL names the vertex counter gl_VertexIndex.
    out = Replace(out, "gl_VertexID", "gl_VertexIndex");
    if (vertex)
    {
        // Vulkan's clip space has y pointing down.
        out = Replace(out, "void main()", "void SorviVertexMain()");
        // The original main becomes an ordinary function called from a new one, so the flip runs
        // after it even if it leaves through an early return. The renaming relies on the exact
        // spelling "void main()".
        out += "void main() {\n    SorviVertexMain();\n    gl_Position.y = -gl_Position.y;\n}\n";
    }
    return out;
}
} // namespace

// Gathers the declarations of both stages, lays out the uniform block, describes bindings and
// channels, and rewrites the stages last. The result stays empty if either section is missing or
// empty, and callers detect that by the empty vertex text.
VulkanProgramSource TranslateToVulkanGLSL(const std::string& glsl330)
{
    VulkanProgramSource result;
    // The device conventions, which the built-in shaders' helpers read, and
    // the variant's keywords: "#define" lines before its stages.
    std::vector<std::string> defined = {kUVStartsAtTopKeyword, kDepthTextureHoldsClipDepthKeyword};
    for (const std::string& line : Lines(glsl330.substr(0, glsl330.find("#ifdef VERTEX\n"))))
    {
        std::istringstream words(line);
        std::string directive, name;
        // Only the name counts; a value after it is ignored, so "#define FOG 0" still makes FOG
        // defined.
        if (words >> directive >> name && directive == "#define")
            defined.push_back(name);
    }
    const std::string vertex = ResolveConditionals(Section(glsl330, "VERTEX"), defined);
    const std::string fragment = ResolveConditionals(Section(glsl330, "FRAGMENT"), defined);
    if (vertex.empty() || fragment.empty())
        return result;
    Translation shared;
    // The vertex stage goes first, so its uniforms take the lower offsets and its samplers the
    // lower bindings.
    for (const std::string* body : {&vertex, &fragment})
        for (const std::string& line : Lines(*body))
        {
            Declaration d;
            if (ParseDeclaration(line, "uniform ", d))
            {
                std::vector<Declaration>& list = IsSampler(d.type) ? shared.samplers : shared.uniforms;
                // A name declared in both stages gets one entry, and the first declaration decides
                // its type and count.
                bool known = false;
                for (const Declaration& e : list)
                    known = known || e.name == d.name;
                if (!known)
                    list.push_back(d);
            }
            else if (body == &vertex && ParseDeclaration(line, "out ", d))
                shared.varyings.push_back(d.name);
        }

    // std140: scalars and vectors up to 16 bytes aligned to their size (vec3
    // to 16), array elements and a matrix's columns 16 bytes apart.
    ShaderConstantBufferText globals;
    globals.name = "$Globals";
    std::string members;
    uint32_t offset = 0;
    for (const Declaration& d : shared.uniforms)
    {
        const int components = Components(d.type);
        const bool matrix = StartsWith(d.type, "mat");
        const uint32_t align = d.count != 0 || components >= 3 || matrix ? 16 : uint32_t(components) * 4;
        // Rounds up to the alignment. With float, vec3, float the offsets are 0, 16 and 28: the
        // vec3 moves from 4 to 16, ends at 28, and the last float fits right behind it.
        offset = (offset + align - 1) / align * align;
        ShaderParameterText p;
        p.index = int32_t(offset);
        p.dataType = d.type == "int" || StartsWith(d.type, "ivec") ? 1 : 0;
        const std::string matrixPrefix = "hlslcc_mtx4x4";
        // A matrix written as an array of four vec4 is described as a real 4x4 matrix under the
        // name without the prefix. The GLSL member keeps its full name, because the shader code
        // still refers to that.
        if (StartsWith(d.name, matrixPrefix.c_str()) && d.count == 4)
        {
            p.name = d.name.substr(matrixPrefix.size());
            p.isMatrix = true;
            p.rows = 4;
            p.columns = 4;
        }
        else
        {
            p.name = d.name;
            p.columns = components;
            p.arraySize = d.count;
            if (matrix)
            {
                p.isMatrix = true;
                p.rows = components;
            }
        }
        globals.parameters.push_back(p);
        members += "    " + d.type + " " + d.name + (d.count != 0 ? "[" + std::to_string(d.count) + "]" : "") + ";\n";
        const uint32_t registers = matrix ? uint32_t(components) : 1;
        // Arrays and matrices take 16 bytes per element or column: float[3] takes 48 and a lone
        // mat4, whose count of 0 is raised to 1, takes 64. Other types take 4 bytes per component,
        // so a vec3 takes 12.
        offset += d.count != 0 || matrix ? std::max<uint32_t>(d.count, 1) * registers * 16 : uint32_t(components) * 4;
    }
    std::string block;
    if (!shared.uniforms.empty())
    {
        // The block size is rounded up to 16 bytes: 20 bytes used give 32.
        globals.size = (offset + 15) / 16 * 16;
        block = "layout(std140, set = 0, binding = 0) uniform SorviGlobals {\n" + members + "};\n";
        result.constantBuffers.push_back(globals);
        result.bindings.push_back({"$Globals", 1, int32_t(kVertexStageBit | kFragmentStageBit), 0});
    }
    for (size_t i = 0; i < shared.samplers.size(); ++i)
    {
        const Declaration& d = shared.samplers[i];
        const std::string prefix = "hlslcc_zcmp";
        // The prefix is dropped from the described name only; the GLSL declaration keeps it.
        const std::string name = StartsWith(d.name, prefix.c_str()) ? d.name.substr(prefix.size()) : d.name;
        const uint32_t dimension = d.type == "samplerCube" ? 4 : d.type == "sampler3D" ? 3 : 2;
        // Uses the same i + 1 as the binding that TranslateStage writes, so the two loops must
        // number alike. The first sampler, if it is a sampler2D, gets (1 << 8) | 2 = 258 as its
        // last value.
        result.bindings.push_back({name, 0, int32_t(uint32_t(i + 1) | kVertexStageBit | kFragmentStageBit),
                                   (uint32_t(i + 1) << 8) | dimension});
    }
    for (const std::string& line : Lines(vertex))
    {
        Declaration d;
        // Inputs without a channel number are left out; in_TEXCOORD0 gives the pair 3 and 15.
        if (ParseDeclaration(line, "in ", d) && ChannelOf(d.name) >= 0)
            result.channels.push_back({uint32_t(ChannelOf(d.name)), uint32_t(12 + ChannelOf(d.name))});
    }
    // Both stages get the same block and the same lists, so their offsets, bindings and locations
    // agree.
    result.vertex = TranslateStage(vertex, true, shared, block);
    result.fragment = TranslateStage(fragment, false, shared, block);
    return result;
}

bool VulkanCompilerAvailable()
{
    return access(kCompiler, X_OK) == 0;
}

namespace
{
// Compiled modules outlive the process: every composed data folder holds the
// same built-in programs, so a folder composed after the first one takes
// them from this folder instead of running the compiler again. An entry
// holds its whole key and is used only when the key matches, so a hash that
// collides costs a compile, never a wrong module. SORVI_SHADER_CACHE names
// the folder ("" turns the cache off); otherwise it lies in the user's
// cache folder.
std::string ModuleCacheFolder()
{
    if (const char* chosen = getenv("SORVI_SHADER_CACHE"))
        return chosen;
    // A relative path is passed over, as it would make the cache depend on the working directory.
    if (const char* xdg = getenv("XDG_CACHE_HOME"); xdg != nullptr && *xdg == '/')
        return std::string(xdg) + "/sorvi/spirv";
    if (const char* home = getenv("HOME"); home != nullptr && *home == '/')
        return std::string(home) + "/.cache/sorvi/spirv";
    // An empty result means no cache: the caller then neither reads nor writes entries.
    return {};
}

// The compiler's identity is part of every key: an upgraded compiler
// compiles everything again.
std::string CompilerIdentity()
{
    struct stat info = {};
    if (stat(kCompiler, &info) != 0)
        return {};
    // Size and modification time stand in for a version, so the compiler need not be run to learn
    // it.
    return std::to_string(uint64_t(info.st_size)) + ":" + std::to_string(int64_t(info.st_mtime));
}

// The 64-bit FNV-1a hash. File names built from it must be the same in every process, which
// std::hash does not promise. The cast to uint8_t keeps the result independent of whether char is
// signed.
uint64_t KeyHash(const std::string& key)
{
    uint64_t hash = 14695981039346656037ull;
    for (const char c : key)
        hash = (hash ^ uint8_t(c)) * 1099511628211ull;
    return hash;
}

std::string CacheEntryPath(const std::string& folder, const std::string& key)
{
    char name[32];
    // 16 hex digits, ".spv" and the terminator take 21 of the 32 bytes.
    snprintf(name, sizeof(name), "%016llx.spv", (unsigned long long)KeyHash(key));
    return folder + "/" + name;
}

// Any entry that is missing, cut short or made for another key reads as a miss, and words is
// changed only on success.
bool ReadCachedModule(const std::string& path, const std::string& key, std::vector<uint32_t>& words)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The key, a newline-free length line before it, then the module.
    const size_t line = bytes.find('\n');
    // 20 digits are enough for the largest 64-bit length, so a longer first line is no length.
    if (line == std::string::npos || line > 20)
        return false;
    const unsigned long long length = strtoull(bytes.substr(0, line).c_str(), nullptr, 10);
    // The length is matched with the key first, so the sum in the second test cannot overflow on a
    // damaged number.
    if (length != key.size() || bytes.size() < line + 1 + length || bytes.compare(line + 1, length, key) != 0)
        return false;
    const size_t moduleBytes = bytes.size() - line - 1 - length;
    // SPIR-V consists of 32-bit words, so a module has a size divisible by 4 and is not empty.
    if (moduleBytes == 0 || moduleBytes % 4 != 0)
        return false;
    words.resize(moduleBytes / 4);
    memcpy(words.data(), bytes.data() + line + 1 + length, moduleBytes);
    return true;
}

// Written under a name of its own and renamed, so a process reading the entry
// while another writes it sees the whole entry or none.
void WriteCachedModule(const std::string& folder, const std::string& path, const std::string& key,
                       const std::vector<uint32_t>& words)
{
    // A folder that cannot be made shows up as a failed write below. The cache may fail silently,
    // since the caller already holds the module.
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    // The process id keeps processes that write the same entry apart. The file lies beside its
    // target because rename replaces atomically only within one file system.
    const std::string partial = path + "." + std::to_string(getpid()) + ".partial";
    {
        // The inner scope closes the stream, which flushes it, before the file is renamed.
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << key.size() << '\n' << key;
        out.write(reinterpret_cast<const char*>(words.data()), std::streamsize(words.size() * 4));
        if (!out.good())
        {
            out.close();
            unlink(partial.c_str());
            return;
        }
    }
    if (rename(partial.c_str(), path.c_str()) != 0)
        unlink(partial.c_str());
}

// Runs the compiler on one file, its output and diagnostics in files of the
// same folder; no shell reads the paths.
bool RunCompiler(const std::string& input, const std::string& output, const std::string& log)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Has to follow the open above: the actions run in order, and standard error is to join
    // standard output in the log.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::string arguments[] = {kCompiler, "-V", "--target-env", "vulkan1.0", "-o", output, input};
    // Seven arguments fill eight slots; the last stays null, which is the terminator posix_spawn
    // needs.
    char* argv[8] = {};
    for (size_t i = 0; i < 7; ++i)
        argv[i] = arguments[i].data();
    pid_t child = 0;
    // posix_spawn returns the error number itself, with 0 for success.
    const int spawned = posix_spawn(&child, kCompiler, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    int status = 0;
    // A signal can interrupt the wait without the child having ended, so EINTR means wait again.
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return false;
    // A compiler killed by a signal has no exit code and counts as failed.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
} // namespace

// Looks in the process map, then in the cache folder, and runs the compiler last. An empty result
// means failure, with the reason in error if that is not null.
std::vector<uint32_t> CompileVulkanGLSL(const std::string& source, const char* stage, std::string* error)
{
    // Each source is compiled once per process, and once per compiler while
    // the cache folder keeps it.
    static std::mutex mutex;
    static std::map<std::string, std::vector<uint32_t>> compiled;
    // The stage is part of the key, as the same source can be compiled for another stage.
    const std::string key = std::string(stage) + "\n" + source;
    {
        // The lock covers the map and not the compilation, so other threads are not held up. Two
        // threads that miss on the same source may both compile it and store equivalent modules.
        std::lock_guard<std::mutex> lock(mutex);
        const auto found = compiled.find(key);
        if (found != compiled.end())
            return found->second;
    }
    if (!VulkanCompilerAvailable())
    {
        if (error != nullptr)
            *error = "glslangValidator is not installed";
        return {};
    }
    // Read once per process, so a compiler replaced while the process runs is noticed by the next
    // one.
    static const std::string identity = CompilerIdentity();
    const std::string cacheFolder = ModuleCacheFolder();
    const std::string cacheKey = identity + "\n" + key;
    const std::string cachePath = cacheFolder.empty() ? std::string() : CacheEntryPath(cacheFolder, cacheKey);
    std::vector<uint32_t> words;
    if (!cachePath.empty() && ReadCachedModule(cachePath, cacheKey, words))
    {
        std::lock_guard<std::mutex> lock(mutex);
        compiled[key] = words;
        return words;
    }
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/sorvi-spirv-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so it needs a writable buffer ending in a null
    // character.
    std::vector<char> folder(pattern.begin(), pattern.end());
    folder.push_back('\0');
    if (mkdtemp(folder.data()) == nullptr)
    {
        if (error != nullptr)
            *error = "cannot make a folder for the shader compiler under " + pattern;
        return {};
    }
    const std::string base(folder.data());
    // glslangValidator takes the stage from the file extension, so stage has to be one it knows,
    // such as "vert" or "frag".
    const std::string input = base + "/shader." + stage, output = base + "/shader.spv", log = base + "/log.txt";
    // The temporary stream is destroyed at the end of the statement, so the file is flushed and
    // closed before the compiler opens it.
    std::ofstream(input) << source;
    if (RunCompiler(input, output, log))
    {
        std::ifstream in(output, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A compiler that reports success yet leaves no whole SPIR-V words
        // (a full disk, say) has failed too.
        if (!bytes.empty() && bytes.size() % 4 == 0)
        {
            words.resize(bytes.size() / 4);
            memcpy(words.data(), bytes.data(), bytes.size());
        }
        else if (error != nullptr)
            *error = "glslangValidator wrote no SPIR-V module for:\n" + source;
    }
    else if (error != nullptr)
    {
        // The log is read before the files are removed below, and the source is appended so that
        // line numbers in the messages can be looked up.
        std::ifstream in(log);
        *error = std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()) + source;
    }
    // rmdir removes only an empty folder, so the files go first. An output that was never written
    // makes unlink fail harmlessly.
    for (const std::string& file : {input, output, log})
        unlink(file.c_str());
    rmdir(base.c_str());
    // Failures are not stored, so the same source is tried again on the next call.
    if (!words.empty())
    {
        if (!cachePath.empty())
            WriteCachedModule(cacheFolder, cachePath, cacheKey, words);
        std::lock_guard<std::mutex> lock(mutex);
        compiled[key] = words;
    }
    return words;
}

// The layout is an 11-word header, the flags and then an offset and a byte size for five stages,
// followed by the modules without gaps. Modules of 100 and 50 words give offsets 44 and 444, sizes
// 400 and 200, and a blob of 644 bytes. A null or empty stage has 0 for both.
std::vector<uint8_t> BuildVulkanProgramBlob(uint32_t flags, const std::vector<uint32_t>* stages[5])
{
    std::vector<uint32_t> header(11, 0);
    header[0] = flags;
    // The 11 header words take 44 bytes, so the first module starts there; offsets count from the
    // start of the blob.
    uint32_t offset = 44;
    for (int s = 0; s < 5; ++s)
    {
        const uint32_t bytes = stages[s] != nullptr ? uint32_t(stages[s]->size() * 4) : 0;
        header[1 + 2 * s] = bytes != 0 ? offset : 0;
        header[2 + 2 * s] = bytes;
        offset += bytes;
    }
    std::vector<uint8_t> blob(header.size() * 4);
    memcpy(blob.data(), header.data(), blob.size());
    // Has to append in the same order as the loop above, which fixed the offsets.
    for (int s = 0; s < 5; ++s)
        if (stages[s] != nullptr && !stages[s]->empty())
        {
            const uint8_t* bytes = reinterpret_cast<const uint8_t*>(stages[s]->data());
            blob.insert(blob.end(), bytes, bytes + stages[s]->size() * 4);
        }
    return blob;
}

// out is replaced only after both stages have compiled, so on a false return it keeps its old
// contents.
bool MakeVulkanProgram(const std::string& glsl330, ShaderProgramText& out, std::string* error)
{
    const VulkanProgramSource source = TranslateToVulkanGLSL(glsl330);
    if (source.vertex.empty())
        return false;
    const std::vector<uint32_t> vertex = CompileVulkanGLSL(source.vertex, "vert", error);
    const std::vector<uint32_t> fragment = CompileVulkanGLSL(source.fragment, "frag", error);
    if (vertex.empty() || fragment.empty())
        return false;
    const std::vector<uint32_t>* stages[5] = {&vertex, &fragment, nullptr, nullptr, nullptr};
    const std::vector<uint8_t> blob = BuildVulkanProgramBlob(0, stages);
    out = ShaderProgramText();
    out.programType = kVulkanProgramType;
    // The blob is binary and contains zero bytes, so the length is passed explicitly.
    out.code.assign(reinterpret_cast<const char*>(blob.data()), blob.size());
    out.ownDescription = true;
    out.channels = source.channels;
    out.constantBuffers = source.constantBuffers;
    out.bindings = source.bindings;
    return true;
}

// Without the compiler the text is left as it was. A variant whose program cannot be made is
// reported on stderr and skipped, and the others still go through.
void AddVulkanPrograms(ShaderText& text)
{
    if (!VulkanCompilerAvailable())
        return;
    bool added = false;
    for (ShaderSubShaderText& subShader : text.subShaders)
        for (ShaderPassText& pass : subShader.passes)
            for (std::vector<ShaderVariantText>& stage : pass.stages)
                for (ShaderVariantText& variant : stage)
                {
                    const auto gl = variant.programs.find(kShaderPlatformGLCore);
                    // Needs a GLSL 3.30 program as the source and leaves an existing Vulkan
                    // program alone, so a second run adds nothing to variants already done.
                    if (gl == variant.programs.end() || gl->second.programType != kGLSL330ProgramType ||
                        variant.programs.count(kShaderPlatformVulkan) != 0)
                        continue;
                    ShaderProgramText program;
                    std::string error;
                    if (MakeVulkanProgram(gl->second.code, program, &error))
                    {
                        variant.programs[kShaderPlatformVulkan] = program;
                        added = true;
                    }
                    else
                        fprintf(stderr, "Vulkan program of '%s' not made: %s\n", text.name.c_str(), error.c_str());
                }
    // The platform is listed once, and only if at least one variant got a program in this run.
    if (added && std::find(text.platforms.begin(), text.platforms.end(), kShaderPlatformVulkan) == text.platforms.end())
        text.platforms.push_back(kShaderPlatformVulkan);
    // Direct3D's programs are lowered from the same Vulkan GLSL.
    AddD3DPrograms(text);
}
