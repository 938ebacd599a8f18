#include "window/tform1.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QFileSystemWatcher>
#include <QFont>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <algorithm>
#include <iostream>
#include <system_error>

#include "format/ansi_text.h"
#include "format/text_export.h"
#include "platform/errors.h"
#include "platform/file_output.h"
#include "platform/native_path.h"
#include "window/file_reveal.h"
#include "window/folder_search.h"
#include "window/found_files_model.h"
#include "window/handler_errors.h"
#include "window/path_text.h"

namespace {

QFont FormFont(int pixelSize) {
    // Debian's fonts-liberation maps this name to Liberation Serif, which has the same metrics.
    QFont font(QStringLiteral("Times New Roman"));
    font.setPixelSize(pixelSize);
    return font;
}

void MakeFlat(QFrame* frame) {
    frame->setFrameStyle(QFrame::Box | QFrame::Plain);
}

/// The same one-pixel line in the text colour as MakeFlat, where the style would draw a frame
/// of its own.
void MakeFlat(QLineEdit* edit) {
    edit->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid palette(window-text); }"));
}

/// Shows the menu's pictures at their own sizes (18 x 21 and 18 x 17) rather than squeezed into
/// the style's small icon size.
class MenuPictureStyle : public QProxyStyle {
  public:
    static constexpr int kLargestPicture = 21;

    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        if (metric == PM_SmallIconSize)
            return kLargestPicture;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

QString Shown(const varnok::AnsiText& text) {
    return QString::fromUtf8(varnok::ShownAsUtf8(text));
}

/// Makes `folder` the process's current folder, as choosing it in the tree does.
void EnterFolder(const std::string& folder) {
    std::error_code error;
    std::filesystem::current_path(varnok::PathFromUtf8(folder), error);
    if (error)
        throw varnok::FileError("cannot enter", folder, error.message());
}

/// The path of a dropped local file as the system names it, byte for byte.
std::string LocalPathOf(const QUrl& url) {
#ifdef Q_OS_WIN
    return varnok::PathFromQt(url.toLocalFile());
#else
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
#endif
}

// Long enough to gather a copy of many files into one refill, short enough to look prompt.
constexpr int kRefreshDelayMs = 200;

}  // namespace

template <typename... Args>
auto TForm1::Handler(void (TForm1::*handler)(Args...)) {
    return [this, handler](Args... args) {
        varnok::RunHandler(this, [&] { (this->*handler)(args...); });
    };
}

TForm1::TForm1(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      folders_(new QFileSystemModel(this)),
      folderWatcher_(new QFileSystemWatcher(this)),
      refreshTimer_(new QTimer(this)),
      foundFiles_(new varnok::FoundFilesModel(this)),
      search_(new varnok::FolderSearch(this)),
      stateFile_(varnok::RememberedStateFile()),
      remembered_(varnok::ReadRememberedState(stateFile_)) {
    setObjectName(QStringLiteral("Form1"));
    setGeometry(238, 220, 754, 584);
    setFixedSize(754, 584);
    setFont(FormFont(13));
    setAcceptDrops(true);

    folders_->setFilter(QDir::AllDirs | QDir::Drives | QDir::NoDotAndDotDot | QDir::Hidden);
    folders_->setReadOnly(true);
    // The model alone asks only the icon theme, which a bare desktop may lack; this provider
    // falls back to the style's folder icons. It must outlive every window's model.
    static QFileIconProvider folderIcons;
    folders_->setIconProvider(&folderIcons);
    folders_->setRootPath(QDir::rootPath());

    tv1 = new QTreeView(this);
    tv1->setObjectName(QStringLiteral("tv1"));
    tv1->setGeometry(8, 8, 385, 420);
    tv1->setModel(folders_);
    for (int column = 1; column < folders_->columnCount(); ++column)
        tv1->hideColumn(column);
    tv1->header()->hide();
    tv1->setRootIsDecorated(false);
    tv1->setIndentation(19);
    tv1->setUniformRowHeights(true);
    tv1->setAccessibleName(QStringLiteral("Папки"));
    MakeFlat(tv1);
    // Without lines at the root the root folder could not be opened, so it starts open.
    tv1->expand(folders_->index(QDir::rootPath()));

    btn3 = new QToolButton(this);
    btn3->setObjectName(QStringLiteral("btn3"));
    btn3->setGeometry(8, 432, 385, 22);
    btn3->setAutoRaise(true);
    btn3->setFocusPolicy(Qt::NoFocus);
    btn3->setIconSize(QSize(123, 18));
    btn3->setIcon(QIcon(QStringLiteral(":/pictures/up_arrows.xpm")));

    lst2 = new QListView(this);
    lst2->setObjectName(QStringLiteral("lst2"));
    lst2->setGeometry(8, 456, 385, 121);
    lst2->setModel(foundFiles_);
    lst2->setUniformItemSizes(true);
    lst2->setSelectionMode(QAbstractItemView::SingleSelection);
    lst2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lst2->setTextElideMode(Qt::ElideMiddle);
    lst2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lst2->setAccessibleName(QStringLiteral("Найденные файлы"));
    MakeFlat(lst2);
    lst2->installEventFilter(this);
    lst2->viewport()->installEventFilter(this);

    pm1 = new QMenu(this);
    pm1->setObjectName(QStringLiteral("pm1"));
    auto* menuStyle = new MenuPictureStyle;
    menuStyle->setParent(pm1);
    pm1->setStyle(menuStyle);
    N1 = pm1->addAction(QIcon(QStringLiteral(":/pictures/save_text.xpm")), QString());
    N1->setObjectName(QStringLiteral("N1"));
    N2 = pm1->addAction(QIcon(QStringLiteral(":/pictures/show_file.xpm")), QString());
    N2->setObjectName(QStringLiteral("N2"));

    const auto makeLabel = [this](const char* name, int left, int top) {
        auto* label = new QLabel(this);
        label->setObjectName(QString::fromLatin1(name));
        label->move(left, top);
        return label;
    };
    const auto makeEdit = [this](const char* name, int left, int top) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setGeometry(left, top, 121, 21);
        edit->setReadOnly(true);
        MakeFlat(edit);
        return edit;
    };
    lbl1 = makeLabel("lbl1", 400, 12);
    edt1 = makeEdit("edt1", 448, 8);
    lbl2 = makeLabel("lbl2", 584, 12);
    edt2 = makeEdit("edt2", 624, 8);
    lbl3 = makeLabel("lbl3", 400, 36);
    edt3 = makeEdit("edt3", 448, 32);
    lbl4 = makeLabel("lbl4", 584, 36);
    edt4 = makeEdit("edt4", 624, 32);
    lbl6 = makeLabel("lbl6", 397, 60);
    edt5 = makeEdit("edt5", 480, 56);
    lbl5 = makeLabel("lbl5", 400, 84);
    // Screen readers announce each edit by its label.
    lbl1->setBuddy(edt1);
    lbl2->setBuddy(edt2);
    lbl3->setBuddy(edt3);
    lbl4->setBuddy(edt4);
    lbl6->setBuddy(edt5);

    mmo1 = new QPlainTextEdit(this);
    mmo1->setObjectName(QStringLiteral("mmo1"));
    mmo1->setGeometry(408, 112, 337, 465);
    mmo1->setReadOnly(true);
    mmo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmo1->setFont(FormFont(16));
    MakeFlat(mmo1);

    setTabOrder(tv1, edt1);
    setTabOrder(edt1, edt2);
    setTabOrder(edt2, edt3);
    setTabOrder(edt3, edt4);
    setTabOrder(edt4, mmo1);
    setTabOrder(mmo1, edt5);
    setTabOrder(edt5, lst2);

    connect(tv1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            Handler(&TForm1::tv1Change));
    refreshTimer_->setSingleShot(true);
    refreshTimer_->setInterval(kRefreshDelayMs);
    connect(folderWatcher_, &QFileSystemWatcher::directoryChanged, refreshTimer_,
            qOverload<>(&QTimer::start));
    connect(refreshTimer_, &QTimer::timeout, this, &TForm1::RefreshChosenFolder);
    // A mouse click sets the current item before it selects it, so the selection is what
    // tells that the user picked another file.
    connect(lst2->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            Handler(&TForm1::lst2Click));
    connect(btn3, &QToolButton::clicked, this, Handler(&TForm1::btn3Click));
    connect(N1, &QAction::triggered, this, Handler(&TForm1::N1Click));
    connect(N2, &QAction::triggered, this, Handler(&TForm1::N2Click));
    // The tree fills in the folders around an opened folder one listing at a time, each of which
    // may push it out of view, until the user turns to the tree.
    const auto keepOpenedFolderInView = [this] {
        if (openedFolder_.isValid() && openedFolder_ == tv1->currentIndex()) {
            tv1->scrollTo(openedFolder_);
        } else {
            openedFolder_ = QPersistentModelIndex();
        }
    };
    connect(folders_, &QAbstractItemModel::rowsInserted, tv1, keepOpenedFolderInView);
    connect(folders_, &QAbstractItemModel::layoutChanged, tv1, keepOpenedFolderInView);
    tv1->viewport()->installEventFilter(this);
    tv1->verticalScrollBar()->installEventFilter(this);
    connect(search_, &varnok::FolderSearch::Found, this, &TForm1::ListFound);
    connect(search_, &varnok::FolderSearch::Finished, this, &TForm1::SearchFinished);

    FormCreate();
    if (!remembered_.tallTreeLayout)
        btn3Click();
}

TForm1::~TForm1() {
    placeToRestore_.reset();
    SearchFinished();
}

void TForm1::FormCreate() {
    setWindowTitle(QStringLiteral("Varnok...     by Tolm & Orvo"));
    lbl1->setText(QStringLiteral("Папка:"));
    lbl2->setText(QStringLiteral("Тип:"));
    lbl3->setText(QStringLiteral("От:"));
    lbl4->setText(QStringLiteral("Кому:"));
    lbl5->setText(QStringLiteral("Прочитано, не заблокировано"));
    lbl6->setText(QStringLiteral("Дата и время:"));
    for (QLabel* label : {lbl1, lbl2, lbl3, lbl4, lbl5, lbl6})
        label->adjustSize();
    N1->setText(QStringLiteral("Сохранить как текст..."));
    N2->setText(QStringLiteral("Открыть папку с файлом..."));
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    const auto popupAt = [this](QPoint globalPosition, bool fromKeyboard) {
        Handler (&TForm1::lst2ContextPopup)(globalPosition, fromKeyboard);
        return true;
    };
    const bool inTree = watched == tv1->viewport() || watched == tv1->verticalScrollBar();
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick: {
            if (inTree)
                openedFolder_ = QPersistentModelIndex();
            if (watched != lst2->viewport())
                break;
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // The menu acts on the selected file, so a right click must leave the selection;
            // so must a click below the last item, which would otherwise clear it.
            return mouse->button() == Qt::RightButton ||
                   (event->type() != QEvent::MouseButtonRelease &&
                    !lst2->indexAt(mouse->position().toPoint()).isValid());
        }
        case QEvent::ContextMenu: {
            const auto* request = static_cast<QContextMenuEvent*>(event);
            return popupAt(request->globalPos(), request->reason() != QContextMenuEvent::Mouse);
        }
        case QEvent::KeyPress: {
            // Not every platform turns these keys into a menu request of its own.
            const auto* key = static_cast<QKeyEvent*>(event);
            const bool menuKey = key->key() == Qt::Key_Menu && key->modifiers() == Qt::NoModifier;
            const bool shiftF10 =
                key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier;
            if (watched == lst2 && (menuKey || shiftF10))
                return popupAt({}, true);
            break;
        }
        case QEvent::Wheel:
            if (inTree)
                openedFolder_ = QPersistentModelIndex();
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::tv1Change() {
    // The watch follows the selection, also when the new folder cannot be entered.
    if (const QStringList watched = folderWatcher_->directories(); !watched.isEmpty()) {
        folderWatcher_->removePaths(watched);
    }
    refreshTimer_->stop();
    placeToRestore_.reset();
    const std::optional<std::string> folder = SelectedFolder();
    if (!folder)
        return;
    EnterFolder(*folder);
    folderWatcher_->addPath(varnok::PathToQt(*folder));
    Search(*folder, ListingOf(*folder));
}

void TForm1::Search(const std::string& folder, Listing names) {
    listedFolder_ = folder;
    listedFolderNames_ = std::move(names);
    foundFiles_->Clear();
    search_->Start(folder);
    SearchStarted();
}

void TForm1::RefreshChosenFolder() {
    if (!listedFolder_)
        return;
    // The system reports changes of a file's attributes too, and a folder that can no longer
    // be read says nothing of its entries: only a change of names searches again.
    Listing names = ListingOf(*listedFolder_);
    const bool refill = names && names != listedFolderNames_;
    if (refill) {
        const QModelIndex top = lst2->indexAt(QPoint(0, 0));
        placeToRestore_ =
            ListPlace{SelectedPath(),
                      top.isValid() ? std::optional(foundFiles_->Path(top.row())) : std::nullopt,
                      std::nullopt};
        Search(*listedFolder_, std::move(names));
    }
    emit ChosenFolderChecked(refill);
}

void TForm1::ListFound(std::vector<std::string>& paths) {
    const int first = foundFiles_->rowCount();
    foundFiles_->Append(std::move(paths));
    RestorePlace(first);
}

void TForm1::RestorePlace(int first) {
    if (!placeToRestore_)
        return;
    ListPlace& place = *placeToRestore_;
    for (int row = first; row < foundFiles_->rowCount(); ++row) {
        const std::string& path = foundFiles_->Path(row);
        if (place.top && path == *place.top) {
            place.topRow = row;
            place.top.reset();
        }
        // A file the user picked meanwhile stays picked.
        if (place.selected && path == *place.selected && !lst2->selectionModel()->hasSelection()) {
            place.selected.reset();
            const QModelIndex index = foundFiles_->index(row);
            lst2->setCurrentIndex(index);
            if (!place.topRow)
                lst2->scrollTo(index);
        }
    }
    // The list may not reach far enough yet for the first row to be at the top.
    if (place.topRow)
        lst2->scrollTo(foundFiles_->index(*place.topRow), QAbstractItemView::PositionAtTop);
}

void TForm1::lst2Click() {
    const std::optional<std::string> path = SelectedPath();
    if (!path)
        return;
    // Selected again after a refill: the message shown is this file's, unless it changed. Taken
    // before the read, so that a change during the read shows at the next click.
    const FileStamp stamp = StampOf(*path);
    if (path == shownPath_ && shownStamp_ && shownStamp_ == stamp)
        return;
    // Fields left from another file would be taken for this file's message, also by an export.
    bool decoded = false;
    try {
        decoded = static_cast<bool>(reader_.ShowBackupRecord(*path, view_));
    } catch (...) {
        EmptyMessageView();
        throw;
    }
    if (!decoded) {
        EmptyMessageView();
        return;
    }
    shownPath_ = path;
    shownStamp_ = stamp;
    ShowMessageView();
}

void TForm1::btn3Click() {
    tv1->resize(tv1->width(), TallTreeLayout ? 150 : 420);
    btn3->move(btn3->x(), TallTreeLayout ? 160 : 424);
    lst2->setGeometry(lst2->x(), TallTreeLayout ? 184 : 456, lst2->width(),
                      TallTreeLayout ? 393 : 121);
    btn3->setIcon(QIcon(TallTreeLayout ? QStringLiteral(":/pictures/down_arrows.xpm")
                                       : QStringLiteral(":/pictures/up_arrows.xpm")));
    TallTreeLayout = !TallTreeLayout;
}

void TForm1::lst2ContextPopup(QPoint globalPosition, bool fromKeyboard) {
    if (foundFiles_->rowCount() == 0)
        return;
    const std::optional<std::string> path = SelectedPath();
    if (!path)
        return;
    N1->setEnabled(path == shownPath_);
    pm1->popup(fromKeyboard ? lst2->mapToGlobal(QPoint(0, 0)) : globalPosition);
}

void TForm1::N1Click() {
    // The list may have been refilled while the menu was open.
    const std::optional<std::string> path = SelectedPath();
    if (!path || path != shownPath_)
        return;
    varnok::WriteFileReplacing(varnok::TextExportPath(*path), varnok::ComposeTextExport(view_));
}

void TForm1::N2Click() {
    const std::optional<std::string> path = SelectedPath();
    if (!path)
        return;
    std::error_code error;
    if (std::filesystem::is_regular_file(varnok::PathFromUtf8(*path), error))
        varnok::RevealInFileManager(this, *path);
}

bool TForm1::Open(const std::string& path) {
    bool opened = false;
    varnok::RunHandler(this, [&] {
        OpenPath(path);
        opened = true;
    });
    return opened;
}

void TForm1::OpenAtStart(const std::optional<std::string>& path) {
    if (path && Open(*path))
        return;
    if (!remembered_.folder)
        return;
    // A folder gone or closed since the last run is passed over without a word.
    try {
        OpenPath(*remembered_.folder);
    } catch (const varnok::Error&) {
    }
}

void TForm1::OpenPath(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path full = fs::absolute(varnok::PathFromUtf8(path), error).lexically_normal();
    if (error)
        throw varnok::FileError("cannot open", path, error.message());
    if (!full.has_filename() && full.has_relative_path())
        full = full.parent_path();  // "a/b/" names the folder "a/b"
    std::string reason;
    const varnok::PathKind kind = varnok::KindOfPath(varnok::Utf8FromPath(full), reason);
    if (kind == varnok::PathKind::Unreachable)
        throw varnok::FileError("cannot open", varnok::Utf8FromPath(full), reason);
    const bool isFolder = kind == varnok::PathKind::Folder;
    const std::string folder = varnok::Utf8FromPath(isFolder ? full : full.parent_path());
    EnterFolder(folder);

    const QModelIndex index = folders_->index(QDir::fromNativeSeparators(varnok::PathToQt(folder)));
    tv1->setCurrentIndex(index);
    tv1->scrollTo(index);
    openedFolder_ = index;
    if (!isFolder) {
        placeToRestore_ = ListPlace{varnok::Utf8FromPath(full), std::nullopt, std::nullopt};
        // The folder may have been chosen and searched already.
        RestorePlace(0);
        if (!search_->Running())
            placeToRestore_.reset();
    }
}

void TForm1::closeEvent(QCloseEvent* event) {
    KeepState();
    QWidget::closeEvent(event);
}

void TForm1::KeepState() const {
    try {
        varnok::WriteRememberedState(stateFile_, {SelectedFolder(), TallTreeLayout});
    } catch (const std::exception& error) {
        // Closing goes on: losing the remembered folder must not keep the window open.
        std::cerr << "varnok: the chosen folder and layout were not kept: " << error.what() << '\n';
    }
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (!urls.isEmpty() && urls.first().isLocalFile())
        event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty() || !urls.first().isLocalFile())
        return;
    event->acceptProposedAction();
    Open(LocalPathOf(urls.first()));
}

TForm1::Listing TForm1::ListingOf(const std::string& folder) {
    std::error_code error;
    std::filesystem::directory_iterator entries(varnok::PathFromUtf8(folder), error);
    std::vector<std::filesystem::path::string_type> names;
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error))
        names.push_back(entries->path().filename().native());
    if (error)
        return std::nullopt;
    std::sort(names.begin(), names.end());
    return names;
}

TForm1::FileStamp TForm1::StampOf(const std::string& path) {
    std::error_code error;
    const std::filesystem::path file = varnok::PathFromUtf8(path);
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error)
        return std::nullopt;
    const auto changed = std::filesystem::last_write_time(file, error);
    if (error)
        return std::nullopt;
    return std::pair(size, changed);
}

std::optional<std::string> TForm1::SelectedFolder() const {
    const QModelIndex current = tv1->currentIndex();
    if (!current.isValid())
        return std::nullopt;
    const QString path = QDir::toNativeSeparators(folders_->filePath(current));
#ifdef Q_OS_WIN
    // Only folders below a drive root, named by drive letter, are searched.
    if (path.size() <= 3 || path[2] != u'\\')
        return std::nullopt;
#else
    // The root folder stands in for a drive root, which is not searched either.
    if (path.isEmpty() || path == QDir::rootPath())
        return std::nullopt;
#endif
    return varnok::PathFromQt(path);
}

std::optional<std::string> TForm1::SelectedPath() const {
    const QModelIndexList selected = lst2->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return std::nullopt;
    return foundFiles_->Path(selected.first().row());
}

void TForm1::SearchStarted() {
    if (busyCursor_)
        return;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    busyCursor_ = true;
}

void TForm1::SearchFinished() {
    if (placeToRestore_) {
        RestorePlace(foundFiles_->rowCount());
        placeToRestore_.reset();
    }
    if (!busyCursor_)
        return;
    QApplication::restoreOverrideCursor();
    busyCursor_ = false;
}

void TForm1::ShowMessageView() {
    edt1->setText(Shown(view_.Folder));
    edt2->setText(Shown(view_.Kind));
    edt3->setText(Shown(view_.Sender));
    edt4->setText(Shown(view_.Recipient));
    edt5->setText(Shown(view_.DateTime));
    lbl5->setText(Shown(view_.Status));
    lbl5->adjustSize();
    // Phones store line breaks as CR LF, LF or CR; each is one break on the screen.
    QString text = Shown(view_.Text);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    mmo1->setPlainText(text);
}

void TForm1::EmptyMessageView() {
    view_ = {};
    shownPath_.reset();
    ShowMessageView();
}
