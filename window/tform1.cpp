#include "window/tform1.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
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
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QTreeView>
#include <filesystem>
#include <system_error>

#include "reader/ansi_text.h"
#include "reader/errors.h"
#include "reader/text_export.h"
#include "window/file_reveal.h"
#include "window/folder_search.h"
#include "window/found_files_model.h"
#include "window/handler_errors.h"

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

QString Shown(const varnok::AnsiText& text) {
    return QString::fromUtf8(varnok::ShownAsUtf8(text));
}

/// Makes `folder` the process's current folder, as choosing it in the tree does.
void EnterFolder(const std::string& folder) {
    std::error_code error;
    std::filesystem::current_path(std::filesystem::path(folder), error);
    if (error)
        throw varnok::FileError("cannot enter", folder, error.message());
}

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
      foundFiles_(new varnok::FoundFilesModel(this)),
      search_(new varnok::FolderSearch(this)) {
    setObjectName(QStringLiteral("Form1"));
    setGeometry(238, 220, 754, 584);
    setFixedSize(754, 584);
    setFont(FormFont(13));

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
    MakeFlat(tv1);
    // Without lines at the root the root folder could not be opened, so it starts open.
    tv1->expand(folders_->index(QDir::rootPath()));

    btn3 = new QToolButton(this);
    btn3->setObjectName(QStringLiteral("btn3"));
    btn3->setGeometry(8, 432, 385, 22);
    btn3->setAutoRaise(true);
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
    MakeFlat(lst2);
    lst2->installEventFilter(this);
    lst2->viewport()->installEventFilter(this);

    pm1 = new QMenu(this);
    pm1->setObjectName(QStringLiteral("pm1"));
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
    connect(folderWatcher_, &QFileSystemWatcher::directoryChanged, this,
            Handler(&TForm1::tv1Change));
    // A mouse click sets the current item before it selects it, so the selection is what
    // tells that the user picked another file.
    connect(lst2->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            Handler(&TForm1::lst2Click));
    connect(btn3, &QToolButton::clicked, this, Handler(&TForm1::btn3Click));
    connect(N1, &QAction::triggered, this, Handler(&TForm1::N1Click));
    connect(N2, &QAction::triggered, this, Handler(&TForm1::N2Click));
    connect(search_, &varnok::FolderSearch::Found, foundFiles_,
            [this](std::vector<std::string>& paths) { foundFiles_->Append(std::move(paths)); });
    connect(search_, &varnok::FolderSearch::Finished, this, &TForm1::SearchFinished);

    FormCreate();
}

TForm1::~TForm1() {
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
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            // The menu acts on the selected file, so a right click must leave the selection.
            return watched == lst2->viewport() &&
                   static_cast<QMouseEvent*>(event)->button() == Qt::RightButton;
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
    const std::optional<std::string> folder = SelectedFolder();
    if (!folder)
        return;
    EnterFolder(*folder);
    folderWatcher_->addPath(QFile::decodeName(QByteArray::fromStdString(*folder)));
    foundFiles_->Clear();
    search_->Start(*folder);
    SearchStarted();
}

void TForm1::lst2Click() {
    const std::optional<std::string> path = SelectedPath();
    if (!path)
        return;
    // Fields left from another file would be taken for this file's message, also by an export.
    std::optional<varnok::RecordFacts> facts;
    try {
        facts = reader_.ShowBackupRecord(*path, view_);
    } catch (...) {
        EmptyMessageView();
        throw;
    }
    if (!facts) {
        EmptyMessageView();
        return;
    }
    shownPath_ = path;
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
    const QString file = QFile::decodeName(QByteArray::fromStdString(*path));
    if (QFileInfo(file).isFile())
        varnok::RevealInFileManager(this, file);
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
    return QFile::encodeName(path).toStdString();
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
