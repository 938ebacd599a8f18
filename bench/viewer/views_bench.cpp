// Measures the list's views of the viewer's session on a big folder, in the stand-in window of
// the session's tests, whose thread is this one: after the folder's search, the time until the
// table of messages and the conversations are complete, with the longest task the window's
// thread ran meanwhile; the same once the session's cache holds every message; and the sorts of
// the table and the thread of the largest conversation, each a task of the window's thread; and
// the process's peak memory.
//
// views_bench FOLDER [FILES]: makes FILES backup files beneath FOLDER (100,000 unless given) when
// FOLDER does not exist yet, from nine people, each written several ways, over five years.

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/viewer/timed_window.h"
#include "bench/viewer/views_folder.h"
#include "viewer/viewer_session.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace varnok;
using namespace varnok::testing;
using bench::Milliseconds;

}  // namespace

int main(int argc, char** argv) {
    fs::path folder;
    if (const int status = bench::ViewsFolderOfArguments(argc, argv, "views_bench", 100000, folder))
        return status;

    bench::TimedWindow window;
    ViewerSession session(window, std::nullopt, InterfaceLanguage::English);
    window.session = &session;
    const auto runUntilIdle = [&] {
        if (!window.RunUntilIdle()) {
            std::fprintf(stderr, "the session never became idle\n");
            std::exit(1);
        }
    };

    Clock::time_point start = Clock::now();
    window.UserChooses(folder.string());
    runUntilIdle();
    std::printf("folder searched: %.0f ms, %zu files\n", Milliseconds(Clock::now() - start),
                session.Listed().size());

    window.longestTask = {};
    start = Clock::now();
    session.SetView(ListView::Messages);
    runUntilIdle();
    const MessageViews& views = session.Views();
    std::printf(
        "table and conversations complete after the search: %.0f ms, %zu rows, %zu "
        "conversations, longest window task %.1f ms\n",
        Milliseconds(Clock::now() - start), views.MessageRowCount(), views.ConversationCount(),
        Milliseconds(window.longestTask));

    // Every message is in the session's cache now: a search field's text and its end make the
    // views anew from it.
    window.longestTask = {};
    start = Clock::now();
    session.SetSearchText("семь");
    runUntilIdle();
    session.SetSearchText("");
    runUntilIdle();
    std::printf(
        "search typed and emptied, views made anew from the cache: %.0f ms, longest "
        "window task %.1f ms\n",
        Milliseconds(Clock::now() - start), Milliseconds(window.longestTask));

    for (const MessageColumn column : {MessageColumn::Date, MessageColumn::Text}) {
        start = Clock::now();
        session.Views().SortMessagesBy(column);
        std::printf("sorted by %s: %.1f ms\n", column == MessageColumn::Date ? "date" : "text",
                    Milliseconds(Clock::now() - start));
    }
    std::size_t largest = 0;
    for (std::size_t index = 0; index < views.ConversationCount(); ++index) {
        if (views.ConversationAt(index).messages > views.ConversationAt(largest).messages)
            largest = index;
    }
    start = Clock::now();
    session.Views().ChooseConversation(largest);
    std::printf("thread of %zu messages: %.1f ms\n", views.ConversationAt(largest).messages,
                Milliseconds(Clock::now() - start));
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory: %ld MiB\n", usage.ru_maxrss / 1024);
    return 0;
}
