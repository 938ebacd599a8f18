// Paths made absolute as the system reads them, and reached by the wide API on Windows whatever
// their names end in.

#include "platform/native_path.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

#include "platform/windows_system.h"
#endif

#include <filesystem>
#include <string>

#include "platform/current_folder.h"
#include "support/in_folder.h"
#include "support/temp_dir.h"

namespace varnok {
namespace {

namespace fs = std::filesystem;
using testing::InFolder;

// `text` with every `name` replaced by `value`.
std::string Replaced(std::string text, const std::string& name, const std::string& value) {
    for (std::size_t at = text.find(name); at != std::string::npos;
         at = text.find(name, at + value.size())) {
        text.replace(at, name.size(), value);
    }
    return text;
}

// The folder `name` in the current folder as the system takes it by that very name, past anything
// that would change the name on the way: on Windows the "\\?\" form.
fs::path Exactly(const std::string& name) {
#ifdef _WIN32
    return L"\\\\?\\" + fs::current_path().wstring() + L"\\" + WideFromUtf8(name);
#else
    return fs::current_path() / name;
#endif
}

// Makes the folder `name` in the current folder, by that very name.
void MakeFolderNamed(const std::string& name) {
#ifdef _WIN32
    ASSERT_TRUE(::CreateDirectoryW(Exactly(name).c_str(), nullptr)) << name;
#else
    ASSERT_TRUE(fs::create_directory(Exactly(name))) << name;
#endif
}

// Removes the folder `name` in the current folder and the folder "inner" in it: std::filesystem
// would not reach them on Windows.
void RemoveFolderNamed(const std::string& name) {
#ifdef _WIN32
    ::RemoveDirectoryW((Exactly(name).wstring() + L"\\inner").c_str());
    ::RemoveDirectoryW(Exactly(name).c_str());
#else
    fs::remove_all(Exactly(name));
#endif
}

TEST(NativePath, MakesPathsAbsoluteAsTheSystemReadsThem) {
    // CWD stands for the current folder; on Windows DRIVE for its drive ("C:").
    const struct {
        std::string path;
        DotSteps steps;
        std::string absolute;
    } rows[] = {
#ifdef _WIN32
        {"a\\b", DotSteps::Kept, "CWD\\a\\b"},
        {"a/b", DotSteps::Kept, "CWD\\a\\b"},
        {"a\\b\\", DotSteps::Kept, "CWD\\a\\b\\"},
        {"a\\b\\", DotSteps::Resolved, "CWD\\a\\b"},
        {"a\\.\\b\\..\\c", DotSteps::Kept, "CWD\\a\\c"},
        {"a\\\\b", DotSteps::Kept, "CWD\\a\\b"},
        // Names that end in dots or spaces are names of their own.
        {"name.", DotSteps::Kept, "CWD\\name."},
        {"name. ", DotSteps::Resolved, "CWD\\name. "},
        {"folder.\\file.sms", DotSteps::Kept, "CWD\\folder.\\file.sms"},
        {"...", DotSteps::Kept, "CWD\\..."},
        // From the root of the current folder's drive, and beneath a drive's current folder.
        {"\\x", DotSteps::Kept, "DRIVE\\x"},
        {"DRIVEx\\y", DotSteps::Kept, "CWD\\x\\y"},
        {"DRIVE", DotSteps::Resolved, "CWD"},
        // An absolute path is kept as it is spelled, unless it is to be shown.
        {"C:/a/./b", DotSteps::Kept, "C:/a/./b"},
        {"C:\\", DotSteps::Resolved, "C:\\"},
        {"C:\\..\\..", DotSteps::Resolved, "C:\\"},
        {"c:/a/../b", DotSteps::Resolved, "c:\\b"},
        // On a share: the server and the share stay, and no ".." leaves them.
        {"\\\\server\\share\\backup\\a.sms", DotSteps::Kept, "\\\\server\\share\\backup\\a.sms"},
        {"//server/share/backup/", DotSteps::Resolved, "\\\\server\\share\\backup"},
        {"\\\\server\\share\\x\\..\\..\\..\\y", DotSteps::Resolved, "\\\\server\\share\\y"},
        {"\\\\server\\share", DotSteps::Kept, "\\\\server\\share"},
        // The long form and devices are the system's own spelling, kept as they are.
        {"\\\\?\\C:\\a\\.\\b.", DotSteps::Kept, "\\\\?\\C:\\a\\.\\b."},
        {"\\\\?\\UNC\\server\\share\\a", DotSteps::Kept, "\\\\?\\UNC\\server\\share\\a"},
        // To be shown, in the usual spelling where the system reads it unchanged.
        {"\\\\?\\C:\\a\\b", DotSteps::Resolved, "C:\\a\\b"},
        {"\\\\?\\UNC\\server\\share\\a", DotSteps::Resolved, "\\\\server\\share\\a"},
        {"\\\\?\\C:\\a\\b.", DotSteps::Resolved, "\\\\?\\C:\\a\\b."},
        {"\\\\?\\C:\\a\\.\\b", DotSteps::Resolved, "\\\\?\\C:\\a\\.\\b"},
        {"\\\\.\\COM1", DotSteps::Kept, "\\\\.\\COM1"},
#else
        {"a/b", DotSteps::Kept, "CWD/a/b"},
        {"a/./b/../c/", DotSteps::Kept, "CWD/a/./b/../c/"},
        {"a/./b/../c/", DotSteps::Resolved, "CWD/a/c"},
        {"name.", DotSteps::Kept, "CWD/name."},
        {"/x/../y", DotSteps::Kept, "/x/../y"},
        {"//x//y/", DotSteps::Resolved, "/x/y"},
        {"/", DotSteps::Resolved, "/"},
        {"\\\\server\\share", DotSteps::Kept, "CWD/\\\\server\\share"},
#endif
    };
    const testing::TempDir dir;
    const InFolder inDir(dir.Path());
    const std::string current = Utf8FromPath(fs::current_path());
    for (const auto& [path, steps, absolute] : rows) {
        const std::string given = Replaced(path, "DRIVE", current.substr(0, 2));
        SCOPED_TRACE(given + (steps == DotSteps::Kept ? ", dot steps kept" : ", resolved"));
        std::string made;
        std::string reason;
        EXPECT_TRUE(MakeAbsolute(given, made, reason, steps)) << reason;
        EXPECT_EQ(made,
                  Replaced(Replaced(absolute, "CWD", current), "DRIVE", current.substr(0, 2)));
    }
    std::string made;
    std::string reason;
    EXPECT_FALSE(MakeAbsolute("", made, reason));
    EXPECT_EQ(reason, "No such file or directory");
}

TEST(NativePath, ReachesFoldersWhateverTheirNamesEndIn) {
    const testing::TempDir dir;
    const InFolder inDir(dir.Path());
    const std::string current = Utf8FromPath(fs::current_path());
    for (const std::string name : {"dot.", "dots..", "space ", "dot. "}) {
        SCOPED_TRACE("'" + name + "'");
        MakeFolderNamed(name);
        std::string absolute;
        std::string made;
        std::string reason;
        EXPECT_TRUE(MakeAbsolute(name, absolute, reason));
        EXPECT_EQ(absolute, JoinPath(current, name));
        EXPECT_EQ(KindOfPath(absolute, reason), PathKind::Folder) << reason;
        const std::string inside = JoinPath(absolute, "inner");
        CreateFolders(inside);
        EXPECT_EQ(KindOfPath(inside, reason), PathKind::Folder) << reason;
        // Entered, as the viewer enters the folder chosen, the folder is where relative paths go.
        EXPECT_NO_THROW(EnterFolder(absolute));
        EXPECT_TRUE(MakeAbsolute("inner", made, reason));
        EXPECT_EQ(KindOfPath(made, reason), PathKind::Folder) << made << ": " << reason;
        EnterFolder(current);
        RemoveFolderNamed(name);
        EXPECT_EQ(KindOfPath(absolute, reason), PathKind::Unreachable);
    }
#ifdef _WIN32
    // The long form of a folder, given as it stands.
    const std::string longForm = "\\\\?\\" + current;
    std::string absolute;
    std::string reason;
    ASSERT_TRUE(MakeAbsolute(longForm, absolute, reason));
    EXPECT_EQ(absolute, longForm);
    EXPECT_EQ(KindOfPath(absolute, reason), PathKind::Folder) << reason;
#endif
}

}  // namespace
}  // namespace varnok
