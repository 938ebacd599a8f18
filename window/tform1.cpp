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

#include "platform/config_folder.h"
#include "window/file_reveal.h"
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
      session_(*this, varnok::RememberedStateFile()) {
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
    lst2->setModel(&foundFiles_);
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
    connect(folderWatcher_, &QFileSystemWatcher::directoryChanged, this,
            [this] { session_.ChosenFolderChanged(); });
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

    FormCreate();
    if (!session_.Remembered().tallTreeLayout)
        btn3Click();
}

// The session, which goes with the window's members, stops its search and clears the busy cursor.
TForm1::~TForm1() = default;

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
    session_.ChooseFolder(TreeFolder());
}

void TForm1::lst2Click() {
    session_.ShowSelected();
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
    if (!session_.SelectedPath())
        return;
    N1->setEnabled(session_.SaveAsTextOffered());
    pm1->popup(fromKeyboard ? lst2->mapToGlobal(QPoint(0, 0)) : globalPosition);
}

void TForm1::N1Click() {
    session_.SaveAsText();
}

void TForm1::N2Click() {
    if (const std::optional<std::string> file = session_.FileToReveal())
        varnok::RevealInFileManager(this, *file);
}

bool TForm1::Open(const std::string& path) {
    return session_.Open(path);
}

void TForm1::OpenAtStart(const std::optional<std::string>& path) {
    session_.OpenAtStart(path, varnok::UserHomeFolder());
}

void TForm1::closeEvent(QCloseEvent* event) {
    session_.KeepState(TallTreeLayout, std::nullopt);
    QWidget::closeEvent(event);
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
    Open(varnok::PathOfLocalFileUrl(urls.first()));
}

std::optional<std::string> TForm1::TreeFolder() const {
    const QModelIndex current = tv1->currentIndex();
    if (!current.isValid())
        return std::nullopt;
    return varnok::PathFromQt(QDir::toNativeSeparators(folders_->filePath(current)));
}

void TForm1::RunOnWindowThread(std::function<void()> task, std::chrono::milliseconds delay) {
    // Either way dropped with the window.
    if (delay.count() == 0) {
        QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
    } else {
        QTimer::singleShot(delay, this, std::move(task));
    }
}

void TForm1::ListReset() {
    foundFiles_.Reset();
}

void TForm1::RowsAppended(std::size_t count) {
    foundFiles_.Appended(count);
}

void TForm1::SelectListRow(int row) {
    const QModelIndex index = foundFiles_.index(row);
    lst2->setCurrentIndex(index);
    lst2->scrollTo(index);
}

void TForm1::ScrollListRowToTop(int row) {
    lst2->scrollTo(foundFiles_.index(row), QAbstractItemView::PositionAtTop);
}

std::optional<int> TForm1::ListTopRow() const {
    const QModelIndex top = lst2->indexAt(QPoint(0, 0));
    return top.isValid() ? std::optional(top.row()) : std::nullopt;
}

std::optional<int> TForm1::SelectedListRow() const {
    const QModelIndexList selected = lst2->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? std::nullopt : std::optional(selected.first().row());
}

void TForm1::ChooseFolderInView(const std::string& folder) {
    const QModelIndex index = folders_->index(QDir::fromNativeSeparators(varnok::PathToQt(folder)));
    tv1->setCurrentIndex(index);
    tv1->scrollTo(index);
    openedFolder_ = index;
}

void TForm1::WatchFolder(const std::optional<std::string>& folder) {
    if (const QStringList watched = folderWatcher_->directories(); !watched.isEmpty())
        folderWatcher_->removePaths(watched);
    if (folder)
        folderWatcher_->addPath(varnok::PathToQt(*folder));
}

void TForm1::ChosenFolderLookedAt(bool refilled) {
    emit ChosenFolderChecked(refilled);
}

void TForm1::ShowMessageFields(const varnok::MessageFields& fields) {
    edt1->setText(QString::fromStdString(fields.folder));
    edt2->setText(QString::fromStdString(fields.kind));
    edt3->setText(QString::fromStdString(fields.sender));
    edt4->setText(QString::fromStdString(fields.recipient));
    edt5->setText(QString::fromStdString(fields.dateTime));
    lbl5->setText(QString::fromStdString(fields.status));
    lbl5->adjustSize();
    mmo1->setPlainText(QString::fromStdString(fields.text));
}

void TForm1::SetBusy(bool busy) {
    if (busy) {
        QApplication::setOverrideCursor(Qt::BusyCursor);
    } else {
        QApplication::restoreOverrideCursor();
    }
}

void TForm1::ShowMatchCount(const std::optional<varnok::MatchCount>& count) {
    (void)count;
}

void TForm1::ReportError(const varnok::Failure& failure) {
    varnok::ReportError(this, failure.Text());
}
