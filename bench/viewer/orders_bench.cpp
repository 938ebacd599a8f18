// Measures how long the viewer's window stops answering on a big folder: the longest task the
// window's thread runs (each call of the user's and each task handed to the window's thread)
// while the folder is searched, while the list is ordered as found, by name and by date, while
// each of the list's views is made, while the table of messages is sorted by a few of its
// columns, and while a search field's text is typed, emptied and typed again; the time until the
// second search is complete, which reads what the first one kept; and the process's peak memory
// after each (the order by name comes first after the search, so that its rise is what the sort by
// name takes). The stand-in window keeps no copy of the rows, as the windows' models ask for each
// shown row.
//
// orders_bench FOLDER [FILES]: makes FILES backup files beneath FOLDER (1,000,000 unless given)
// when FOLDER does not exist yet, as views_bench makes them.

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "bench/viewer/timed_window.h"
#include "bench/viewer/views_folder.h"
#include "viewer/viewer_session.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace varnok;
using namespace varnok::testing;
using bench::Milliseconds;

/// The timed stand-in window, with no rows of its own.
class TimedWindow : public bench::TimedWindow {
  public:
    void ListReset() override {
        selectedRow.reset();
        session->RowsSelected({});
    }
    void RowsAppended(std::size_t) override {}
};

}  // namespace

int main(int argc, char** argv) {
    fs::path folder;
    if (const int status =
            bench::ViewsFolderOfArguments(argc, argv, "orders_bench", 1000000, folder))
        return status;

    TimedWindow window;
    ViewerSession session(window, std::nullopt, InterfaceLanguage::English);
    window.session = &session;
    // Runs what the user does and what it starts until the session is idle, and prints the time
    // it took and the longest task of the window's thread meanwhile.
    const auto measure = [&](const char* what, auto&& userDoes) {
        window.longestTask = {};
        window.mostProcessorTime = {};
        const Clock::time_point start = Clock::now();
        window.Timed(userDoes);
        if (!window.RunUntilIdle()) {
            std::fprintf(stderr, "the session never became idle\n");
            std::exit(1);
        }
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf(
            "%s: %.0f ms, longest window task %.1f ms (most processor time in one %.1f ms), peak "
            "memory so far %ld MiB\n",
            what, Milliseconds(Clock::now() - start), Milliseconds(window.longestTask),
            Milliseconds(window.mostProcessorTime), usage.ru_maxrss / 1024);
    };

    measure("folder searched, as found", [&] { window.UserChooses(folder.string()); });
    std::printf("  %zu files listed\n", session.Listed().size());
    measure("order by name", [&] { session.SetOrder(ListOrder::ByName); });
    measure("order by date", [&] { session.SetOrder(ListOrder::ByDate); });
    measure("order as found", [&] { session.SetOrder(ListOrder::AsFound); });
    measure("view messages", [&] { session.SetView(ListView::Messages); });
    const std::pair<MessageColumn, const char*> sorts[] = {
        {MessageColumn::Contact, "table sorted by contact"},
        {MessageColumn::Text, "table sorted by text"},
        {MessageColumn::Date, "table sorted by date"}};
    for (const auto& [column, what] : sorts)
        measure(what, [&] { session.Views().SortMessagesBy(column); });
    measure("view conversations", [&] { session.SetView(ListView::Conversations); });
    measure("view files", [&] { session.SetView(ListView::Files); });
    measure("search typed", [&] { session.SetSearchText("семь"); });
    std::printf("  %zu files match\n", session.Listed().size());
    measure("search emptied", [&] { session.SetSearchText(""); });
    measure("search typed again", [&] { session.SetSearchText("семь"); });
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory: %ld MiB\n", usage.ru_maxrss / 1024);
    return 0;
}
