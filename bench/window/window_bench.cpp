// Measures the real window on a big folder: the time from choosing the folder until the list is
// complete, the longest stall of the event loop meanwhile, the peak memory, the time to show a
// 64,000-byte MMS after a click, and, each with its longest stall, the time from the last
// keystroke of a search until the list is narrowed and the time to sort the list by date.
//
// window_bench FOLDER [FILES]: makes FILES backup files beneath FOLDER (100,000 unless given)
// when FOLDER does not exist yet, then drives the window on it. Run it on the offscreen platform.

#include <sys/resource.h>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QTimer>
#include <cstdio>

#include "search/find_backup_files.h"
#include "tests/window/window_fixture.h"

using namespace varnok::testing;

namespace {

constexpr char kBigMms[] = "big_mms.sms";

// Text parts of about 640 bytes each, then one that fills the file up to 64,000 bytes.
Bytes BigMms() {
    constexpr std::size_t kSize = 64000;
    constexpr std::size_t kPartOverhead = 2 + 633 + 2;  // size entry, header, terminator
    BackupSpec spec;
    spec.kind = 3;
    spec.text = {};
    while (spec.Build().size() + 2 * (kPartOverhead + 6) <= kSize) {
        spec.parts.push_back(MmsPart::Text(u"abc"));
    }
    const std::size_t rest = kSize - spec.Build().size() - kPartOverhead;
    spec.parts.push_back(MmsPart::Text(std::u16string(rest / 2, u'\u0416')));
    spec.minimumSize = kSize;
    return spec.Build();
}

bool MakeFolder(const QString& folder, int files) {
    const Bytes sms = BackupSpec{}.Build();
    constexpr int kPerFolder = 1000;
    for (int i = 0; i < files; ++i) {
        const QString path =
            QStringLiteral("%1/%2/%3.sms").arg(folder).arg(i / kPerFolder).arg(i % kPerFolder);
        if (!WriteFile(path, i == files / 2 ? BigMms() : sms))
            return false;
    }
    return QFile::rename(QStringLiteral("%1/%2/%3.sms")
                             .arg(folder)
                             .arg(files / 2 / kPerFolder)
                             .arg(files / 2 % kPerFolder),
                         folder + "/" + kBigMms);
}

long PeakMemoryKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: window_bench FOLDER [FILES]\n");
        return 2;
    }
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    const int files = argc > 2 ? std::atoi(argv[2]) : 100000;
    if (!QFileInfo::exists(folder) && !MakeFolder(folder, files)) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(folder));
        return 1;
    }

    // The bare search on the window's thread, for comparison: what the window adds is the rest.
    QElapsedTimer bare;
    bare.start();
    std::vector<std::string> found;
    varnok::FindBackupFiles(QFile::encodeName(folder).toStdString(), ".sms", found);
    const qint64 bareMs = bare.elapsed();

    TForm1 form;
    form.show();
    QCoreApplication::processEvents();

    // A timer that should fire every millisecond: the longest gap between two firings is the
    // longest time the window did not answer. One that fired at every turn of the event loop
    // would keep a processor busy, which the window's own threads would miss.
    QElapsedTimer sinceLastTurn;
    qint64 longestStall = 0;
    QTimer turn;
    turn.setTimerType(Qt::PreciseTimer);
    turn.setInterval(1);
    QObject::connect(&turn, &QTimer::timeout,
                     [&] { longestStall = std::max(longestStall, sinceLastTurn.restart()); });

    // Runs `action`, then the event loop until the window is no longer busy; returns the time
    // from `action` on and the longest stall meanwhile.
    const auto untilIdle = [&](auto action) {
        longestStall = 0;
        QElapsedTimer elapsed;
        elapsed.start();
        sinceLastTurn.start();
        turn.start();
        action();
        // At least one turn, which tells how long `action` held the event loop.
        do {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        } while (QApplication::overrideCursor());
        turn.stop();
        return std::pair(elapsed.elapsed(), longestStall);
    };

    const auto [searchMs, searchStall] = untilIdle([&] { ChooseFolder(form, folder); });
    const long listed = List(form)->model()->rowCount();

    QListView* list = List(form);
    const QModelIndex big = list->model()->index(
        static_cast<int>(ListedPaths(form).indexOf(folder + "/" + kBigMms)), 0);
    QElapsedTimer show;
    show.start();
    list->selectionModel()->select(big, QItemSelectionModel::ClearAndSelect);
    const qint64 showUs = show.nsecsElapsed() / 1000;
    const QStringList fields = ShownFields(form);

    // Typed a letter at a time, each starting a search that the next one stops; "abc" is the
    // big MMS's text alone.
    varnok::ViewerSession& session = form.Session();
    const auto [narrowMs, narrowStall] = untilIdle([&] {
        for (const char* typed : {"a", "ab", "abc"})
            session.SetSearchText(typed);
    });
    const long narrowed = List(form)->model()->rowCount();
    // Every file's message is in memory now.
    const auto [againMs, againStall] = untilIdle([&] { session.SetSearchText("abd"); });

    // A new search of the folder forgets the messages; the first sort by date reads every file's
    // date, the order by name reads none.
    untilIdle([&] {
        session.SetSearchText("");
        session.ChooseFolder(QFile::encodeName(folder).toStdString());
    });
    const auto [sortMs, sortStall] =
        untilIdle([&] { session.SetOrder(varnok::ListOrder::ByDate); });
    const auto [nameMs, nameStall] =
        untilIdle([&] { session.SetOrder(varnok::ListOrder::ByName); });

    std::printf("files listed: %ld\n", listed);
    std::printf("choose folder until list complete: %lld ms (the bare search: %lld ms)\n",
                static_cast<long long>(searchMs), static_cast<long long>(bareMs));
    std::printf("longest event loop stall: %lld ms\n", static_cast<long long>(searchStall));
    std::printf("search narrowed after the last keystroke: %lld ms (%ld listed)\n",
                static_cast<long long>(narrowMs), narrowed);
    std::printf("longest event loop stall while searching: %lld ms\n",
                static_cast<long long>(narrowStall));
    std::printf("search again, every message in memory: %lld ms, the longest stall: %lld ms\n",
                static_cast<long long>(againMs), static_cast<long long>(againStall));
    std::printf("sorted by date, each file read: %lld ms\n", static_cast<long long>(sortMs));
    std::printf("longest event loop stall while sorting: %lld ms\n",
                static_cast<long long>(sortStall));
    std::printf("sorted by name: %lld ms, the longest stall: %lld ms\n",
                static_cast<long long>(nameMs), static_cast<long long>(nameStall));
    std::printf("peak memory: %.1f MB\n", PeakMemoryKb() / 1024.0);
    std::printf("show a 64,000-byte MMS after a click: %.2f ms (%s, %lld characters of text)\n",
                showUs / 1000.0, qPrintable(fields[1]), static_cast<long long>(fields[6].size()));
    return 0;
}
