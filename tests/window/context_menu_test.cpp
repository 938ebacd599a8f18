// The found-files list's context menu: the text export and the reveal in the file manager.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QAction>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileSystemWatcher>
#include <QMenu>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStyle>
#include <QUrl>

#include "format/backup_reader.h"
#include "format/text_export.h"
#include "tests/window/window_fixture.h"
#include "window/qt/file_reveal.h"

using namespace varnok::testing;

namespace {

// A file that cannot be opened reads as empty, so a comparison with expected text fails for a
// missing file as well.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes a copy, so a data row may pass a temporary.
QByteArray AsBytes(const Bytes& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

// The expected export: the backup goes through the core's reader and text composer, with no window
// involved. It reads the file from disk, so the backup must still exist at the time of the call.
QByteArray ExportByCore(const QString& backup) {
    varnok::BackupReader reader;
    varnok::MessageView view;
    reader.ShowBackupRecord(QFile::encodeName(backup).toStdString(), view);
    return QByteArray::fromStdString(varnok::ComposeTextExport(view));
}

}  // namespace

/// Stands in for the desktop's file manager on the test's own session bus.
class FileManagerStandIn : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

  public:
    // Grows with each call and is emptied only by the tests, which clear it before a reveal they
    // want to count.
    QStringList shown;

  public slots:
    // QtDBus picks the slot by its name and parameter types. The second string is part of the
    // interface's signature, so it has to stay although nothing reads it.
    void ShowItems(const QStringList& uris, const QString&) { shown << uris; }
    /// Answers once every call sent before it has arrived.
    void Ping() {}
};

/// Stands in for the desktop's handler of file URLs.
class UrlOpener : public QObject {
    Q_OBJECT

  public:
    // Collects the URLs in the order they were asked for.
    QList<QUrl> opened;

  public slots:
    // Has to be a slot taking one QUrl, since QDesktopServices calls it by its name.
    void Open(const QUrl& url) { opened << url; }
};

class ContextMenuTest : public QObject, public WindowFixture {
    Q_OBJECT

  private slots:
    void initTestCase();
    void cleanupTestCase();
    // Qt Test calls init and cleanup around each data row too, so the rows of one test do not
    // share a SetUp.
    void init() { SetUp(); }
    void cleanup() { TearDown(); }

    void menuShownOnlyForSelectedItem_data();
    void menuShownOnlyForSelectedItem();
    void exportEqualsCommandLineExport_data();
    void exportEqualsCommandLineExport();
    void menuActsOnSelectedItemNotClickedOne();
    void exportDisabledWhileNoMessageShown();
    void savingTwiceOverwrites();
    void newExportRefreshesListOverwriteDoesNot();
    void deletedBackupFile();
    void revealSendsFileUri_data();
    void revealSendsFileUri();
    void revealWithoutFileManagerOpensFolder();
    void revealWithNothingToOpenTheFolderSaysSoWithItsPath();
    void nameThatIsNotUtf8ListedShownAndRevealed();
    void menuPicturesAtTheirOwnSizes();
    void exportThatCannotBeWritten_data();
    void exportThatCannotBeWritten();
    void exportOntoLinkOrPipeIsRefused_data();
    void exportOntoLinkOrPipeIsRefused();

  private:
    QMenu* Menu() const { return Control<QMenu>(*form_, "pm1"); }
    QAction* Action(const char* name) const { return Control<QAction>(*form_, name); }
    /// Selects `path` in the list, right-clicks `clicked` and picks `action` from the menu.
    void PickFromMenu(const QString& path, const char* action, const QString& clicked = {});
    /// Waits until the stand-in has received every call the window sent so far.
    void SyncWithFileManager();

    // Runs from initTestCase to cleanupTestCase.
    QProcess bus_;
    // Shared by all tests, so it still holds the URIs of earlier ones until a test clears it.
    FileManagerStandIn fileManager_;
};

void ContextMenuTest::initTestCase() {
    // The daemon prints its address on standard output, where it is read below. Without forking it
    // stays this QProcess's child, so that kill() reaches it.
    bus_.start(QStringLiteral("dbus-daemon"),
               {QStringLiteral("--session"), QStringLiteral("--print-address"),
                QStringLiteral("--nofork")});
    QVERIFY2(bus_.waitForReadyRead(10000), "dbus-daemon did not start");
    // The line ends in a newline, which must not become part of the address.
    const QByteArray address = bus_.readLine().trimmed();
    // The window's connection is made on first use, which is after this.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    // sessionBus() connects on its first call and hands out the same connection afterwards, so
    // nothing may call it before the variable is set.
    QVERIFY(QDBusConnection::sessionBus().isConnected());
    QDBusConnection standIn =
        QDBusConnection::connectToBus(QString::fromUtf8(address), QStringLiteral("file-manager"));
    // Exports the slots ShowItems and Ping. The object is registered before the service name is
    // claimed, so whoever finds the name finds the object too.
    QVERIFY(standIn.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &fileManager_,
                                   QDBusConnection::ExportAllSlots));
    QVERIFY(standIn.registerService(QStringLiteral("org.freedesktop.FileManager1")));
}

void ContextMenuTest::cleanupTestCase() {
    QDBusConnection::disconnectFromBus(QStringLiteral("file-manager"));
    bus_.kill();
    bus_.waitForFinished();
}

void ContextMenuTest::PickFromMenu(const QString& path, const char* action,
                                   const QString& clicked) {
    ClickItem(path);
    // With no `clicked`, the selected item itself is clicked.
    ClickItem(clicked.isEmpty() ? path : clicked, Qt::RightButton);
    // A check that fails in this helper returns from the helper alone: the failure is recorded,
    // but the calling test goes on.
    QVERIFY(Menu()->isVisible());
    QAction* item = Action(action);
    // An action that was disabled ignores trigger(), which would otherwise show up only as a
    // missing result later.
    QVERIFY(item->isEnabled());
    Menu()->hide();
    // trigger() runs directly connected slots before it returns, which is why the tests read the
    // exported file straight afterwards. A reveal arrives over the bus and has to be waited for.
    item->trigger();
}

// The bus delivers the messages of one connection to one receiver in the order they were sent, so
// the answer to a Ping sent last proves that the earlier calls have arrived. This is what lets a
// test claim that nothing was sent.
void ContextMenuTest::SyncWithFileManager() {
    const QDBusMessage ping = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("Ping"));
    QDBusPendingCall answer = QDBusConnection::sessionBus().asyncCall(ping);
    QTRY_VERIFY(answer.isFinished());
    // An error would mean that nobody answered for the service name, and then the order of
    // messages proves nothing.
    QVERIFY(!answer.isError());
}

void ContextMenuTest::menuShownOnlyForSelectedItem_data() {
    QTest::addColumn<int>("files");
    QTest::addColumn<bool>("select");
    QTest::addColumn<bool>("shown");
    QTest::newRow("empty list") << 0 << false << false;
    // Items alone are not enough: a right click without a selection must not open the menu.
    QTest::newRow("items, none selected") << 2 << false << false;
    QTest::newRow("an item selected") << 2 << true << true;
}

void ContextMenuTest::menuShownOnlyForSelectedItem() {
    QFETCH(int, files);
    QFETCH(bool, select);
    QFETCH(bool, shown);
    QStringList paths;
    for (int i = 0; i < files; ++i) {
        // The same names are written to disk and expected in the list: 0.sms and 1.sms for two
        // files.
        paths << Path(QStringLiteral("%1.sms").arg(i));
        Write(QStringLiteral("%1.sms").arg(i), BackupSpec{}.Build());
    }
    ChooseAndWait(dir_->path(), paths);
    if (select)
        ClickItem(paths.first());
    // Clicks near the top left of the list and not on a named item, because the first row has no
    // items at all.
    ClickAt(List(*form_)->viewport(), QPoint(20, 5), Qt::RightButton);
    QCOMPARE(Menu()->isVisible(), shown);
    // The texts hold whether or not the menu is shown. The comparison is exact: the first two
    // labels end in three full stops, the third in a single ellipsis character.
    QCOMPARE(Action("N1")->text(), QStringLiteral("Сохранить как текст..."));
    QCOMPARE(Action("N2")->text(), QStringLiteral("Открыть папку с файлом..."));
    QCOMPARE(Action("N3")->text(), QStringLiteral("Экспорт…"));
    QCOMPARE(Action("N3")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
    QVERIFY(!Action("N1")->icon().isNull());
    QVERIFY(!Action("N2")->icon().isNull());
    Menu()->hide();
}

void ContextMenuTest::exportEqualsCommandLineExport_data() {
    QTest::addColumn<QByteArray>("backup");
    BackupSpec emptyText;
    emptyText.text = {};  // an MMS without parts: no text at all
    QTest::newRow("Russian SMS") << AsBytes(BackupSpec{}.Build());
    QTest::newRow("MMS with text and packed parts") << AsBytes(MixedMms());
    QTest::newRow("empty text") << AsBytes(emptyText.Build());
}

// Exports from the menu and compares the bytes with the core's own export and, where the build
// defines VARNOK_CLI, with the file the command line program writes.
void ContextMenuTest::exportEqualsCommandLineExport() {
    QFETCH(QByteArray, backup);
    Write("message.sms", Bytes(backup.begin(), backup.end()));
    ChooseAndWait(dir_->path(), {Path("message.sms")});
    PickFromMenu(Path("message.sms"), "N1");
    // The export lands beside the backup, under its name with .txt in place of .sms.
    const QByteArray written = ReadAll(Path("message.txt"));
    QCOMPARE(written, ExportByCore(Path("message.sms")));
    // Also rules out that both sides were empty, which the comparison above would accept.
    QVERIFY(written.startsWith(' '));
    // currentDataTag() is a plain C string; comparing it with a QByteArray compares the characters
    // and not the pointers.
    if (QTest::currentDataTag() == QByteArrayLiteral("empty text")) {
        // With no text the export still ends in its line breaks, which must be CR LF.
        QVERIFY(written.endsWith("\r\n\r\n\r\n"));
    }
#ifdef VARNOK_CLI
    QProcess cli;
    // The program writes into a folder of its own, so that it cannot overwrite the window's export
    // before the two are compared.
    cli.start(QStringLiteral(VARNOK_CLI), {QStringLiteral("export"), QStringLiteral("--output-dir"),
                                           Path("cli"), Path("message.sms")});
    QVERIFY(cli.waitForFinished(30000));
    QCOMPARE(cli.exitCode(), 0);
    QCOMPARE(written, ReadAll(Path("cli/message.txt")));
#endif
}

void ContextMenuTest::menuActsOnSelectedItemNotClickedOne() {
    Write("1.sms", BackupSpec{}.Build());
    Write("2.sms", MixedMms());
    ChooseAndWait(dir_->path(), {Path("1.sms"), Path("2.sms")});
    // Selects the first item but right-clicks the second. The two backups differ in content, so an
    // export of the wrong one shows in the comparison as well as in the file's name.
    PickFromMenu(Path("1.sms"), "N1", Path("2.sms"));
    const QModelIndexList selected = List(*form_)->selectionModel()->selectedIndexes();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first().data().toString(), Path("1.sms"));
    QCOMPARE(ReadAll(Path("1.txt")), ExportByCore(Path("1.sms")));
    QVERIFY(!QFile::exists(Path("2.txt")));
}

void ContextMenuTest::exportDisabledWhileNoMessageShown() {
    Write("1.sms", BackupSpec{}.Build());
    // A file of 100 equal bytes that is listed but gives no message.
    Write("small.sms", Bytes(100, 1));
    ChooseAndWait(dir_->path(), {Path("1.sms"), Path("small.sms")});
    // A message is shown first, so the test sees the export being switched off again and not
    // merely never switched on.
    ClickItem(Path("1.sms"));
    ClickItem(Path("small.sms"));
    ClickItem(Path("small.sms"), Qt::RightButton);
    QVERIFY(Menu()->isVisible());
    QVERIFY(!Action("N1")->isEnabled());
    // Showing the file in its folder needs no message, so this stays enabled.
    QVERIFY(Action("N2")->isEnabled());
    Menu()->hide();
}

void ContextMenuTest::savingTwiceOverwrites() {
    // Beneath the chosen folder, so that the new export does not search the folder again.
    Write("sub/1.sms", BackupSpec{}.Build());
    ChooseAndWait(dir_->path(), {Path("sub/1.sms")});
    PickFromMenu(Path("sub/1.sms"), "N1");
    // Other content between the two exports: without it the second could do nothing and still
    // pass, and bytes left behind a shorter export would spoil the comparison.
    QVERIFY(WriteFile(Path("sub/1.txt"), Bytes(5000, 'x')));
    PickFromMenu(Path("sub/1.sms"), "N1");
    QCOMPARE(ReadAll(Path("sub/1.txt")), ExportByCore(Path("sub/1.sms")));
}

void ContextMenuTest::newExportRefreshesListOverwriteDoesNot() {
    Write("1.sms", BackupSpec{}.Build());
    ChooseAndWait(dir_->path(), {Path("1.sms")});
    QListView* list = List(*form_);

    // A new .txt directly in the chosen folder: searched again, the selection stays.
    QSignalSpy refills(list->model(), &QAbstractItemModel::modelReset);
    PickFromMenu(Path("1.sms"), "N1");
    QTRY_COMPARE(refills.size(), 1);
    // The list is compared only after the override cursor has gone, so that the search is over by
    // then.
    QTRY_VERIFY(!QApplication::overrideCursor());
    QCOMPARE(SelectedPaths(*form_), QStringList{Path("1.sms")});
    // The new .txt made the folder change, but is not listed itself.
    QCOMPARE(ListedPaths(*form_), QStringList{Path("1.sms")});

    // Overwriting it changes no entry of the folder: no search. A change of a file's attributes
    // afterwards makes the window look at the folder once, covering the overwrite as well.
    QFileSystemWatcher exportWatch({Path("1.txt")});
    // The test's own watch on the export tells when the overwrite has been noticed, so the step
    // after it comes in a known order.
    QSignalSpy exportChanged(&exportWatch, &QFileSystemWatcher::fileChanged);
    // That no refill happens cannot be waited for. This signal gives a definite moment after which
    // the count of refills can be trusted to stand.
    QSignalSpy checked(form_.get(), &TForm1::ChosenFolderChecked);
    PickFromMenu(Path("1.sms"), "N1");
    QTRY_VERIFY(!exportChanged.isEmpty());
    QVERIFY(QFile::setPermissions(Path("1.sms"), QFile::ReadOwner));
    QTRY_VERIFY(!checked.isEmpty());
    // The signal's argument is false when the look at the folder led to no new search, so the
    // count below is still the 1 from the first export.
    QVERIFY(!checked.last().first().toBool());
    QCOMPARE(refills.size(), 1);
    QCOMPARE(SelectedPaths(*form_), QStringList{Path("1.sms")});
}

void ContextMenuTest::deletedBackupFile() {
    // Beneath the chosen folder, so that deleting it does not search the folder again.
    Write("sub/gone.sms", BackupSpec{}.Build());
    ChooseAndWait(dir_->path(), {Path("sub/gone.sms")});
    ClickItem(Path("sub/gone.sms"));
    // Composed before the file is removed, since the core reads it from disk.
    const QByteArray expected = ExportByCore(Path("sub/gone.sms"));
    QVERIFY(QFile::remove(Path("sub/gone.sms")));
    fileManager_.shown.clear();
    PickFromMenu(Path("sub/gone.sms"), "N2");
    // Without this an empty list could just mean that a call is still under way.
    SyncWithFileManager();
    QCOMPARE(fileManager_.shown, QStringList());
    // The export still succeeds and equals the earlier text, so it comes from what the window has
    // already read and not from the file.
    PickFromMenu(Path("sub/gone.sms"), "N1");
    QCOMPARE(ReadAll(Path("sub/gone.txt")), expected);
}

void ContextMenuTest::revealSendsFileUri_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("spaces") << QStringLiteral("with  two spaces.sms");
    QTest::newRow("comma") << QStringLiteral("a,b.sms");
    QTest::newRow("quotes") << QStringLiteral("say \"hi\" it's.sms");
    // A shell given this name would run the commands in it and create a file "pwned"; the test
    // looks for that file at its end.
    QTest::newRow("command substitution") << QStringLiteral("$(touch pwned) `touch pwned`.sms");
    QTest::newRow("Cyrillic") << QStringLiteral("Привет мир.sms");
}

// Each name must reach the file manager as one valid file URI that decodes to the same path.
void ContextMenuTest::revealSendsFileUri() {
    QFETCH(QString, name);
    Write(name, BackupSpec{}.Build());
    ChooseAndWait(dir_->path(), {Path(name)});
    fileManager_.shown.clear();
    PickFromMenu(Path(name), "N2");
    QTRY_COMPARE(fileManager_.shown.size(), 1);
    // Strict parsing refuses characters that should have been percent-encoded, where the tolerant
    // mode would quietly repair them.
    const QUrl uri(fileManager_.shown.first(), QUrl::StrictMode);
    QVERIFY(uri.isValid());
    QCOMPARE(uri.scheme(), QStringLiteral("file"));
    QCOMPARE(uri.toLocalFile(), Path(name));
    // Checked on the raw string, because QUrl could hide how it was written.
    QVERIFY2(
        !fileManager_.shown.first().contains(u' ') && !fileManager_.shown.first().contains(u'"'),
        qPrintable(fileManager_.shown.first()));
    QVERIFY(!QFile::exists(Path("pwned")));
    // A command would run in the working directory, which need not be the chosen folder.
    QVERIFY(!QFile::exists(QDir::current().filePath(QStringLiteral("pwned"))));
}

void ContextMenuTest::revealWithoutFileManagerOpensFolder() {
    Write("1.sms", BackupSpec{}.Build());
    ChooseAndWait(dir_->path(), {Path("1.sms")});
    QDBusConnection standIn(QStringLiteral("file-manager"));
    QVERIFY(standIn.unregisterService(QStringLiteral("org.freedesktop.FileManager1")));
    UrlOpener opener;
    // Takes over file URLs inside this process, so that no program of the desktop is started.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opener, "Open");
    PickFromMenu(Path("1.sms"), "N2");
    QTRY_COMPARE(opener.opened.size(), 1);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    // The tests that follow need the file manager on the bus again.
    QVERIFY(standIn.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    // The fallback opens the folder that holds the file, not the file itself.
    QCOMPARE(opener.opened.first(), QUrl::fromLocalFile(dir_->path()));
}

void ContextMenuTest::revealWithNothingToOpenTheFolderSaysSoWithItsPath() {
    Write("sub/1.sms", BackupSpec{}.Build());
    ChooseAndWait(dir_->path(), {Path("sub/1.sms")});
    // A desktop without a file manager: none on the bus, and nothing that opens folders.
    QDBusConnection standIn(QStringLiteral("file-manager"));
    QVERIFY(standIn.unregisterService(QStringLiteral("org.freedesktop.FileManager1")));
    QList<QUrl> opened;
    // Returns the opener used so far, which is kept to be put back. The replacement notes the
    // folder and answers false, for a folder that could not be opened.
    varnok::FolderOpener desktop = varnok::SetFolderOpener([&opened](const QUrl& folder) {
        opened << folder;
        return false;
    });
    // Runs even when a check returns early. It is declared after `opened` and so runs before that
    // list is destroyed, while the opener still refers to it.
    const auto restore = qScopeGuard([&] {
        varnok::SetFolderOpener(std::move(desktop));
        standIn.registerService(QStringLiteral("org.freedesktop.FileManager1"));
    });
    // Has to exist before the menu is used, so that it is there to answer the box.
    MessageBoxAnswerer answerer;
    PickFromMenu(Path("sub/1.sms"), "N2");
    QTRY_VERIFY(answerer.seen.has_value());
    // The folder was tried exactly once before the message appeared.
    QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(Path("sub"))});
    QCOMPARE(answerer.seen->title, QStringLiteral("Varnok"));
    QVERIFY(answerer.seen->critical);
    QVERIFY(answerer.seen->onlyOk);
    // The folder's path, and why it did not open: the window's words, then the bus's.
    const QString expected = QStringLiteral(
                                 "Не удалось показать папку \"%1\": не ответил ни один "
                                 "файловый менеджер: ")
                                 .arg(Path("sub"));
    QVERIFY2(answerer.seen->text.startsWith(expected), qPrintable(answerer.seen->text));
    // The bus's own wording is not fixed here; it is only required that some reason follows the
    // window's words.
    QVERIFY2(answerer.seen->text.size() > expected.size(), qPrintable(answerer.seen->text));
}

// A file name on Linux is a string of bytes. This one is no valid UTF-8, and it must survive the
// way through QString into the list, the reader and the URI without losing a byte.
void ContextMenuTest::nameThatIsNotUtf8ListedShownAndRevealed() {
    const QByteArray name = QFile::encodeName(dir_->path()) + "/\xcf\xf0\xe8\xe2\xe5\xf2 1251.sms";
    const Bytes backup = BackupSpec{}.Build();
    {
        // Created with the system calls, so that exactly these bytes become the name.
        const int descriptor = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        QVERIFY(descriptor >= 0);
        const auto size = static_cast<ssize_t>(backup.size());
        QCOMPARE(::write(descriptor, backup.data(), backup.size()), size);
        ::close(descriptor);
    }
    // Qt cannot remove a name that is not UTF-8 with the temporary folder: it goes by its bytes.
    const struct RemovedAtTheEnd {
        // A reference is enough: `name` is declared earlier in the test and so outlives this
        // object.
        const QByteArray& name;
        ~RemovedAtTheEnd() { ::unlink(name.constData()); }
    } removed{name};
    // The form in which the window lists the name; the test finds the item by it.
    const QString listed = QFile::decodeName(name);
    ChooseAndWait(dir_->path(), {listed});
    ClickItem(listed);
    // The first field is filled, so the file was opened by its listed name and read.
    QCOMPARE(ShownFields(*form_).first(), QStringLiteral(" Входящие"));

    fileManager_.shown.clear();
    PickFromMenu(listed, "N2");
    QTRY_COMPARE(fileManager_.shown.size(), 1);
    const QString uri = fileManager_.shown.first();
    QVERIFY2(uri.startsWith(QStringLiteral("file:///")), qPrintable(uri));
    QCOMPARE(QByteArray::fromPercentEncoding(uri.mid(7).toLatin1()), name);
}

void ContextMenuTest::menuPicturesAtTheirOwnSizes() {
    // The size the style gives to menu icons. A plain QIcon reports no more than the size asked
    // for, so where this is below 18 by 21 the icons must be keeping their own size.
    const int pictureSize = Menu()->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, Menu());
    const QSize asked(pictureSize, pictureSize);
    QCOMPARE(Action("N1")->icon().actualSize(asked), QSize(18, 21));
    QCOMPARE(Action("N2")->icon().actualSize(asked), QSize(18, 17));
    // The menu makes room for them.
    Write("1.sms", BackupSpec{}.Build());
    ChooseAndWait(dir_->path(), {Path("1.sms")});
    ClickItem(Path("1.sms"));
    ClickItem(Path("1.sms"), Qt::RightButton);
    QVERIFY(Menu()->isVisible());
    // 21 is the height of the taller of the two pictures.
    QVERIFY(Menu()->actionGeometry(Action("N1")).height() >= 21);
    Menu()->hide();
}

void ContextMenuTest::exportThatCannotBeWritten_data() {
    QTest::addColumn<bool>("byPermission");
    QTest::addColumn<QString>("reason");
    // The reasons are the system's usual texts for EISDIR and EACCES.
    QTest::newRow("a folder stands where the export goes") << false << "Is a directory";
    QTest::newRow("no permission to write the folder") << true << "Permission denied";
}

// A failed export must name the path and the reason in an error box, and leave the window, the
// list and the backup as they were.
void ContextMenuTest::exportThatCannotBeWritten() {
    QFETCH(bool, byPermission);
    QFETCH(QString, reason);
    if (byPermission && RunsAsRoot()) {
        QSKIP("permissions do not bind root; the unprivileged run covers this");
    }
    Write("closed/1.sms", BackupSpec{}.Build());
    // A folder named 1.txt takes the place of the export.
    if (!byPermission)
        QVERIFY(QDir().mkpath(Path("closed/1.txt")));
    const QByteArray backup = ReadAll(Path("closed/1.sms"));
    // Before the folder is chosen: a change of its permissions would search it again.
    if (byPermission) {
        // Read and execute let the window list the folder and open its files, but not create one
        // in it.
        QVERIFY(QFile::setPermissions(Path("closed"), QFile::ReadOwner | QFile::ExeOwner));
    }
    ChooseAndWait(Path("closed"), {Path("closed/1.sms")});
    ClickItem(Path("closed/1.sms"));
    const QStringList fields = ShownFields(*form_);
    ClickItem(Path("closed/1.sms"), Qt::RightButton);
    QVERIFY(Menu()->isVisible());
    Menu()->hide();
    // Holds what the error box showed, or nothing if none appeared, which the first check below
    // catches.
    const auto box = AnswerErrorBox([this] { Action("N1")->trigger(); });
    // Given back before the checks, so that a failing one does not leave behind a folder that
    // cannot be emptied.
    QFile::setPermissions(Path("closed"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(box);
    QVERIFY(box->critical);
    QVERIFY2(box->text.contains(Path("closed/1.txt")), qPrintable(box->text));
    QVERIFY2(box->text.contains(reason), qPrintable(box->text));
    QCOMPARE(ShownFields(*form_), fields);
    QCOMPARE(ListedPaths(*form_), QStringList{Path("closed/1.sms")});
    QCOMPARE(List(*form_)->selectionModel()->selectedIndexes().size(), 1);
    QCOMPARE(ReadAll(Path("closed/1.sms")), backup);
    // In the other row 1.txt is the folder made above, so it does exist.
    if (byPermission)
        QVERIFY(!QFile::exists(Path("closed/1.txt")));
}

void ContextMenuTest::exportOntoLinkOrPipeIsRefused_data() {
    QTest::addColumn<bool>("pipe");
    // The core's own reasons, which the window shows in its language ("Is a symbolic link",
    // "Not a regular file").
    QTest::addColumn<QString>("reason");
    // Writing through the link would replace the backup with its own export.
    QTest::newRow("symbolic link to the backup file") << false << "Это символическая ссылка";
    // Opening a FIFO for writing normally blocks until someone reads it, so a plain attempt would
    // hang the window.
    QTest::newRow("FIFO, which nobody reads") << true << "Не обычный файл";
}

void ContextMenuTest::exportOntoLinkOrPipeIsRefused() {
    QFETCH(bool, pipe);
    QFETCH(QString, reason);
    // Made before the folder is chosen, so that the list is not searched again meanwhile.
    Write("hostile/1.sms", BackupSpec{}.Build());
    if (pipe)
        QCOMPARE(mkfifo(QFile::encodeName(Path("hostile/1.txt")).constData(), 0644), 0);
    else
        QVERIFY(QFile::link(QStringLiteral("1.sms"), Path("hostile/1.txt")));
    const QByteArray backup = ReadAll(Path("hostile/1.sms"));
    const QDir folder(Path("hostile"));
    // System is needed for the FIFO to be listed, and Hidden for a temporary file whose name
    // starts with a dot.
    const auto entries = [&folder] {
        return folder.entryList(QDir::AllEntries | QDir::System | QDir::Hidden |
                                QDir::NoDotAndDotDot);
    };
    const QStringList before = entries();
    ChooseAndWait(Path("hostile"), {Path("hostile/1.sms")});
    ClickItem(Path("hostile/1.sms"));
    const QStringList fields = ShownFields(*form_);

    // The whole pick runs inside the helper, since the box appears while the action is being
    // triggered.
    const auto box = AnswerErrorBox([this] { PickFromMenu(Path("hostile/1.sms"), "N1"); });
    QVERIFY(box);
    QVERIFY(box->critical);
    QVERIFY2(box->text.contains(Path("hostile/1.txt")), qPrintable(box->text));
    QVERIFY2(box->text.contains(reason), qPrintable(box->text));
    QCOMPARE(ShownFields(*form_), fields);
    QCOMPARE(ListedPaths(*form_), QStringList{Path("hostile/1.sms")});
    QCOMPARE(ReadAll(Path("hostile/1.sms")), backup);
    const QFileInfo exportPath(Path("hostile/1.txt"));
    // The link must still be a link and not have been replaced by a regular file.
    QCOMPARE(exportPath.isSymLink(), !pipe);
    if (!pipe)
        QCOMPARE(exportPath.symLinkTarget(), Path("hostile/1.sms"));
    // Nothing was added or removed, so no half-written export stays behind either.
    QCOMPARE(entries(), before);
}

// Makes the main() that runs the private slots. The classes with Q_OBJECT are defined in a .cpp,
// so moc's output has to be included after them.
QTEST_MAIN(ContextMenuTest)
#include "context_menu_test.moc"
