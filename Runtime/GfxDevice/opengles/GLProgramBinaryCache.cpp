// The program binary cache. The folder and every folder made for it below
// the temporary folder are private to the user (mode 0700, owner checked,
// never a link); files are written under a temporary name and renamed, read
// without following links, and wiping never follows links.
#include "Runtime/GfxDevice/opengles/GLProgramBinaryCache.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Runtime/Foundation/Files/KnownFolders.h"
#include "Runtime/Foundation/Files/PrivateFolders.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Hashing/MD5.h"
#include "Runtime/GfxDevice/opengles/GLApi.h"
#include "Runtime/GfxDevice/opengles/GLGpuProgram.h"
#include "Runtime/Shell/System/SystemInfo.h"

namespace
{
// Goes into the version stamp with its terminator, since sizeof counts it. Another text here gives
// another stamp, so the next InitProgramBinaryCache wipes the binaries stored under the old one.
constexpr char kEngineVersion[] = "5.6.0b4";

// The process-wide folder path, from the first initialisation on.
std::string* s_Folder = nullptr;
// Program creation runs on the device's thread only.
ProgramBinaryCacheCounters s_Counters;

// The whole file image: format word then binary.
struct ProgramBinaryBlob
{
    // Bytes 0 to 3 are the binary format in the machine's own byte order, the driver's binary
    // starts at byte 4.
    std::vector<uint8_t> bytes;
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
    void Reset() { std::vector<uint8_t>().swap(bytes); }
    bool HasBinary() const { return bytes.size() > 4; }
    // Needs at least 4 bytes, which ReadWhole ensures through its minimum argument.
    uint32_t Format() const
    {
        uint32_t format = 0;
        memcpy(&format, bytes.data(), 4);
        return format;
    }
};

// Returns 0 whether or not the removal worked, because any other value would end the nftw walk
// early.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
{
    remove(path);
    return 0;
}

// Deletes the folder and what it holds; links are removed, never followed.
void RemoveTree(const std::string& path)
{
    // FTW_DEPTH visits a folder after its contents, so the folder is empty by the time remove()
    // reaches it. 16 bounds the descriptors the walk holds open.
    nftw(path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

// Gives the whole file or nothing: on any failure out ends up empty.
bool ReadWhole(const std::string& path, std::vector<uint8_t>& out, size_t minimum)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    // Asks the open descriptor rather than the path, so the size and type belong to the very file
    // that is read below.
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && size_t(info.st_size) >= minimum;
    if (ok)
    {
        out.resize(size_t(info.st_size));
        size_t done = 0;
        while (ok && done < out.size())
        {
            const ssize_t got = read(fd, out.data() + done, out.size() - done);
            if (got < 0 && errno == EINTR)
                continue;
            // read may deliver less than asked, hence the loop. Zero bytes before the expected
            // size means the file shrank meanwhile, which counts as a failure.
            ok = got > 0;
            if (ok)
                done += size_t(got);
        }
    }
    close(fd);
    if (!ok)
        out.clear();
    return ok;
}

bool FormatIsOffered(GLApi& api, uint32_t format)
{
    GLint count = 0;
    api.glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &count);
    if (count <= 0)
        return false;
    // The second query writes count integers, so the vector must have that size beforehand.
    std::vector<GLint> formats(size_t(count), 0);
    api.glGetIntegerv(GL_PROGRAM_BINARY_FORMATS, formats.data());
    for (GLint offered : formats)
        if (uint32_t(offered) == format)
            return true;
    return false;
}
} // namespace

void ComputeProgramCacheVersionStamp(uint8_t out[20])
{
    const uint32_t format = 1;
    memcpy(out, &format, 4);
    const String system = GetOperatingSystemName();
    Md5Context md5;
    Md5Init(&md5);
    Md5Update(&md5, kEngineVersion, sizeof(kEngineVersion));
    Md5Update(&md5, system.CStr(), system.Length());
    Md5Final(&md5, out + 4);
}

void InitProgramBinaryCache()
{
    // s_Folder is set on success alone, so a call after a failed one runs through all the steps
    // again.
    if (s_Folder != nullptr)
        return;
    const std::string base = MakePrivateTemporaryCacheFolder();
    if (base.empty())
        return;
    const std::string folder = base + "/SorviShaderCache/";
    // Without the trailing slash lstat describes a link itself; with it the link would be resolved
    // first.
    const std::string bare = folder.substr(0, folder.size() - 1);
    uint8_t stamp[20];
    ComputeProgramCacheVersionStamp(stamp);

    struct stat info;
    const bool exists = lstat(bare.c_str(), &info) == 0;
    if (exists && !IsOwnPrivateFolder(bare))
        return;
    if (exists)
    {
        // Starts as zeros so that a missing version file cannot match: the first word of a real
        // stamp is 1.
        uint8_t stored[20] = {};
        std::vector<uint8_t> bytes;
        const int fd = open((folder + "version").c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0)
        {
            ssize_t got;
            do
                got = read(fd, stored, sizeof(stored));
            while (got < 0 && errno == EINTR);
            close(fd);
        }
        if (memcmp(stored, stamp, sizeof(stamp)) == 0)
        {
            s_Folder = new std::string(folder);
            return;
        }
        RemoveTree(bare);
    }
    // mkdir fails if the wipe left anything under this name, and the cache then stays off for lack
    // of a folder.
    if (mkdir(bare.c_str(), 0700) != 0 || !IsOwnPrivateFolder(bare))
        return;
    WriteFileReplacing(folder + "version", stamp, sizeof(stamp));
    s_Folder = new std::string(folder);
}

const std::string* GetProgramBinaryCacheFolder()
{
    return s_Folder;
}

std::string ComputeProgramCacheKey(const GLProgramStages& stages)
{
    Md5Context md5;
    Md5Init(&md5);
    // The order of the texts is part of the key: changing it renames every program's file, and
    // binaries already stored would no longer be found.
    for (const std::string* text : {&stages.vertex, &stages.fragment, &stages.geometry, &stages.hull, &stages.domain})
        Md5Update(&md5, text->data(), text->size());
    uint8_t digest[16];
    Md5Final(&md5, digest);
    char hex[33];
    BytesToHex(digest, sizeof(digest), hex);
    hex[32] = '\0';
    return std::string(hex, 32);
}

std::string GetProgramBinaryCachePath(const GLProgramStages& stages)
{
    if (s_Folder == nullptr)
        return std::string();
    return *s_Folder + ComputeProgramCacheKey(stages);
}

// Works on a fresh GL program and hands it over with AdoptProgram only after a successful link;
// every failure after its creation deletes it again.
bool LoadCachedProgram(GLGpuProgram& program, const std::string& vertexText, uint32_t* vertexInputMask,
                       const std::string& path)
{
    GLApi* api = GetGLApi();
    ProgramBinaryBlob blob;
    if (api == nullptr || api->glProgramBinary == nullptr)
        return false;
    if (!ReadWhole(path, blob.bytes, 4))
    {
        // A file that exists but is too short counts as refused; a missing one
        // is a plain first run.
        if (access(path.c_str(), F_OK) == 0)
            ++s_Counters.rejected;
        return false;
    }
    GLuint name = api->glCreateProgram();
    // Takes the vertex input mask from the shader text as well. A failure here says nothing about
    // the cached file, so it is not counted as rejected.
    if (!BindVertexAttributeLocations(*api, vertexText, name, vertexInputMask))
    {
        api->DeleteProgram(name);
        return false;
    }
    bool linked = false;
    // Handing glProgramBinary a format the driver does not list is a GL error, so foreign files
    // are sorted out first. A listed format can still be refused, which the link status shows.
    if (blob.HasBinary() && FormatIsOffered(*api, blob.Format()))
    {
        api->glProgramBinary(name, blob.Format(), blob.bytes.data() + 4, GLsizei(blob.bytes.size() - 4));
        GLint status = 0;
        api->glGetProgramiv(name, GL_LINK_STATUS, &status);
        linked = status != 0;
    }
    blob.Reset();
    if (!linked)
    {
        ++s_Counters.rejected;
        api->DeleteProgram(name);
        // Leaves no deleted name behind in the program object.
        program.AdoptProgram(0);
        return false;
    }
    ++s_Counters.hits;
    program.AdoptProgram(name);
    return true;
}

bool SaveProgramBinary(GLGpuProgram& program, const std::string& path)
{
    GLApi* api = GetGLApi();
    const GLuint name = program.GetProgram();
    if (api == nullptr || name == 0 || name == GLuint(-1) || api->glGetProgramBinary == nullptr || path.empty())
        return false;
    GLint size = 0;
    api->glGetProgramiv(name, GL_PROGRAM_BINARY_LENGTH, &size);
    if (size <= 0)
        return false;
    // Four extra bytes in front hold the format word: a 1000-byte binary makes a 1004-byte file,
    // and LoadCachedProgram passes 1000 bytes back to GL.
    std::vector<uint8_t> buffer(size_t(size) + 4, 0);
    GLenum format = 0;
    api->glGetProgramBinary(name, size, nullptr, &format, buffer.data() + 4);
    const uint32_t word = format;
    memcpy(buffer.data(), &word, 4);
    const bool written = WriteFileReplacing(path, buffer.data(), buffer.size()) == kFileReplaced;
    if (written)
        ++s_Counters.saved;
    return written;
}

ProgramBinaryCacheCounters GetProgramBinaryCacheCounters()
{
    return s_Counters;
}
