/*
 * Checks the folder helpers against the real file system: where the save, preview and setting
 * folders are placed, and that creating them a second time still succeeds. It also checks that
 * ModulePath names this test binary, how ClearFolder empties a tree, how RemoveOwnFolder deletes
 * an abandoned work folder, and how FormatFileTimestamp renders epoch seconds. Each file-system
 * test builds its own tree under the system temporary folder, named with the process id, and
 * removes it at the end. Links point outside that tree, so the tests can show that nothing reached
 * through a link is touched.
 */
#include "app/folders/workfolders.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/folders/filetimestamp.h"
#include "app/folders/modulepath.h"
#include "platform/textconv.h"

namespace fs = std::filesystem;

namespace {

// Gives each test an empty folder of its own. The pid suffix keeps concurrent test processes
// apart, and remove_all first wipes anything left by an earlier run, so every test starts from
// nothing.
fs::path freshFolder(const std::string& name) {
    const fs::path folder =
        fs::temp_directory_path() / ("folders_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// Writes a short non-empty body, creating the file or replacing what was there; the temporary
// stream is closed at the end of the statement.
void touch(const fs::path& file) {
    std::ofstream(file) << "page";
}

TEST(WorkFolders, CreatedBesideTheProgram) {
    const PathResult program = ProgramFolder();
    ASSERT_TRUE(program.ok());
    // The expected folder comes from the VELNOR_PROGRAM_DIR build macro: its parent with "tests"
    // appended.
    EXPECT_EQ(fs::path(platform::toUtf8(program.path)),
              fs::path(VELNOR_PROGRAM_DIR).parent_path() / "tests");

    CreateWorkFolders();
    const std::u16string base = program.path;
    // Save and preview sit under a shared work folder while settings sit directly under the
    // program folder; the comparison is on exact UTF-16 text, so a doubled or trailing slash would
    // fail.
    EXPECT_EQ(SaveFolder(), base + u"/work/save");
    EXPECT_EQ(PreviewFolder(), base + u"/work/preview");
    EXPECT_EQ(SettingFolder(), base + u"/setting");
    for (const auto& folder : {SaveFolder(), PreviewFolder(), SettingFolder()}) {
        EXPECT_TRUE(fs::is_directory(fs::path(folder))) << platform::toUtf8(folder);
    }
    CreateWorkFolders();  // existing folders are fine
    EXPECT_TRUE(fs::is_directory(fs::path(SaveFolder())));
}

TEST(WorkFolders, ModulePathNamesTheRunningProgram) {
    const PathResult module = ModulePath();
    ASSERT_TRUE(module.ok());
    // Only the file name is compared, so the check holds wherever the build puts the binary.
    EXPECT_EQ(fs::path(module.path).filename(), "folders_test");
}

TEST(ClearFolder, DeletesFilesAtEveryLevelAndKeepsFolders) {
    const fs::path root = freshFolder("nested");
    fs::create_directories(root / "a" / "b");
    touch(root / "one.jpg");
    touch(root / "a" / "two.tif");
    touch(root / "a" / "b" / "three");
    touch(root / "a" / "b" / ".hidden");

    // The clear runs twice, once with and once without a trailing slash, and the file touched at
    // the end of the first round must be gone after the second.
    for (const std::u16string& path : {root.u16string(), root.u16string() + u"/"}) {
        EXPECT_TRUE(ClearFolder(path));
        // Folders survive down to the innermost one, while the dot file inside it is deleted like
        // any other file.
        EXPECT_TRUE(fs::is_directory(root / "a" / "b"));
        EXPECT_TRUE(fs::is_empty(root / "a" / "b"));
        EXPECT_TRUE(fs::is_empty(root / "a" / "b"));
        EXPECT_FALSE(fs::exists(root / "one.jpg"));
        EXPECT_FALSE(fs::exists(root / "a" / "two.tif"));
        touch(root / "a" / "again");
    }
    fs::remove_all(root);
}

TEST(ClearFolder, NeverFollowsLinksOutOfTheFolder) {
    const fs::path root = freshFolder("links");
    const fs::path outside = freshFolder("outside");
    touch(outside / "precious.pdf");
    // A folder link, a file link and a dangling link cover each kind of target a link can have;
    // all three must go as entries without being followed.
    fs::create_directory_symlink(outside, root / "linked-folder");
    fs::create_symlink(outside / "precious.pdf", root / "linked-file");
    fs::create_symlink(root / "nowhere", root / "dangling");

    EXPECT_TRUE(ClearFolder(root.u16string()));
    EXPECT_TRUE(fs::is_empty(root));  // the links themselves are gone
    // The file outside the tree still exists, which shows the folder link was not descended into.
    EXPECT_TRUE(fs::exists(outside / "precious.pdf"));
    fs::remove_all(root);
    fs::remove_all(outside);
}

TEST(ClearFolder, FalseWhenTheFolderCannotBeListed) {
    const fs::path root = freshFolder("unlisted");
    touch(root / "file");
    // A missing path, a regular file and an empty string all fail, and the file passed as if it
    // were a folder is left in place.
    EXPECT_FALSE(ClearFolder((root / "missing").u16string()));
    EXPECT_FALSE(ClearFolder((root / "file").u16string()));
    EXPECT_FALSE(ClearFolder(u""));
    EXPECT_TRUE(fs::exists(root / "file"));
    fs::remove_all(root);
}

// An abandoned work folder goes with everything in it; links, in it or in its place, are
// removed as entries and what they point at stays; another user's folder stays.
TEST(RemoveOwnFolder, RemovesTheTreeButNeverWhatLinksPointAt) {
    // Builds a work folder holding one real abandoned folder, whose links point at an outside
    // tree, and one entry that is itself a folder link to that tree.
    const fs::path base = freshFolder("removeown");
    const fs::path outside = base / "outside";
    fs::create_directories(outside / "deep");
    touch(outside / "keep.pdf");
    touch(outside / "deep" / "keep.pdf");
    const fs::path work = base / "work";
    const fs::path abandoned = work / "velnor-cli-1-AbCdEf";
    fs::create_directories(abandoned / "sub");
    touch(abandoned / "page.jpg");
    touch(abandoned / "sub" / "page.tif");
    fs::create_directory_symlink(outside, abandoned / "link");
    fs::create_directory_symlink(outside / "deep", abandoned / "sub" / "link");
    fs::create_directory_symlink(outside, work / "velnor-cli-2-AbCdEf");

    // The parent and the entry name are passed separately, so a name such as ".." can be checked
    // on its own.
    const std::u16string parent = platform::toUtf16(work.string());
    EXPECT_TRUE(RemoveOwnFolder(parent, u"velnor-cli-1-AbCdEf"));
    // symlink_status is used so that a leftover link at that path would still count as existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(abandoned)));
    // A link standing where the folder should be makes the call return false, and the link itself
    // stays.
    EXPECT_FALSE(RemoveOwnFolder(parent, u"velnor-cli-2-AbCdEf"));
    EXPECT_TRUE(fs::is_symlink(work / "velnor-cli-2-AbCdEf"));
    EXPECT_FALSE(RemoveOwnFolder(parent, u".."));
    EXPECT_TRUE(fs::exists(outside / "keep.pdf"));
    EXPECT_TRUE(fs::exists(outside / "deep" / "keep.pdf"));

    if (::geteuid() == 0) {  // only root can give a folder to another user
        const fs::path theirs = work / "velnor-cli-3-AbCdEf";
        fs::create_directories(theirs);
        touch(theirs / "page.jpg");
        // Hands the folder to another uid and gid, so the ownership check sees a folder that is
        // not the caller's.
        ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
        EXPECT_FALSE(RemoveOwnFolder(parent, u"velnor-cli-3-AbCdEf"));
        EXPECT_TRUE(fs::exists(theirs / "page.jpg"));
    }
    fs::remove_all(base);
}

TEST(FileTimestamp, FourteenDigitsOfLocalTime) {
    const char* previous = std::getenv("TZ");
    // Saves TZ so it can be put back afterwards; an unset TZ is restored as unset rather than as
    // empty, because the two can select different zones.
    const std::string saved = previous ? previous : "";
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // Under UTC the output is the calendar fields in year, month, day, hour, minute, second order,
    // each zero-padded; for example, epoch 0 gives 19700101000000.
    EXPECT_EQ(FormatFileTimestamp(1773480605), u"20260314093005");
    EXPECT_EQ(FormatFileTimestamp(0), u"19700101000000");
    // Years past 9999 have no 14-digit form.
    EXPECT_EQ(FormatFileTimestamp(253402300800), u"");
    ::setenv("TZ", "Asia/Tokyo", 1);
    ::tzset();
    // The same instant in a zone nine hours ahead changes only the hour field, from 09 to 18,
    // which shows that local time is used.
    EXPECT_EQ(FormatFileTimestamp(1773480605), u"20260314183005");
    if (previous) {
        ::setenv("TZ", saved.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
}

}  // namespace
