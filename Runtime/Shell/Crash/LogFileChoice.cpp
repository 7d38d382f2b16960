/*
 * Picks where the log of this run goes and makes sure a crash leaves a copy of a log beside its
 * report. ChooseLogFile settles the path and also stores the copy's source in s_CrashLogSource, so
 * it has to run before a crash can use that buffer. SetupCrashReporter then installs one shared
 * CrashHandler, which calls OnPlayerCrash inside the signal handler. From there on only fixed
 * buffers and plain system calls are used, since allocating in a signal handler could deadlock.
 */
#include "Runtime/Shell/Crash/LogFileChoice.h"

#include <sys/stat.h>

#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "Runtime/Foundation/Files/ApplicationFolders.h"
#include "Runtime/Foundation/Files/FileUtilities.h"
#include "Runtime/Foundation/Files/PathNameUtility.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/CommandLine/CommandLine.h"
#include "Runtime/Shell/System/ApplicationFolders.h"
#include "Runtime/Shell/Crash/CrashFilter.h"
#include "Runtime/Shell/Crash/CrashReporter.h"
#include "Runtime/Shell/Services/ErrorDialogs.h"
#include "Runtime/Shell/Linux/SignalSafe.h"
#include "Runtime/Shell/Linux/WindowUtilities.h"

namespace
{
constexpr char kLogFileName[] = "output_log.txt";

CrashHandler* s_CrashHandler = nullptr;
// The log copied into a crash folder; prepared before any crash, so the
// callback only copies bytes.
char s_CrashLogSource[4096];

// Company and product from app.info; false when it cannot be read or has
// fewer than two lines.
bool ReadAppInfo(const String& dataFolder, String& company, String& product)
{
    String text;
    if (!ReadWholeFile(text, AppendPathName(dataFolder, "app.info")))
        return false;
    const size_t firstBreak = text.Find('\n');
    if (firstBreak == String::npos)
        return false;
    company = text.Substr(0, firstBreak);
    const size_t secondBreak = text.Find('\n', firstBreak + 1);
    // For "Foo\nBar\n" the breaks are at 3 and 7, so the product is the 7 - 3 - 1 = 3 characters
    // from index 4, "Bar". Without a second break the rest of the text is taken.
    product = text.Substr(firstBreak + 1, secondBreak == String::npos ? String::npos : secondBreak - firstBreak - 1);
    // Names become single folder names: no separators, no "..".
    ConvertToFolderName(company, kFolderNameFormReservedCharacters);
    ConvertToFolderName(product, kFolderNameFormReservedCharacters);
    // Checked after the conversion, so text such as "Foo\n", whose second line is empty, is
    // refused too.
    return !company.Empty() && !product.Empty();
}

} // namespace

String GetLowIntegrityLogPath(const String& dataFolder)
{
    String company, product;
    if (!ReadAppInfo(dataFolder, company, product))
    {
        FatalError("Missing 'app.info' in Data folder");
        // Should FatalError return, the empty path makes ChooseLogFile pass null to
        // SetLogFilePath.
        return String();
    }
    const String folder = AppendPathName(AppendPathName(GetLocalAppDataLowFolder(), company), product);
    CreateDirectoryRecursive(folder);
    return AppendPathName(folder, kLogFileName);
}

namespace
{

void CopyFileSignalSafe(const char* from, const char* to)
{
    // A FIFO in the log's place must not hold the crash report.
    const int source = open(from, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat info;
    if (source < 0 || fstat(source, &info) != 0 || !S_ISREG(info.st_mode))
    {
        // The descriptor is open here when fstat failed or the source is not a regular file.
        if (source >= 0)
            close(source);
        return;
    }
    const int target = open(to, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (target >= 0)
    {
        char buffer[4096];
        ssize_t got;
        // Ends at end of file, on a read error or on a short write; what was copied so far stays
        // in the target.
        while ((got = read(source, buffer, sizeof buffer)) > 0)
            if (write(target, buffer, static_cast<size_t>(got)) != got)
                break;
        close(target);
    }
    close(source);
}
} // namespace

String ChooseLogFile(const String& dataFolder)
{
    String path;
    if (!HasCommandLineArgument(CommandLineOption::NoLog))
    {
        if (HasCommandLineArgument(CommandLineOption::LogFile))
            path = GetCommandLineArgumentValue(CommandLineOption::LogFile);
        // An empty LogFile value falls back to the default place, while NoLog skips this block and
        // leaves the path empty.
        if (path.Empty())
            path =
                IsLowIntegrityProcess() ? GetLowIntegrityLogPath(dataFolder) : AppendPathName(dataFolder, kLogFileName);
    }
    // The returned path replaces the requested one, so the removal below and the caller work with
    // what SetLogFilePath answered.
    path = SetLogFilePath(path.Empty() ? nullptr : path.CStr());
    // Every run starts a new log; a failure is ignored. Only a regular file
    // is removed: a log path naming a device or a link ("/dev/null") stays.
    struct stat info;
    if (!path.Empty() && path != "-" && lstat(path.CStr(), &info) == 0 && S_ISREG(info.st_mode))
        unlink(path.CStr());
    const String source = AppendPathName(dataFolder, kLogFileName);
    // At most 4095 characters fit with the terminator; a longer path leaves the buffer as it was,
    // and while that is empty OnPlayerCrash copies nothing.
    if (source.Length() < sizeof s_CrashLogSource)
        memcpy(s_CrashLogSource, source.CStr(), source.Length() + 1);
    return path;
}

void SetupCrashReporter(const String& logPath)
{
    if (s_CrashHandler == nullptr)
    {
        s_CrashHandler = new CrashHandler("Sorvi Player", "Sorvi 5.6.0b4_f8c731df0021", GetApplicationFolder().CStr());
    }
    // Set before Install, so a crash right after installation already finds the callback.
    s_CrashHandler->SetCrashCallback(&OnPlayerCrash, GetNoDialogs());
    s_CrashHandler->Install();
    if (!logPath.Empty())
        s_CrashHandler->AttachFile(logPath.CStr(), "Output log file");
    InstallCrashFilter();
}

void DestroyPlayerCrashHandler()
{
    delete s_CrashHandler; // uninstalls when installed
    // Cleared so that a later SetupCrashReporter builds a new handler instead of using the deleted
    // one.
    s_CrashHandler = nullptr;
}

void OnPlayerCrash(const char* crashFolder)
{
    static const char kCrashLine[] = "**** Crash! ****\n";
    if (write(STDOUT_FILENO, kCrashLine, sizeof kCrashLine - 1) < 0)
        return;
    if (crashFolder == nullptr || s_CrashLogSource[0] == '\0')
        return;
    // Room for the worst case: 4096 folder bytes, one separator and the 15 bytes of the file name
    // with its terminator make 4112 of 4160. This array and the copy buffer of CopyFileSignalSafe
    // share the signal stack, so enlarging either uses more of it.
    char target[4096 + 64];
    const size_t folderLength = strnlen(crashFolder, 4096);
    memcpy(target, crashFolder, folderLength);
    size_t at = folderLength;
    if (at > 0 && target[at - 1] != '/')
        target[at++] = '/';
    memcpy(target + at, kLogFileName, sizeof kLogFileName);
    CopyFileSignalSafe(s_CrashLogSource, target);
}
