/*
 * Builds folder trees in a temporary folder, runs the backup file search over them and compares
 * the paths, the folders reported as unlistable and the progress calls with what the tree must
 * give. The expected order comes from CollectInListingOrder, a plain recursion over the system's
 * own listings, because that order cannot be written down in advance. Tests of the threaded walk
 * take a search on one thread as the reference and compare whole outcomes with it. Listing hooks
 * steer the threads: they run around the reading of a folder and block on a condition variable
 * until other threads have got far enough. Where permissions matter, the search may run in a
 * helper program whose output lines are compared instead.
 */
#include "search/find_backup_files.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/windows_system.h"
#else
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/native_path.h"
#include "support/platform.h"
#include "support/temp_dir.h"

namespace varnok {
namespace {

namespace fs = std::filesystem;
using Paths = std::vector<std::string>;
using testing::kSeparator;

// Counts the entries the search tells about and lets a test act in the middle of the walk. The
// callback runs inside the search, so it can change the tree at a chosen entry or end the search
// by returning false.
class CountingProgress : public SearchProgress {
  public:
    explicit CountingProgress(std::function<bool(int)> on_entry = nullptr)
        : on_entry_(std::move(on_entry)) {}
    bool OnEntry() override {
        // Counted before the callback is asked, so the callback sees 1 for the first entry, and
        // `calls` includes the entry at which it said stop.
        ++calls;
        return !on_entry_ || on_entry_(calls);
    }
    int calls = 0;

  private:
    std::function<bool(int)> on_entry_;
};

// Each folder the search could not list, as "FOLDER: REASON".
class CollectingReport : public UnlistableFolderReport {
  public:
    void OnUnlistableFolder(const std::string& folder, const std::string& reason) override {
        folders.push_back(folder + ": " + reason);
    }
    std::vector<std::string> folders;
};

// Searches with the default settings and no report, so folders that cannot be listed simply add
// nothing to the result.
Paths Find(const std::string& folder, const std::string& suffix = ".sms",
           SearchProgress* progress = nullptr) {
    Paths list;
    FindBackupFiles(folder, suffix, list, progress);
    return list;
}

// Searches with a report: each folder the search could not list goes into `unlistable`, as
// "FOLDER: REASON".
Paths FindReporting(const std::string& folder, std::vector<std::string>& unlistable,
                    SearchProgress* progress = nullptr) {
    Paths list;
    CollectingReport report;
    FindBackupFiles(folder, ".sms", list, progress, &report);
    // Replaces what the caller's vector held, so one vector can serve several searches in a row
    // without old reports showing up in later checks.
    unlistable = report.folders;
    return list;
}

// What the walk must produce, built from the system's own listing of each folder: depth first,
// in listing order, by plain folders only.
void CollectInListingOrder(const std::string& folder, Paths& found) {
    // Each name, and whether it is a plain folder (not a link to one).
    std::vector<std::pair<std::string, bool>> entries;
#ifdef _WIN32
    // The wide API itself, as std::filesystem here does not reach paths of 260 characters or more.
    WIN32_FIND_DATAW entry;
    // The search pattern needs the "\\*" at its end: without it the call would describe the folder
    // itself and not what is in it.
    const HANDLE find = ::FindFirstFileW((NativePath(folder) + L"\\*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        // A link to a folder carries both the directory and the reparse point attribute, so the
        // second test is what keeps links from being walked as plain folders.
        const DWORD attributes = entry.dwFileAttributes;
        entries.emplace_back(Utf8FromWide(entry.cFileName),
                             (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
                                 !(attributes & FILE_ATTRIBUTE_REPARSE_POINT));
    } while (::FindNextFileW(find, &entry));
    ::FindClose(find);
#else
    // The unique_ptr closes the listing on every way out; it does not call closedir when opendir
    // gave null, as for a folder without read permission.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
    if (!dir)
        return;
    while (const dirent* entry = readdir(dir.get())) {
        const std::string path = folder + kSeparator + entry->d_name;
        // symlink_status looks at the link and not at its target, so a link to a folder counts as
        // no folder here. The result is therefore a fair reference only for trees without folder
        // links, which the search does follow.
        entries.emplace_back(entry->d_name, fs::is_directory(fs::symlink_status(path)));
    }
    // Closed before the recursion, so only one listing is open at a time. Otherwise a tree of 200
    // levels would hold 200 descriptors on the way down.
    dir.reset();
#endif
    for (const auto& [name, isFolder] : entries) {
        // Following "." or ".." would make the recursion go round without end.
        if (name == "." || name == "..")
            continue;
        const std::string path = folder + kSeparator + name;
        if (isFolder) {
            // Recursing at the entry's place in the listing, and not after the loop, is what makes
            // the order depth first. The folder test comes before the name test, so a folder
            // called "x.sms" is searched but not listed.
            CollectInListingOrder(path, found);
        } else if (name.ends_with(".sms")) {
            found.push_back(path);
        }
    }
}

#ifndef _WIN32
// Runs a shell command and returns its standard output line by line, without the newlines. A line
// has to fit the buffer to come back in one piece, that is, have at most 4094 bytes before its
// newline; a file name that contains a newline gives two entries.
std::vector<std::string> RunLines(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        throw std::runtime_error("cannot run " + command);
    std::vector<std::string> lines;
    char buffer[4096];
    while (fgets(buffer, sizeof buffer, pipe.get())) {
        std::string line(buffer);
        // The last line may end without a newline, so the character is checked before it is
        // removed.
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}
#endif

int Count(const Paths& paths, const std::string& path) {
    return static_cast<int>(std::count(paths.begin(), paths.end(), path));
}

// Gives each test its own empty root folder and short ways to fill it. Paths are passed relative
// to the root with '/' between names, and the helpers return them in full in the system's
// spelling, ready to compare with what the search gives.
class FindBackupFilesTest : public ::testing::Test {
  protected:
    // GoogleTest calls this before the fixture's members are destroyed, so the folders are open
    // again by the time dir_ goes.
    void TearDown() override {
#ifndef _WIN32
        // Folders the test locked must be opened again for the removal to reach their files.
        for (const std::string& folder : locked_)
            chmod(folder.c_str(), 0755);
#endif
    }

    // Only spells the path and creates nothing, so it also serves for names that must not exist,
    // such as the target of a dangling link.
    std::string At(std::string relative) const {
        std::replace(relative.begin(), relative.end(), '/', kSeparator);
        return root_ + kSeparator + relative;
    }

    // Makes the missing parent folders too, so a whole branch comes from one call. The stream is a
    // temporary and is closed at the end of its statement, so the file is complete when the path
    // is returned.
    std::string File(const std::string& relative) const {
        fs::create_directories(PathFromUtf8(At(relative)).parent_path());
        std::ofstream(PathFromUtf8(At(relative))) << "x";
        return At(relative);
    }
    std::string Folder(const std::string& relative) const {
        fs::create_directories(At(relative));
        return At(relative);
    }
    // The target goes into the link as given, so a relative one such as ".." is resolved from the
    // folder that holds the link. The parent folder of the link must exist already, as it is not
    // created here.
    void Link(const std::string& target, const std::string& relative) const {
#ifdef _WIN32
        // Windows tells links to folders from links to files when they are made.
        if (fs::is_directory(target)) {
            fs::create_directory_symlink(target, At(relative));
            return;
        }
#endif
        fs::create_symlink(target, At(relative));
    }
    // Whether the test can make symbolic links: always on POSIX; on Windows making one needs a
    // privilege, and wine cannot make one at all.
    bool LinksCanBeMade() const {
#ifdef _WIN32
        std::error_code error;
        fs::create_directory_symlink(root_, At("link-probe"), error);
        if (error)
            return false;
        // The probe link points at the root and must go again, or it would be one more entry in
        // the tree the test is about to search and count.
        fs::remove(At("link-probe"), error);
#endif
        return true;
    }
#ifndef _WIN32
    void Lock(const std::string& folder) {
        // Noted before the mode is changed, so TearDown opens the folder even when the assertion
        // below fails. That assertion leaves this method only, not the test that called it.
        locked_.push_back(folder);
        ASSERT_EQ(chmod(folder.c_str(), 0), 0);
    }
#endif

    // Must stay declared before root_, which is initialized from it; members are initialized in
    // the order of their declaration.
    testing::TempDir dir_;
    const std::string root_ = dir_.Path().string();
    std::vector<std::string> locked_;
};

TEST_F(FindBackupFilesTest, ComparesTheLastFourBytesOfTheNameExactly) {
    struct Case {
        const char* name;
        const char* suffix;
        bool found;
    };
    // The expectations follow one rule: the last four bytes of the name, or the whole name if it
    // is shorter, must equal the suffix. So "a.sms" fails with the suffix "sms", because ".sms" is
    // compared, while "sms" itself passes. Likewise "xab" is compared whole and differs from "ab".
    const Case cases[] = {
        {"a.sms", ".sms", true},   {"a.SMS", ".sms", false},
        {"a.Sms", ".sms", false},  {".sms", ".sms", true},
        {"sms", ".sms", false},    {"a.sms.txt", ".sms", false},
        {"a.smsx", ".sms", false}, {"a sms", ".sms", false},
        {"sms", "sms", true},      {"a.sms", "sms", false},
        {"ab", "ab", true},        {"xab", "ab", false},
        {"a.SMS", ".SMS", true},   {"\xD0\xB0.sms", ".sms", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " with suffix " + c.suffix);
        // The index of the case, taken from its address, gives each case its own folder. "a.sms",
        // "a.SMS" and "a.Sms" would otherwise be one file on a file system that ignores case.
        const std::string folder = Folder(std::string("case-") + std::to_string(&c - cases));
        const std::string file = folder + kSeparator + c.name;
        std::ofstream(PathFromUtf8(file)) << "x";
        const Paths expected = c.found ? Paths{file} : Paths{};
        EXPECT_EQ(Find(folder, c.suffix), expected);
    }
}

TEST_F(FindBackupFilesTest, FindsHiddenEntriesAndSearchesButNeverListsFolders) {
    const std::string hidden_file = File(".hidden.sms");
    const std::string in_hidden_folder = File(".hidden/inner.sms");
    const std::string in_folder_named_like_a_file = File("x.sms/inner.sms");
    Folder("empty.sms");

    const Paths found = Find(root_);

    EXPECT_EQ(std::set<std::string>(found.begin(), found.end()),
              (std::set<std::string>{hidden_file, in_hidden_folder, in_folder_named_like_a_file}));
    // The set hides repeated paths, so the size is checked as well to catch a file listed twice.
    EXPECT_EQ(found.size(), 3u);
}

TEST_F(FindBackupFilesTest, JoinsFolderAndNameWithExactlyOneSeparator) {
    File("a.sms");
    File("sub/b.sms");
    const Paths without = Find(root_);
    // The separator at the end of the given folder must not lead to a doubled one in the paths,
    // which would make them differ from those of the search without it.
    const Paths with = Find(root_ + kSeparator);

    EXPECT_EQ(without, with);
    EXPECT_EQ(std::set<std::string>(with.begin(), with.end()),
              (std::set<std::string>{At("a.sms"), At("sub/b.sms")}));
}

TEST_F(FindBackupFilesTest, SaysWhereThePathBeneathTheSearchedFolderBegins) {
    File("sub/b.sms");
    std::vector<std::string> spellings = {root_, root_ + kSeparator};
    if (LinksCanBeMade()) {
        // The link lies in the folder it points to, so searching through it meets the same folder
        // again. The list must still hold one path.
        Link(root_, "up");
        spellings.push_back(At("up"));
        spellings.push_back(At("up") + kSeparator);
    }
    for (const std::string& folder : spellings) {
        SCOPED_TRACE(folder);
        Paths list;
        // The returned offset is the same with and without a separator at the end. For "/t/x" and
        // for "/t/x/" the path is "/t/x/sub/b.sms" and the offset 5, which leaves "sub/b.sms".
        const std::size_t at = FindBackupFiles(folder, ".sms", list);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].substr(at), std::string("sub") + kSeparator + "b.sms");
    }
}

TEST_F(FindBackupFilesTest, FindsNothingWhereNoFolderCanBeListed) {
    const std::string file = File("plain.sms");
    // The empty string must not be taken for the current folder. A path that runs through a file,
    // as "plain.sms/below" does, gives a different reason from one whose parent is missing.
    const struct {
        std::string folder;
        std::string reason;
    } cases[] = {
        {At("missing"), "No such file or directory"},        {file, "Not a directory"},
        {At("plain.sms/below"), "Not a directory"},          {"", "No such file or directory"},
        {At("missing/deeper"), "No such file or directory"},
    };
    for (const auto& [folder, reason] : cases) {
        SCOPED_TRACE("folder '" + folder + "'");
        std::vector<std::string> unlistable;
        EXPECT_EQ(FindReporting(folder, unlistable), Paths{});
#ifdef _WIN32
        // The system words its reasons in its own way; the folder is what must be named.
        ASSERT_EQ(unlistable.size(), 1u);
        EXPECT_TRUE(unlistable[0].starts_with(folder + ": ")) << unlistable[0];
#else
        EXPECT_EQ(unlistable, std::vector<std::string>{folder + ": " + reason});
#endif
    }
}

TEST_F(FindBackupFilesTest, ReportsAFolderRemovedBeforeTheSearchReachedIt) {
    File("a.sms");
    File("gone/b.sms");
    File("z.sms");
    // The first entry the search looks at is "." of the searched folder, whose listing it has
    // read by then, "gone" included.
    CountingProgress progress([this](int calls) {
        if (calls == 1)
            fs::remove_all(At("gone"));
        // True lets the search go on, so it reaches the removed folder by the name it has already
        // read and has to report it, not pass over it silently.
        return true;
    });
    std::vector<std::string> unlistable;

    const Paths found = FindReporting(root_, unlistable, &progress);

    EXPECT_EQ(std::set<std::string>(found.begin(), found.end()),
              (std::set<std::string>{At("a.sms"), At("z.sms")}));
#ifdef _WIN32
    // Listing a folder that is gone fails on its path, not on a file.
    const std::string reason = WindowsErrorText(ERROR_PATH_NOT_FOUND);
#else
    const std::string reason = "No such file or directory";
#endif
    EXPECT_EQ(unlistable, std::vector<std::string>{At("gone") + ": " + reason});
}

// Permissions do not stop the superuser, so then the search runs in a helper program as an
// unprivileged user.
TEST_F(FindBackupFilesTest, AFolderThatCannotBeListedContributesNothingAndStopsNothingElse) {
#ifdef _WIN32
    GTEST_SKIP() << "folders are locked here with POSIX permissions, which wine does not enforce";
#else
    File("a.sms");
    File("locked/deep/hidden.sms");
    File("open/b.sms");
    File("z.sms");
    Lock(At("locked"));
    const std::set<std::string> expected{At("a.sms"), At("open/b.sms"), At("z.sms")};

    const std::vector<std::string> lockedReported = {At("locked") + ": Permission denied"};

    // Without root rights the permissions apply to this process, so the search can be called
    // directly. Otherwise the rest of the test repeats the same checks through the helper program.
    if (!testing::RunsAsRoot()) {
        std::vector<std::string> unlistable;
        const Paths found = FindReporting(root_, unlistable);
        EXPECT_EQ(std::set<std::string>(found.begin(), found.end()), expected);
        EXPECT_EQ(found.size(), expected.size());
        // Asking for a report must not change what is found or its order.
        EXPECT_EQ(found, Find(root_));
        EXPECT_EQ(unlistable, lockedReported);
        // The same folder given as the one to search, and not met on the way, must be reported in
        // the same words.
        EXPECT_EQ(FindReporting(At("locked"), unlistable), Paths{});
        EXPECT_EQ(unlistable, lockedReported);
        return;
    }
    if (system("setpriv --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "setpriv is missing";
    // The unprivileged user needs to read and enter the root folder, or the search would fail at
    // its start and not at the locked folder.
    ASSERT_EQ(chmod(root_.c_str(), 0755), 0);
    // The build folder may not be open to the unprivileged user; the copy is.
    const std::string probe = At("probe");
    // The copy lies in the searched tree, but its name does not end in ".sms", so the expected set
    // stays as it is.
    fs::copy_file(VARNOK_SEARCH_PROBE, probe);
    const std::string as_nobody = "setpriv --reuid=65534 --regid=65534 --clear-groups " + probe;

    // The probe names the folders it could not list on standard error.
    const std::string reported =
        dir_.Path().parent_path() / (dir_.Path().filename().string() + ".err");
    // The file lies beside the root, not in it, so it adds no entry to the search. The shell opens
    // it before setpriv changes the user, so the probe needs no right to create it, and each run
    // empties it first.
    const std::string to_reported = " 2> '" + reported + "'";

    const std::vector<std::string> found = RunLines(as_nobody + " '" + root_ + "'" + to_reported);
    EXPECT_EQ(std::set<std::string>(found.begin(), found.end()), expected);
    EXPECT_EQ(found.size(), expected.size());
    EXPECT_EQ(RunLines("cat '" + reported + "'"), lockedReported);
    EXPECT_EQ(RunLines(as_nobody + " '" + At("locked") + "'" + to_reported),
              std::vector<std::string>{});
    EXPECT_EQ(RunLines("cat '" + reported + "'"), lockedReported);
    // Has to be removed by hand, as it lies outside the test's own folder.
    fs::remove(reported);
#endif
}

TEST_F(FindBackupFilesTest, ListsInTheSystemsListingOrderDepthFirst) {
    // Enough names that the listing order differs from any sorted order.
    for (int i = 0; i < 40; ++i) {
        // 997 is prime and 7919 is not a multiple of it, so the 40 numbers all differ, yet they
        // jump about: 0, 940, 883 and so on. A repeated number would overwrite a file and break
        // the total below.
        const std::string n = std::to_string(i * 7919 % 997);
        File("f" + n + ".sms");
        File("other" + n + ".txt");
        if (i % 8 == 0) {
            for (int j = 0; j < 10; ++j)
                File("d" + n + "/g" + std::to_string(j) + ".sms");
            File("d" + n + "/inner/h.sms");
        }
    }
    Paths expected;
    CollectInListingOrder(root_, expected);
    // 40 files stand in the root. The condition i % 8 == 0 holds for 0, 8, 16, 24 and 32, which
    // makes 5 folders with ten "g" files and one "h.sms" each.
    ASSERT_EQ(expected.size(), 40u + 5 * 11);

    EXPECT_EQ(Find(root_), expected);
#ifndef _WIN32
    // A second reference that shares no code with the first: find also prints in listing order,
    // without following links.
    EXPECT_EQ(Find(root_), RunLines("find '" + root_ + "' -name '*.sms' ! -type d"));
#endif
}

TEST_F(FindBackupFilesTest, TellsTheProgressAboutEveryListedEntryDotsIncluded) {
    File("a.sms");
    File("b.txt");
    File("sub/c.sms");
    Folder("sub/empty");
    CountingProgress progress;

    const Paths found = Find(root_, ".sms", &progress);

    EXPECT_EQ(found.size(), 2u);
    // root: . .. a.sms b.txt sub; sub: . .. c.sms empty; empty: . ..
    EXPECT_EQ(progress.calls, 5 + 4 + 2);
}

TEST_F(FindBackupFilesTest, StopsAtOnceWhenTheProgressSaysSoKeepingWhatWasFound) {
    std::string deep;
    for (int level = 0; level < 60; ++level) {
        deep += "level/";
        File(deep + "x.sms");
    }
    const Paths everything = Find(root_);
    // The root lists 3 entries, the first 59 levels 4 each and the last level 3, so the walk has
    // 242 in all. Each stop below, up to 150, therefore falls inside it.
    ASSERT_EQ(everything.size(), 60u);

    for (const int stop_at : {1, 3, 50, 150}) {
        SCOPED_TRACE("stop at entry " + std::to_string(stop_at));
        // Returns false at exactly the entry `stop_at`. The count checked below shows that the
        // search asks no further after that.
        CountingProgress progress([stop_at](int calls) { return calls < stop_at; });
        const Paths found = Find(root_, ".sms", &progress);
        EXPECT_EQ(progress.calls, stop_at);
        // Also guards the comparison below: std::equal reads as many elements of `everything` as
        // `found` has, so `found` must not be the longer one.
        ASSERT_LT(found.size(), everything.size());
        EXPECT_TRUE(std::equal(found.begin(), found.end(), everything.begin()));
    }
}

TEST_F(FindBackupFilesTest, FollowsFolderLinksButEntersNoFolderTwice) {
    if (!LinksCanBeMade())
        GTEST_SKIP() << "symbolic links cannot be made here (wine, or no privilege to)";
    const std::string outside = Folder("outside");
    File("outside/o.sms");
    File("outside/sub/p.sms");
    const std::string top = Folder("top");
    File("top/a/b.sms");
    // The three links inside the tree lead to a folder above, to the link's own folder and to a
    // plain folder beside it. Following the first two blindly would go round in circles, and the
    // third would list b.sms twice.
    Link(top, "top/a/back-to-top");
    Link(At("top/a"), "top/a/to-itself");
    Link(At("top/a"), "top/to-sibling");
    Link(outside, "top/to-outside");
    Link(outside, "top/to-outside-again");
    // "outside/sub" can now be reached through this link or beneath a link to "outside". Which
    // path p.sms gets depends on the listing order, so the counts below go by the end of the path.
    Link(At("outside/sub"), "top/to-inside-outside");

    const Paths found = Find(top);

    // The plain folder's files stand at the plain folder, whichever comes first in the listing.
    EXPECT_EQ(Count(found, At("top/a/b.sms")), 1);
    // The outside folder is entered through whichever link the listing yields first, and once.
    int o_found = 0;
    int p_found = 0;
    for (const std::string& path : found) {
        // A match adds 1. The separator in front makes the whole name count, not just its last
        // letters.
        o_found += path.ends_with(kSeparator + std::string("o.sms"));
        p_found += path.ends_with(kSeparator + std::string("p.sms"));
    }
    EXPECT_EQ(o_found, 1);
    EXPECT_EQ(p_found, 1);
    EXPECT_EQ(found.size(), 3u);
}

TEST_F(FindBackupFilesTest, FollowsNoLinkToTheSearchedFolderOrAFolderAboveIt) {
    if (!LinksCanBeMade())
        GTEST_SKIP() << "symbolic links cannot be made here (wine, or no privilege to)";
    const std::string top = Folder("phone/top");
    File("phone/top/a.sms");
    // Shows up in the result if a link to "phone" is followed, and so gives away a climb above the
    // searched folder.
    File("phone/other/o.sms");
    File("outside/p.sms");
    Link("..", "phone/top/up");
    Link(At("phone"), "phone/top/to-parent");
    // The root of the file system is above any folder; following this link would search the whole
    // machine.
    Link("/", "phone/top/to-the-top");
    Link(top, "phone/top/to-itself");
    Link(At("outside"), "phone/top/to-outside");
    // Met only after the walk has gone through "to-outside". The rule must hold there as well,
    // although this link does not lie beneath the searched folder by its real place.
    Link(root_, "outside/back-above");

    const Paths found = Find(top);

    EXPECT_EQ(std::set<std::string>(found.begin(), found.end()),
              (std::set<std::string>{At("phone/top/a.sms"), At("phone/top/to-outside/p.sms")}));
    EXPECT_EQ(found.size(), 2u);
}

TEST_F(FindBackupFilesTest, ListsLinksThatAreNotFoldersByTheirOwnName) {
    if (!LinksCanBeMade())
        GTEST_SKIP() << "symbolic links cannot be made here (wine, or no privilege to)";
    const std::string target = File("target.txt");
    Folder("folder");
    Link(target, "to-file.sms");
    Link(At("nowhere"), "dangling.sms");
    // Both names end in ".sms", but the links lead to a folder, so they must not be listed as
    // files. The folder is also in the tree as a plain one, so its file is expected there and not
    // under a link.
    Link(At("folder"), "to-folder.sms");
    Link(At("folder"), "to-folder-as-well.sms");
    File("folder/inner.sms");

    const Paths found = Find(root_);

    EXPECT_EQ(
        std::set<std::string>(found.begin(), found.end()),
        (std::set<std::string>{At("to-file.sms"), At("dangling.sms"), At("folder/inner.sms")}));
    EXPECT_EQ(found.size(), 3u);
}

TEST_F(FindBackupFilesTest, SearchesThroughALinkGivenAsTheFolder) {
    if (!LinksCanBeMade())
        GTEST_SKIP() << "symbolic links cannot be made here (wine, or no privilege to)";
    File("real/a.sms");
    Link(At("real"), "link");
    // The path begins with the folder as it was given, not with the link's target.
    EXPECT_EQ(Find(At("link")), Paths{At("link/a.sms")});
}

class DeepTreeTest : public FindBackupFilesTest {
  protected:
    // Must stay above the lowered descriptor limit, which a test below asserts. The names "d/"
    // alone add 300 bytes to the deepest path.
    static constexpr int kDepth = 150;
    // Every level holds a file, a sibling folder with a file, and the next level.
    void SetUp() override {
        FindBackupFilesTest::SetUp();
        std::string level;
        for (int depth = 0; depth < kDepth; ++depth) {
            level += "d/";
            File(level + "z" + std::to_string(depth) + ".sms");
            File(level + "side/s.sms");
        }
        CollectInListingOrder(root_, expected_);
        // Two files per level. An incomplete tree must stop the test here, or the tests would
        // compare against too little.
        ASSERT_EQ(expected_.size(), 2u * kDepth);
    }
    Paths expected_;
};

TEST_F(DeepTreeTest, WalksDeeperThanTheFoldersItKeepsOpen) {
    EXPECT_EQ(Find(root_), expected_);
}

TEST_F(DeepTreeTest, NeedsFewDescriptorsHoweverDeepTheTree) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no descriptor limit to lower";
#else
    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    // dup returns the lowest free descriptor number, which tells how many are taken already. With
    // 0 to 2 in use it is 3, and the limit of 43 set below leaves 40 more for a walk of 150
    // levels.
    const int lowest_free = dup(0);
    ASSERT_GE(lowest_free, 0);
    close(lowest_free);
    rlimit tight = saved;
    tight.rlim_cur = static_cast<rlim_t>(lowest_free + 40);
    ASSERT_LT(tight.rlim_cur, static_cast<rlim_t>(kDepth));
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);

    const Paths found = Find(root_);

    // Set back before the result is compared, as the limit applies to the whole process and would
    // otherwise stay for later tests.
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_EQ(found, expected_);
#endif
}

TEST_F(DeepTreeTest, AFolderReplacedDuringTheSearchContributesNothingMore) {
#ifdef _WIN32
    GTEST_SKIP() << "the Windows walk keeps each level's listing open, so a folder moved away "
                    "while it is searched is listed to its end under the name it was found by";
#endif
    // By this many entries the walk is far below level 5 and has closed it to save descriptors.
    CountingProgress progress([this](int calls) {
        if (calls == 300) {
            // An exact copy, so only the folder's identity tells it from the original.
            fs::copy(At("d/d/d/d/d/d"), At("copy"), fs::copy_options::recursive);
            fs::rename(At("d/d/d/d/d/d"), At("d/d/d/d/d/moved"));
            // The copy now has the old path and the same contents, while the folder the walk had
            // entered lives on as "moved". Comparing names or contents could not reveal the swap.
            fs::rename(At("copy"), At("d/d/d/d/d/d"));
        }
        return true;
    });

    std::vector<std::string> unlistable;
    const Paths found = FindReporting(root_, unlistable, &progress);

    EXPECT_EQ(unlistable,
              std::vector<std::string>{At("d/d/d/d/d/d") + ": replaced during the search"});
    // Listing the copy again from its start would bring up files a second time under the same
    // paths; comparing the set with the list shows that none is repeated.
    EXPECT_EQ(std::set<std::string>(found.begin(), found.end()).size(), found.size());
    std::string level = root_ + kSeparator;
    // The five folders above the replaced one hold z0 to z4, and each must still give both its
    // files once. The sixth, with z5.sms, is the one that was swapped, so the loop ends before it.
    for (int depth = 0; depth < 5; ++depth) {
        level += std::string("d") + kSeparator;
        SCOPED_TRACE("level " + std::to_string(depth));
        EXPECT_EQ(Count(found, level + "z" + std::to_string(depth) + ".sms"), 1);
        EXPECT_EQ(Count(found, level + "side/s.sms"), 1);
    }
    EXPECT_LT(found.size(), expected_.size());
}

// What one search gives: the paths in order, the folders it could not list, the entries it told.
struct Outcome {
    Paths found;
    std::vector<std::string> unlistable;
    int entries = 0;
    // Compares the lists element by element, so two outcomes are equal only when the order agrees
    // as well.
    bool operator==(const Outcome&) const = default;
};

// GoogleTest uses this to print outcomes that differ. The paths are only counted, since a tree
// here can hold hundreds of them.
std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
    out << outcome.found.size() << " found, " << outcome.entries << " entries, unlistable:";
    for (const std::string& folder : outcome.unlistable)
        out << " [" << folder << "]";
    return out;
}

Outcome Search(const std::string& folder, unsigned threads, FolderListingHook* hook = nullptr,
               unsigned threadsWhileReadsWait = 0) {
    SearchSettings settings;
    settings.threads = threads;
    settings.threadsWhileReadsWait = threadsWhileReadsWait;
    settings.listingHook = hook;
    // A fresh counter and report for each search, so outcomes can be compared without anything
    // carried over.
    CountingProgress progress;
    CollectingReport report;
    Outcome outcome;
    FindBackupFiles(folder, ".sms", outcome.found, &progress, &report, settings);
    outcome.unlistable = report.folders;
    outcome.entries = progress.calls;
    return outcome;
}

// The folders directly in `folder`, in listing order.
Paths FoldersIn(const std::string& folder) {
    Paths folders;
    for (const auto& entry : fs::directory_iterator(PathFromUtf8(folder))) {
        // is_directory follows links, so links are excluded separately; the tests want the folders
        // the walk enters by their own names.
        if (entry.is_directory() && !entry.is_symlink())
            folders.push_back(Utf8FromPath(entry.path()));
    }
    return folders;
}

// Holds back the reading of one folder until `others` folders outside it are read, so that the
// walk's threads finish folders it comes to later first; notes the order they finish in.
class HoldsBackOneFolder : public FolderListingHook {
  public:
    // `others` must be the exact number of folders read outside the held one, the searched folder
    // included, because the wait ends on equality. If more had been read by the time it is
    // checked, it would run to its time limit.
    HoldsBackOneFolder(std::string held, int others) : held_(std::move(held)), others_(others) {}

    void AroundListing(const std::string& folder, const std::function<void()>& read) override {
        // Folders beneath the held one can be met only after it is read, so they are not counted
        // among those it waits for.
        const bool beneath = folder == held_ || folder.starts_with(held_ + kSeparator);
        std::unique_lock lock(mutex_);
        if (folder == held_) {
            // Only a bound on a wait that, were the others never read, would not end.
            reachedTheBound_ = !read_.wait_for(lock, std::chrono::seconds(60),
                                               [this] { return othersRead_ == others_; });
        }
        // The real reading happens without the lock. Holding it would let one folder at a time be
        // read and so undo the overlap the test is after.
        lock.unlock();
        read();
        lock.lock();
        finished_.push_back(folder);
        if (!beneath)
            ++othersRead_;
        read_.notify_all();
    }

    // The folders in the order their reading finished.
    Paths Finished() {
        const std::lock_guard lock(mutex_);
        return finished_;
    }
    bool ReachedTheBound() {
        const std::lock_guard lock(mutex_);
        return reachedTheBound_;
    }

  private:
    const std::string held_;
    const int others_;
    // Guards the count, the flag and the list below, which several reading threads change. held_
    // and others_ are constant, so they are read without it.
    std::mutex mutex_;
    std::condition_variable read_;
    int othersRead_ = 0;
    bool reachedTheBound_ = false;
    Paths finished_;
};

class ParallelWalkTest : public FindBackupFilesTest {};

TEST_F(ParallelWalkTest, ListsReportsAndCountsAsTheWalkOnOneThread) {
    const bool links = LinksCanBeMade();
    const struct {
        std::string name;
        std::function<void(const std::string&)> make;  // fills the folder, given relative to root_
    } cases[] = {
        {"deep",
         [this](const std::string& top) {
             std::string level = top;
             for (int depth = 0; depth < 200; ++depth) {
                 level += "/d";
                 File(level + "/z" + std::to_string(depth) + ".sms");
                 File(level + "/side/s.sms");
                 File(level + "/side/other.txt");
             }
         }},
        {"wide",
         [this](const std::string& top) {
             for (int i = 0; i < 300; ++i) {
                 const std::string folder = top + "/f" + std::to_string(i * 7919 % 997);
                 File(folder + "/a.sms");
                 File(folder + "/b.txt");
                 File(folder + "/inner/c.sms");
                 Folder(folder + "/empty");
             }
         }},
        {"odd names",
         [this](const std::string& top) {
#ifdef _WIN32
             // Windows allows no control characters or backslashes in names, so this list leaves
             // out those the POSIX one has.
             const char* names[] = {"\xD0\xBF\xD1\x80\xD0\xBE\xD0\xB1\xD0\xB5\xD0\xBB .sms",
                                    "\xC3\xBC.sms",
                                    " .sms",
                                    "-.sms",
                                    "a.SMS",
                                    ".sms"};
#else
             // On POSIX a name is any bytes but '/' and zero. Control characters, bytes that are
             // not valid UTF-8 and a backslash must all come back unchanged.
             const char* names[] = {"\x01.sms",        "\xFF\xFE.sms", "new\nline.sms",
                                    "back\\slash.sms", " .sms",        "-.sms",
                                    "a.SMS",           ".sms",         "tab\t.sms"};
#endif
             for (const char* name : names) {
                 File(top + "/" + name);
                 File(top + "/" + name + "-folder/" + name);
             }
         }},
        {"links",
         [this, links](const std::string& top) {
             File(top + "/top/a/b.sms");
             File(top + "/top/c.sms");
             File(top + "/outside/o.sms");
             File(top + "/outside/sub/p.sms");
             File(top + "/top/target.txt");
             if (!links)
                 return;
             Link(At(top + "/top"), top + "/top/a/back-to-top");
             Link(At(top + "/top/a"), top + "/top/a/to-itself");
             Link(At(top + "/top/a"), top + "/top/to-sibling");
             Link(At(top + "/outside"), top + "/top/to-outside");
             Link(At(top + "/outside"), top + "/top/to-outside-again");
             Link(At(top + "/outside/sub"), top + "/top/to-inside-outside");
             Link(At(top), top + "/top/to-above");
             Link(At(top + "/top/target.txt"), top + "/top/to-file.sms");
             Link(At(top + "/nowhere"), top + "/top/dangling.sms");
         }},
        {"nothing to find",
         [this](const std::string& top) {
             for (int i = 0; i < 50; ++i)
                 Folder(top + "/e" + std::to_string(i) + "/f/g");
         }},
    };
    for (const auto& [name, make] : cases) {
        SCOPED_TRACE(name);
        const std::string top = "case-" + name;
        Folder(top);
        make(top);
        // The links case is searched one level down, so that "outside" and the folder that
        // "to-above" leads to really lie outside the searched folder.
        const std::string searched = At(name == "links" ? top + "/top" : top);
        const Outcome alone = Search(searched, 1);
        // Two empty results would compare equal whatever the walk did, so a tree that should give
        // files must give some.
        ASSERT_FALSE(alone.found.empty() && name != "nothing to find");
        // CollectInListingOrder does not follow links, so it cannot serve as the reference for
        // that case.
        if (name != "links") {
            Paths expected;
            CollectInListingOrder(searched, expected);
            EXPECT_EQ(alone.found, expected);
        }
        for (const unsigned threads : {2u, 3u, 8u}) {
            SCOPED_TRACE(std::to_string(threads) + " threads");
            // Covers the number of entries told to the progress as well as the paths, so threads
            // may neither skip nor repeat a call.
            EXPECT_EQ(Search(searched, threads), alone);
        }
    }
}

TEST_F(ParallelWalkTest, KeepsTheOrderWhenFoldersMetLaterAreReadFirst) {
#ifdef _WIN32
    GTEST_SKIP() << "the Windows walk reads every folder on the searching thread, in its order";
#endif
    for (int i = 0; i < 6; ++i) {
        const std::string folder = "f" + std::to_string(i);
        File(folder + "/a.sms");
        File(folder + "/inner/b.sms");
        File(folder + "/inner/deeper/c.sms");
    }
    const Outcome alone = Search(root_, 1);
    const Paths top = FoldersIn(root_);
    ASSERT_EQ(top.size(), 6u);
    // The first folder the walk comes to waits until the searched folder and the other five,
    // with the two beneath each, are read.
    HoldsBackOneFolder hook(top.front(), 1 + 5 * 3);

    // One of the four threads is stuck in the hook, which leaves the others to read the remaining
    // folders. On one thread the wait could end only by its time limit.
    const Outcome parallel = Search(root_, 4, &hook);

    // Shows that the wait ended because the other folders were read and not because the time ran
    // out; otherwise the order checked next would prove nothing.
    EXPECT_FALSE(hook.ReachedTheBound());
    const Paths finished = hook.Finished();
    const auto held = std::find(finished.begin(), finished.end(), top.front());
    ASSERT_NE(held, finished.end());
    // Searches only the part before the held folder, so finding the last folder there means that
    // its reading finished earlier.
    EXPECT_EQ(std::find(finished.begin(), held, top.back()) != held, true)
        << "the last folder finished after the first";
    EXPECT_EQ(parallel, alone);
}

// Says whether each listing waited for the disk, as the test chooses; notes the threads that read
// and, when `atOnce` is given, holds each listing beneath the searched folder back until that
// many are being read at once.
class ChoosesWhetherListingsWaited : public FolderListingHook {
  public:
    // With `atOnce` of 0 nothing is held back, and the hook only counts.
    ChoosesWhetherListingsWaited(std::string searched, bool waited, int atOnce)
        : searched_(std::move(searched)), waited_(waited), atOnce_(atOnce) {}

    void AroundListing(const std::string& folder, const std::function<void()>& read) override {
        std::unique_lock lock(mutex_);
        readers_.insert(std::this_thread::get_id());
        ++reading_;
        // Keeps the highest number ever reached, not the current one. Once enough threads have
        // read together, no later listing waits, even when only a few folders are left.
        readAtOnce_ = std::max(readAtOnce_, reading_);
        readingAtOnce_.notify_all();
        // The searched folder is let through at once, since until it is read there is nothing for
        // other threads to do. After one wait has run out the rest skip theirs, so a failing run
        // takes about a minute and not a minute per folder.
        if (atOnce_ > 0 && folder != searched_ && !reachedTheBound_ &&
            !readingAtOnce_.wait_for(lock, std::chrono::seconds(60),
                                     [this] { return readAtOnce_ >= atOnce_; })) {
            // Only a bound on a wait that, were fewer threads reading, would not end.
            reachedTheBound_ = true;
        }
        lock.unlock();
        read();
        lock.lock();
        --reading_;
    }
    // Ignores the argument and gives the test's answer, so the result does not depend on what the
    // system happens to have in memory.
    bool WaitedForTheDisk(bool) override { return waited_; }

    std::size_t Readers() {
        const std::lock_guard lock(mutex_);
        return readers_.size();
    }
    bool ReachedTheBound() {
        const std::lock_guard lock(mutex_);
        return reachedTheBound_;
    }

  private:
    const std::string searched_;
    const bool waited_;
    const int atOnce_;
    std::mutex mutex_;
    std::condition_variable readingAtOnce_;
    std::set<std::thread::id> readers_;
    int reading_ = 0;
    int readAtOnce_ = 0;
    bool reachedTheBound_ = false;
};

TEST_F(ParallelWalkTest, ReadsOnMoreThreadsOnlyWhileListingsWaitForTheDisk) {
#ifdef _WIN32
    GTEST_SKIP() << "the Windows walk reads every folder on the searching thread";
#endif
    for (int i = 0; i < 6; ++i) {
        const std::string folder = "f" + std::to_string(i);
        File(folder + "/a.sms");
        File(folder + "/inner/b.sms");
    }
    const Outcome alone = Search(root_, 1);
    const struct {
        unsigned threads;
        unsigned threadsWhileReadsWait;
        bool waited;
    } cases[] = {{2, 4, true}, {1, 3, true}, {2, 4, false}, {1, 3, false}};
    for (const auto& [threads, threadsWhileReadsWait, waited] : cases) {
        SCOPED_TRACE(std::to_string(threads) + " threads, " +
                     std::to_string(threadsWhileReadsWait) + " while reads wait, " +
                     (waited ? "waited" : "from memory"));
        // While listings wait for the disk, all threads read at once; else only the first ones.
        ChoosesWhetherListingsWaited hook(root_, waited,
                                          waited ? static_cast<int>(threadsWhileReadsWait) - 1 : 0);

        EXPECT_EQ(Search(root_, threads, &hook, threadsWhileReadsWait), alone);

        EXPECT_FALSE(hook.ReachedTheBound());
        if (!waited) {
            // An upper bound and not an exact number, since a quick thread may read everything
            // before another gets its turn.
            EXPECT_LE(hook.Readers(), threads);
        }
    }
}

// Hands each find on to the list and tells the hook that one came.
class NotedFinds : public FoundFileReceiver {
  public:
    void OnFound(std::string path) override {
        const std::lock_guard lock(mutex);
        found.push_back(std::move(path));
        came.notify_all();
    }
    // Public because HoldsBackUntilAFind waits on these same members: the check for a find and the
    // wait for the next one must happen under the lock that OnFound takes.
    std::mutex mutex;
    std::condition_variable came;
    Paths found;
};

// Holds back the reading of one folder until a find has been handed out.
class HoldsBackUntilAFind : public FolderListingHook {
  public:
    HoldsBackUntilAFind(std::string held, NotedFinds& finds)
        : held_(std::move(held)), finds_(finds) {}
    void AroundListing(const std::string& folder, const std::function<void()>& read) override {
        if (folder == held_) {
            // Waiting releases the lock, so OnFound can add its path meanwhile. The block ends
            // before the folder is read, so finds can be handed out during the reading too.
            std::unique_lock lock(finds_.mutex);
            // Only a bound on a wait that, were no find handed out before the end, would not end.
            handedOutBefore = finds_.came.wait_for(lock, std::chrono::seconds(60),
                                                   [this] { return !finds_.found.empty(); });
        }
        read();
    }
    bool handedOutBefore = false;

  private:
    const std::string held_;
    NotedFinds& finds_;
};

TEST_F(FindBackupFilesTest, HandsOutTheFirstFindWhileTheRestIsStillBeingRead) {
    File("p/x.sms");
    File("q/y.sms");
    const Paths top = FoldersIn(root_);
    ASSERT_EQ(top.size(), 2u);
    NotedFinds finds;
    // Holds the folder that comes last in the listing. The file of the other one has to be handed
    // out while this one is unread; a search that collected everything first would wait until the
    // time ran out.
    HoldsBackUntilAFind hook(top.back(), finds);
    SearchSettings settings;
    settings.threads = 2;
    settings.listingHook = &hook;

    FindBackupFiles(root_, ".sms", finds, nullptr, nullptr, settings);

    EXPECT_TRUE(hook.handedOutBefore);
    Paths expected;
    CollectInListingOrder(root_, expected);
    EXPECT_EQ(finds.found, expected);
}

TEST_F(ParallelWalkTest, ReportsTheFoldersItCannotListAsTheWalkOnOneThread) {
#ifdef _WIN32
    GTEST_SKIP() << "folders are locked here with POSIX permissions, which wine does not enforce";
#else
    for (int i = 0; i < 8; ++i) {
        const std::string folder = "f" + std::to_string(i);
        File(folder + "/a.sms");
        File(folder + "/locked/hidden.sms");
        File(folder + "/open/b.sms");
        File(folder + "/open/deeper/locked/hidden.sms");
        File(folder + "/unsearchable/c.sms");
        File(folder + "/unsearchable/inner/d.sms");
        Lock(At(folder + "/locked"));
        Lock(At(folder + "/open/deeper/locked"));
        // Listed, but nothing in it can be opened.
        locked_.push_back(At(folder + "/unsearchable"));
        // Read permission without search permission: the names can be listed, but "inner" cannot
        // be opened. Lock would take away both, so the folder is noted for TearDown by hand.
        ASSERT_EQ(chmod(At(folder + "/unsearchable").c_str(), 0444), 0);
    }
    std::string command;
    const std::string reported =
        dir_.Path().parent_path() / (dir_.Path().filename().string() + ".err");
    if (testing::RunsAsRoot()) {
        if (system("setpriv --version > /dev/null 2>&1") != 0)
            GTEST_SKIP() << "setpriv is missing";
        ASSERT_EQ(chmod(root_.c_str(), 0755), 0);
        // The build folder may not be open to the unprivileged user; the copy is.
        fs::copy_file(VARNOK_SEARCH_PROBE, At("probe"));
        command = "setpriv --reuid=65534 --regid=65534 --clear-groups '" + At("probe") + "'";
    } else {
        // The probe is used here as well, so both kinds of user check the same program and the
        // same output.
        command = std::string("'") + VARNOK_SEARCH_PROBE + "'";
    }
    const auto run = [&](unsigned threads) {
        // Standard error after standard output: each in its own order.
        std::vector<std::string> lines =
            RunLines(command + " --threads=" + std::to_string(threads) + " '" + root_ + "' 2> '" +
                     reported + "'");
        // Marks where the paths end and the reports begin, so one comparison covers both and a
        // line that moved from one stream to the other is noticed.
        lines.push_back("--");
        for (std::string& line : RunLines("cat '" + reported + "'"))
            lines.push_back(std::move(line));
        return lines;
    };
    const std::vector<std::string> alone = run(1);
    // Makes sure that no path or report reads "--" itself, which would blur the border between the
    // two parts.
    ASSERT_EQ(std::count(alone.begin(), alone.end(), "--"), 1);
    EXPECT_EQ(std::count_if(
                  alone.begin(), alone.end(),
                  [](const std::string& line) { return line.ends_with(": Permission denied"); }),
              8 * 3);  // each locked folder, and the folder in the unsearchable one
    for (const unsigned threads : {2u, 8u}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        EXPECT_EQ(run(threads), alone);
    }
    fs::remove(reported);
#endif
}

}  // namespace
}  // namespace varnok
