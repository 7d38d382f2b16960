/*
 * Builds per-user cache folders one path component at a time and replaces files by rename.
 * MakePrivateTemporaryCacheFolder gets the application's path below the temporary folder and hands
 * the part after the root to MakePrivateFolders, which walks it through open descriptors.
 * WriteFileReplacing is independent of that walk: it neither makes nor checks the folder it writes
 * in.
 */
#include "Runtime/Foundation/Files/PrivateFolders.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/Foundation/Files/ApplicationFolders.h"

namespace
{
// Opens (making it 0700 when missing) the folder name inside parent without
// following a link; -1 unless it is a folder of this user that nobody else
// can write to. An owned folder with read or search bits for others is made
// 0700.
int OpenPrivateChild(int parent, const std::string& name)
{
    // EEXIST is not a failure here: a folder that already exists still has to pass the checks
    // below.
    if (mkdirat(parent, name.c_str(), 0700) != 0 && errno != EEXIST)
        return -1;
    const int fd = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat info;
    // The order matters: mode 0775 is refused at the 022 test, while 0755 passes it and is then
    // tightened to 0700 by fchmod.
    const bool ok = fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
                    (info.st_mode & 022) == 0 && ((info.st_mode & 077) == 0 || fchmod(fd, 0700) == 0);
    if (ok)
        return fd;
    close(fd);
    return -1;
}

bool WriteAll(int fd, const void* data, size_t size)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    size_t done = 0;
    while (done < size)
    {
        const ssize_t wrote = write(fd, bytes + done, size - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        // A write of zero bytes counts as failure, otherwise the loop could spin without progress.
        if (wrote <= 0)
            return false;
        done += size_t(wrote);
    }
    return true;
}
} // namespace

bool MakePrivateFolders(const std::string& root, const std::string& relative)
{
    int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (size_t start = 0; fd >= 0 && start < relative.size();)
    {
        size_t end = relative.find('/', start);
        if (end == std::string::npos)
            end = relative.size();
        const std::string name = relative.substr(start, end - start);
        // Stepping past the separator yields empty names for leading or doubled slashes, so
        // "/a//b" opens just a, then b.
        start = end + 1;
        if (name.empty())
            continue;
        const int child = OpenPrivateChild(fd, name);
        // The child is already open, so the parent can go; a refused child leaves fd at -1, which
        // ends the loop with nothing left to close.
        close(fd);
        fd = child;
    }
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

std::string MakePrivateTemporaryCacheFolder()
{
    const String root = ApplicationFolderSeam()->GetTempFolder();
    if (root.Empty())
        return std::string();
    String path;
    FindCompanyProductFolder(root, path);
    if (path.Length() <= root.Length())
        return std::string();
    const std::string folder(path.CStr(), path.Length());
    if (!MakePrivateFolders(std::string(root.CStr(), root.Length()), folder.substr(root.Length())))
        return std::string();
    return folder;
}

bool IsOwnPrivateFolder(const std::string& path)
{
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid())
        return false;
    return (info.st_mode & 077) == 0 || chmod(path.c_str(), 0700) == 0;
}

FileReplaceResult WriteFileReplacing(const std::string& path, const void* data, size_t size)
{
    const std::string temporary = path + ".tmp" + std::to_string(getpid());
    // Clears a leftover of the same name, which would make O_EXCL fail.
    unlink(temporary.c_str());
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return kFileReplaceNotCreated;
    bool ok = WriteAll(fd, data, size);
    // close comes first in the expression so that it runs even after a failed write.
    ok = close(fd) == 0 && ok;
    ok = ok && rename(temporary.c_str(), path.c_str()) == 0;
    if (ok)
        return kFileReplaced;
    unlink(temporary.c_str());
    return kFileReplaceFailed;
}
