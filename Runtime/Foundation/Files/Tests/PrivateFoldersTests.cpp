/*
 * Exercises the helpers that make folders and files private to the user, on real temporary
 * folders, checking both the returned result and the modes left on disk. Folders must end up as
 * 0700 and replaced files as 0600. Symbolic links get particular attention: a folder helper
 * refuses one, and a file write replaces the link itself instead of writing to its target.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/Foundation/Files/ApplicationFolders.h"
#include "Runtime/Foundation/Files/PrivateFolders.h"
#include "Runtime/Foundation/Files/Tests/TemporaryFolder.h"
#include "Tools/Testing/TestApplicationFolders.h"

namespace
{
// Permission bits of the path itself: lstat does not follow a link. A path that cannot be examined
// gives 0, which matches none of the modes expected here.
unsigned ModeOf(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0 ? unsigned(info.st_mode & 0777) : 0u;
}

TEST(PrivateFoldersTest, EachFolderOnTheWayIsMadePrivateOrTheWayIsRefused)
{
    struct Case
    {
        const char* name;
        // Prepares "<root>/company" (elsewhere: a folder outside the root).
        std::function<void(const std::string& company, const std::string& elsewhere)> prepare;
        bool accepted;
    } cases[] = {
        {"made here", [](const std::string&, const std::string&) {}, true},
        {"owned and readable by others",
         [](const std::string& company, const std::string&) { ASSERT_EQ(mkdir(company.c_str(), 0755), 0); }, true},
        {"writable by others",
         [](const std::string& company, const std::string&)
         {
             ASSERT_EQ(mkdir(company.c_str(), 0700), 0);
             // The mode given to mkdir is reduced by the process's umask, so chmod is needed to
             // get write permission for others reliably.
             ASSERT_EQ(chmod(company.c_str(), 0777), 0);
         },
         false},
        {"a link to a folder",
         [](const std::string& company, const std::string& elsewhere)
         { ASSERT_EQ(symlink(elsewhere.c_str(), company.c_str()), 0); },
         false},
        {"a file",
         [](const std::string& company, const std::string&)
         { ASSERT_EQ(close(open(company.c_str(), O_WRONLY | O_CREAT, 0600)), 0); },
         false},
    };
    for (const Case& c : cases)
    {
        // Fresh folders for each case, so that nothing an earlier case prepared can affect the
        // next.
        TemporaryFolder root, elsewhere;
        const std::string company = root / "company";
        c.prepare(company, elsewhere.Path());
        EXPECT_EQ(MakePrivateFolders(root.Path(), "company/product/"), c.accepted) << c.name;
        // For the link case this shows that the product folder was not made through the link;
        // elsewhere must stay empty of it in the other cases too.
        EXPECT_FALSE(PathExists(elsewhere / "product")) << c.name;
        if (!c.accepted)
            continue;
        // The existing 0755 folder is also tightened to 0700, not just the folders newly made.
        for (const std::string& folder : {company, company + "/product"})
            EXPECT_EQ(ModeOf(folder), 0700u) << c.name << ": " << folder;
    }
}

TEST(PrivateFoldersTest, TheTemporaryCacheFolderIsTheProductsFolderBelowTheTemporaryFolder)
{
    // Static, so that the lambdas below can use them without capturing anything.
    static std::string s_Temp;
    static bool s_HasNames;
    TemporaryFolder temp;
    s_Temp = temp.Path() + "/";
    TestApplicationFolders folders;
    folders.tempFolder = [] { return String(s_Temp.c_str()); };
    folders.companyAndProductName = [](String& company, String& product)
    {
        company = "Sorvi Tests";
        product = "Cache";
        return s_HasNames;
    };
    // Declared after folders, so it is destroyed first and the installed pointer does not outlive
    // its object.
    ScopedSeamInstall<ApplicationFolderInterface> install(ApplicationFolderSeam(), &folders);

    s_HasNames = true;
    const std::string made = MakePrivateTemporaryCacheFolder();
    // The temporary folder already ends in a slash, and the result has no second one.
    EXPECT_EQ(made, s_Temp + "Sorvi Tests/Cache");
    EXPECT_EQ(ModeOf(s_Temp + "Sorvi Tests"), 0700u);
    EXPECT_EQ(ModeOf(made), 0700u);
    // Without the player settings there is no product folder to make.
    s_HasNames = false;
    EXPECT_EQ(MakePrivateTemporaryCacheFolder(), "");
}

TEST(PrivateFoldersTest, AnOwnFolderIsMadePrivateAndALinkIsNotAccepted)
{
    TemporaryFolder root;
    const std::string open = root.MakeFolder("open");
    // Group write permission does not cause a refusal here: the folder is accepted and its mode
    // reduced to 0700.
    ASSERT_EQ(chmod(open.c_str(), 0775), 0);
    EXPECT_TRUE(IsOwnPrivateFolder(open));
    EXPECT_EQ(ModeOf(open), 0700u);
    const std::string link = root / "link";
    // The target was accepted just above, so the refusal is due to the link.
    ASSERT_EQ(symlink(open.c_str(), link.c_str()), 0);
    EXPECT_FALSE(IsOwnPrivateFolder(link));
    EXPECT_FALSE(IsOwnPrivateFolder(root / "missing"));
}

TEST(PrivateFoldersTest, AReplacedFileIsWrittenWholeAndNeverThroughALink)
{
    TemporaryFolder root;
    const std::string path = root / "cache.bin";
    EXPECT_EQ(WriteFileReplacing(path, "first", 5), kFileReplaced);
    EXPECT_EQ(WriteFileReplacing(path, "second", 6), kFileReplaced);
    EXPECT_EQ(ReadFileText(path), "second");
    EXPECT_EQ(ModeOf(path), 0600u);

    // A link where the file goes is replaced by the file; its target stays.
    const std::string target = root.Write("target", "kept");
    const std::string link = root / "linked.bin";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    EXPECT_EQ(WriteFileReplacing(link, "new", 3), kFileReplaced);
    EXPECT_EQ(ReadFileText(target), "kept");
    EXPECT_EQ(ReadFileText(link), "new");

    // A missing parent folder has its own result, distinct from a failed rename.
    EXPECT_EQ(WriteFileReplacing(root / "missing/cache.bin", "x", 1), kFileReplaceNotCreated);
    // A rename onto a folder fails: the temporary file goes again.
    const std::string folder = root.MakeFolder("taken");
    // The folder has something in it, so the rename cannot take its place.
    root.Write("taken/inside", "");
    EXPECT_EQ(WriteFileReplacing(folder, "x", 1), kFileReplaceFailed);
    // The temporary file's name would be the destination plus ".tmp" and the process id.
    EXPECT_FALSE(PathExists(folder + ".tmp" + std::to_string(getpid())));
}
} // namespace
