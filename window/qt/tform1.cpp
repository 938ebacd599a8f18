/*
 * Builds the main window's widgets by hand and joins them to a session that holds the data and
 * makes the decisions. Signals, mostly wrapped by Handler, go to short methods that call the
 * session; the session is given the window itself, and ListReset, ShowMessageFields, ShowView and
 * their like put its results on the screen. Keys take one path: eventFilter or keyPressEvent,
 * KeyPressed, then DoKeyAction. LayOut places the controls from sizes and flags, so these must be
 * up to date before it runs. While syncingViews_ is set, selections made by the code are not
 * reported back as the user's.
 */
#include "window/qt/tform1.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFileSystemWatcher>
#include <QFont>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIcon>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>

#include "platform/config_folder.h"
#include "viewer/interface_texts.h"
#include "viewer/screen_fit.h"
#include "viewer/window_layout.h"
#include "window/qt/elided_path_delegate.h"
#include "window/qt/file_reveal.h"
#include "window/qt/found_files_model.h"
#include "window/qt/handler_errors.h"
#include "window/qt/interface_language.h"
#include "window/qt/path_text.h"

namespace {

// The size is in pixels rather than points, to stay in proportion to a layout that LayOut also
// sets in pixels.
QFont FormFont(int pixelSize) {
    // Debian's fonts-liberation maps this name to Liberation Serif, which has the same metrics.
    QFont font(QStringLiteral("Times New Roman"));
    font.setPixelSize(pixelSize);
    return font;
}

// Takes the tree, the lists, the table and the text box alike, since each of them is a QFrame. A
// QLineEdit is not, hence the overload below.
void MakeFlat(QFrame* frame) {
    frame->setFrameStyle(QFrame::Box | QFrame::Plain);
}

/// The same one-pixel line in the text colour as MakeFlat, where the style would draw a frame
/// of its own.
void MakeFlat(QLineEdit* edit) {
    // The QLineEdit selector keeps the border off the field's children: a style sheet passes down
    // to them, and lblMatches lies inside edtSearch. The colour comes from the palette, so the
    // line follows the desktop's theme.
    edit->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid palette(window-text); }"));
}

/// Shows the menu's pictures at their own sizes (18 x 21 and 18 x 17) rather than squeezed into
/// the style's small icon size.
class MenuPictureStyle : public QProxyStyle {
  public:
    // The longest side of the two pictures (18, 21 and 17 pixels). A 21 x 21 box holds both, and
    // QIcon scales a pixmap down but not up, so the 18 x 17 picture keeps its size.
    static constexpr int kLargestPicture = 21;

    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        // Just this metric is replaced; the others come from the style underneath, so the menu
        // otherwise looks like the rest.
        if (metric == PM_SmallIconSize)
            return kLargestPicture;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

/// The key of the window's table of keys (viewer/interaction.h) that `key` is, if any.
std::optional<varnok::Key> TableKey(int key) {
    // Qt reports Shift+Tab as Key_Backtab and the keypad's Enter as Key_Enter, so each shares a
    // case with its twin; KeyPressed puts the shift of Backtab back. A key outside the table gives
    // nullopt, which leaves it to the focused control.
    switch (key) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return varnok::Key::Tab;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return varnok::Key::Enter;
        case Qt::Key_Down:
            return varnok::Key::Down;
        case Qt::Key_Escape:
            return varnok::Key::Escape;
        case Qt::Key_A:
            return varnok::Key::A;
        case Qt::Key_E:
            return varnok::Key::E;
        case Qt::Key_F:
            return varnok::Key::F;
        case Qt::Key_F10:
            return varnok::Key::F10;
        case Qt::Key_Menu:
            return varnok::Key::Menu;
        case Qt::Key_1:
            return varnok::Key::Digit1;
        case Qt::Key_2:
            return varnok::Key::Digit2;
        case Qt::Key_3:
            return varnok::Key::Digit3;
        default:
            return std::nullopt;
    }
}

/// The zones offered for the Android restore file after the system's: UTC and the zones of the
/// countries whose phones wrote these backups, as varnok-cli's --timezone takes them.
constexpr const char* kOfferedZones[] = {
    "UTC",
    "Europe/Kaliningrad",
    "Europe/Moscow",
    "Europe/Samara",
    "Asia/Yekaterinburg",
    "Asia/Omsk",
    "Asia/Novosibirsk",
    "Asia/Krasnoyarsk",
    "Asia/Irkutsk",
    "Asia/Yakutsk",
    "Asia/Vladivostok",
    "Asia/Magadan",
    "Asia/Kamchatka",
    "Europe/Kyiv",
    "Europe/Minsk",
    "Asia/Almaty",
};

/// The save dialog's filters, one for each format, in the order of varnok::ExportFormat.
QStringList ExportFilters() {
    namespace texts = varnok::texts;
    // The order is a contract: AskForExport casts a filter's index straight to ExportFormat. A new
    // format needs its filter at the position equal to its value.
    return {varnok::Translated(texts::kAndroidRestoreFilter),
            varnok::Translated(texts::kConversationPageFilter),
            varnok::Translated(texts::kCsvFilter), varnok::Translated(texts::kJsonFilter),
            varnok::Translated(texts::kTextFilesFilter)};
}

/// The system's save dialog, with the format chosen by its file type; a folder dialog for the
/// text files; the zone for the Android restore file.
std::optional<varnok::ExportRequest> AskForExport(QWidget* parent) {
    namespace texts = varnok::texts;
    const QStringList filters = ExportFilters();
    // Goes in as the preselected filter and comes back as the one the user chose.
    QString filter = filters.front();
    // The title reuses the menu's text without its ellipsis character (U+2026).
    const QString file = QFileDialog::getSaveFileName(
        parent, varnok::Translated(texts::kExport).remove(QChar(0x2026)), QString(),
        filters.join(QStringLiteral(";;")), &filter);
    // An empty name is a cancelled dialog. The caller gets nullopt and starts no export.
    if (file.isEmpty())
        return std::nullopt;
    varnok::ExportRequest request;
    // The dialog returns the text of the chosen filter, and its place in the list is the format's
    // value: the CSV filter stands at index 2 and gives the format numbered 2.
    request.format = static_cast<varnok::ExportFormat>(filters.indexOf(filter));
    // Text files need a folder, which the save dialog cannot choose, so a second dialog asks for
    // it. The name given in the first serves just as the starting point: /home/u/out.txt opens the
    // second in /home/u. Cancelling the second cancels the whole request.
    if (request.format == varnok::ExportFormat::TextFiles) {
        const QString folder = QFileDialog::getExistingDirectory(
            parent, varnok::Translated(texts::kTextFilesFolder), QFileInfo(file).absolutePath());
        if (folder.isEmpty())
            return std::nullopt;
        request.target = varnok::PathFromQt(QDir::toNativeSeparators(folder));
        return request;
    }
    request.target = varnok::PathFromQt(QDir::toNativeSeparators(file));
    // The dialog asked before it let an existing file be chosen.
    request.replaceExisting = QFileInfo::exists(file);
    if (request.format == varnok::ExportFormat::AndroidRestore) {
        // The system's zone stands first because index 0 is preselected below and because the
        // comparison after the dialog recognises it by that place.
        QStringList zones = {varnok::Translated(texts::kSystemZone)};
        for (const char* zone : kOfferedZones)
            zones.push_back(QString::fromLatin1(zone));
        bool chosen = false;
        // The 0 preselects the first entry, and the true makes the box editable, so a zone that is
        // not in the list can be typed. The text goes into the request as entered.
        const QString zone = QInputDialog::getItem(
            parent, varnok::Translated(texts::kExport).remove(QChar(0x2026)),
            varnok::Translated(texts::kZoneQuestion), zones, 0, true, &chosen);
        if (!chosen)
            return std::nullopt;
        // Choosing the first entry leaves request.zone untouched. Its text is a translated label,
        // not a zone name, and must not reach the core as one.
        if (zone != zones.front())
            request.zone = zone.toStdString();
    }
    return request;
}

/// The open dialog for an address book: vCard files and Google's contacts CSV.
std::optional<std::string> AskForAddressBook(QWidget* parent) {
    namespace texts = varnok::texts;
    // A cancelled dialog gives nullopt, on which mnuAddressBookClick leaves the present address
    // book alone. That differs from giving the session nullopt, which is what actNoAddressBook
    // does.
    const QString path = QFileDialog::getOpenFileName(
        parent, varnok::Translated(texts::kAddressBook).remove(QChar(0x2026)), QString(),
        varnok::Translated(texts::kAddressBookFilter));
    if (path.isEmpty())
        return std::nullopt;
    return varnok::PathFromQt(QDir::toNativeSeparators(path));
}

}  // namespace

// Turns a member function into a callable that runs it through RunHandler. It serves connect,
// where Qt drops signal arguments the handler does not take (tv1Change takes none of
// currentChanged's two), and direct calls from DoKeyAction and eventFilter. The inner lambda holds
// the arguments by reference, so it is valid just for the length of the call. The return type is
// deduced, so this definition must stand above its first use.
template <typename... Args>
auto TForm1::Handler(void (TForm1::*handler)(Args...)) {
    return [this, handler](Args... args) {
        varnok::RunHandler(this, [&] { (this->*handler)(args...); });
    };
}

// The order of the body matters: widgets and their models first, then tabStops_, which points at
// them, then the connections, then texts, size, view and layout. The session gets the window in
// the initialiser list, before the body has made a widget, so its constructor must not make the
// window show anything.
TForm1::TForm1(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      folders_(new QFileSystemModel(this)),
      folderWatcher_(new QFileSystemWatcher(this)),
      session_(*this, varnok::RememberedStateFile(), varnok::SpokenLanguage()) {
    setObjectName(QStringLiteral("Form1"));
    // Child widgets inherit this font. The message text and the thread set a larger one of their
    // own, 16 pixels against 13.
    setFont(FormFont(13));
    setAcceptDrops(true);
    mnuMain = new QMenuBar(this);
    mnuMain->setObjectName(QStringLiteral("mnuMain"));
    // Holds the controls below the menu bar. Their coordinates are relative to it, so the layout
    // need not know the bar's height.
    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("client"));

    // The tree offers folders alone, hidden ones included; files are left to the list.
    folders_->setFilter(QDir::AllDirs | QDir::Drives | QDir::NoDotAndDotDot | QDir::Hidden);
    // A writable model would let the tree change folders on the disk.
    folders_->setReadOnly(true);
    // The model alone asks only the icon theme, which a bare desktop may lack; this provider
    // falls back to the style's folder icons. It must outlive every window's model.
    static QFileIconProvider folderIcons;
    folders_->setIconProvider(&folderIcons);
    folders_->setRootPath(QDir::rootPath());

    tv1 = new QTreeView(client_);
    tv1->setObjectName(QStringLiteral("tv1"));
    tv1->setModel(folders_);
    // Column 0 is the name. The model's other three, 1 to 3, are hidden, and the header with them,
    // which leaves a plain tree.
    for (int column = 1; column < folders_->columnCount(); ++column)
        tv1->hideColumn(column);
    tv1->header()->hide();
    tv1->setRootIsDecorated(false);
    tv1->setIndentation(19);
    tv1->setUniformRowHeights(true);
    MakeFlat(tv1);
    // Without lines at the root the root folder could not be opened, so it starts open.
    tv1->expand(folders_->index(QDir::rootPath()));

    btn3 = new QToolButton(client_);
    btn3->setObjectName(QStringLiteral("btn3"));
    btn3->setAutoRaise(true);
    // Without focus of its own, a click on the button leaves the keyboard where it was.
    btn3->setFocusPolicy(Qt::NoFocus);
    btn3->setIconSize(QSize(123, 18));
    btn3->setIcon(QIcon(QStringLiteral(":/pictures/up_arrows.xpm")));

    lst2 = new QListView(client_);
    lst2->setObjectName(QStringLiteral("lst2"));
    lst2->setModel(&foundFiles_);
    // The view measures one item and takes the rest to be as high, which keeps a long list quick.
    // A delegate with rows of differing heights would be drawn wrongly.
    lst2->setUniformItemSizes(true);
    lst2->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lst2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A view does not own its delegate; lst2 as its parent is what deletes it.
    lst2->setItemDelegate(new varnok::ElidedPathDelegate(lst2));
    lst2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MakeFlat(lst2);
    // Mouse events of a scrolling view arrive at its viewport, so the filter on lst2 itself,
    // installed with the tab stops, would not see the presses that eventFilter holds back.
    lst2->viewport()->installEventFilter(this);

    // Beside the arrows of btn3, over the parts of it that show nothing.
    edtSearch = new QLineEdit(client_);
    edtSearch->setObjectName(QStringLiteral("edtSearch"));
    MakeFlat(edtSearch);
    // A child of the field, so it lies over the field's right end and moves with it. LayOut gives
    // its position relative to the field and keeps the typed text clear of it by a margin.
    lblMatches = new QLabel(edtSearch);
    lblMatches->setObjectName(QStringLiteral("lblMatches"));
    lblMatches->setForegroundRole(QPalette::PlaceholderText);
    // Clicks on the count pass through to the field beneath.
    lblMatches->setAttribute(Qt::WA_TransparentForMouseEvents);
    lblMatches->hide();
    cboOrder = new QComboBox(client_);
    cboOrder->setObjectName(QStringLiteral("cboOrder"));
    // The order's value is kept as the item's data, which cboOrderChange reads. Retranslate,
    // however, sets the texts by position 0, 1 and 2, so this sequence and the one there must
    // agree.
    for (const varnok::ListOrder order :
         {varnok::ListOrder::AsFound, varnok::ListOrder::ByName, varnok::ListOrder::ByDate}) {
        cboOrder->addItem(QString(), static_cast<int>(order));
    }
    // Set before the signal is connected, so that showing the remembered order does not count as
    // the user choosing it.
    cboOrder->setCurrentIndex(cboOrder->findData(static_cast<int>(session_.Order())));

    pm1 = new QMenu(this);
    pm1->setObjectName(QStringLiteral("pm1"));
    auto* menuStyle = new MenuPictureStyle;
    // setStyle does not take ownership, so the menu is made the style's parent and deletes it.
    menuStyle->setParent(pm1);
    pm1->setStyle(menuStyle);
    // Actions, tabs and labels are made without text here; Retranslate gives it to them, at the
    // start and at each change of language.
    N1 = pm1->addAction(QIcon(QStringLiteral(":/pictures/save_text.xpm")), QString());
    N1->setObjectName(QStringLiteral("N1"));
    N2 = pm1->addAction(QIcon(QStringLiteral(":/pictures/show_file.xpm")), QString());
    N2->setObjectName(QStringLiteral("N2"));
    N3 = pm1->addAction(QString());
    N3->setObjectName(QStringLiteral("N3"));
    // Shown in the menu; the key itself goes by the table of keys.
    N3->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    // A widget shortcut acts just while its own widget has the focus. A wider context would let
    // the action take Ctrl+E as well as DoKeyAction.
    N3->setShortcutContext(Qt::WidgetShortcut);

    // The list's views: the keys of the table choose them too, so the switch takes no focus.
    tabView = new QTabBar(client_);
    tabView->setObjectName(QStringLiteral("tabView"));
    tabView->setFocusPolicy(Qt::NoFocus);
    tabView->setDrawBase(false);
    tabView->setExpanding(false);
    tabView->setContextMenuPolicy(Qt::CustomContextMenu);
    mnuView = new QMenu(this);
    mnuView->setObjectName(QStringLiteral("mnuView"));
    // The group makes the choices exclusive: checking one action unchecks the one before.
    auto* viewChoices = new QActionGroup(mnuView);
    // One number serves as the tab's index, the action's index and the value of varnok::ListView,
    // and the casts here, in tabViewChange and in ShowView rest on that.
    for (std::size_t view = 0; view < viewActions_.size(); ++view) {
        tabView->addTab(QString());
        QAction* action = mnuView->addAction(QString());
        action->setCheckable(true);
        action->setActionGroup(viewChoices);
        // triggered comes from the user's choice and not from setChecked, so ShowView can tick the
        // action without calling SetView again.
        connect(action, &QAction::triggered, this, [this, view] {
            varnok::RunHandler(this,
                               [&] { session_.SetView(static_cast<varnok::ListView>(view)); });
        });
        viewActions_[view] = action;
    }
    // The keys are the table's (varnok::kKeyBindings): the menus only show them.
    mnuFile = new QMenu(this);
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    actExport = mnuFile->addAction(QString());
    actExport->setObjectName(QStringLiteral("actExport"));
    actAddressBook = mnuFile->addAction(QString());
    actAddressBook->setObjectName(QStringLiteral("actAddressBook"));
    actNoAddressBook = mnuFile->addAction(QString());
    actNoAddressBook->setObjectName(QStringLiteral("actNoAddressBook"));
    mnuMain->addMenu(mnuFile);
    mnuMain->addMenu(mnuView);
    tblMessages = new QTableView(client_);
    tblMessages->setObjectName(QStringLiteral("tblMessages"));
    tblMessages->setModel(&messages_);
    tblMessages->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblMessages->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tblMessages->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblMessages->setWordWrap(false);
    tblMessages->verticalHeader()->hide();
    tblMessages->verticalHeader()->setDefaultSectionSize(varnok::FoundFilesModel::RowHeight + 4);
    // The click is reported to tblMessagesHeaderClick, and the session's views do the sorting.
    // Qt's own sorting stays off, and MessageRowsReset sets the indicator.
    tblMessages->horizontalHeader()->setSectionsClickable(true);
    tblMessages->horizontalHeader()->setSortIndicatorShown(false);
    tblMessages->horizontalHeader()->setStretchLastSection(true);
    MakeFlat(tblMessages);
    lstConversations = new QListView(client_);
    lstConversations->setObjectName(QStringLiteral("lstConversations"));
    lstConversations->setModel(&conversations_);
    lstConversations->setSelectionMode(QAbstractItemView::SingleSelection);
    lstConversations->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstConversations->setUniformItemSizes(true);
    MakeFlat(lstConversations);
    lstThread = new QListView(client_);
    lstThread->setObjectName(QStringLiteral("lstThread"));
    lstThread->setModel(&thread_);
    lstThread->setItemDelegate(new varnok::ThreadDelegate(lstThread));
    lstThread->setSelectionMode(QAbstractItemView::SingleSelection);
    lstThread->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstThread->setResizeMode(QListView::Adjust);
    lstThread->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    lstThread->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A long thread is laid out a part at a time, the window answering meanwhile.
    lstThread->setLayoutMode(QListView::Batched);
    lstThread->setBatchSize(100);
    lstThread->setFont(FormFont(16));
    MakeFlat(lstThread);
    // These three are not in tabStops_, so the loop over it further down does not reach them.
    // Their keys are filtered here, and ControlOf knows them by name. They stay hidden until
    // ShowView picks what the view needs.
    for (QWidget* view :
         {static_cast<QWidget*>(tblMessages), static_cast<QWidget*>(lstConversations),
          static_cast<QWidget*>(lstThread)}) {
        view->hide();
        view->installEventFilter(this);
    }
    // The request for a context menu can arrive at the viewport, where eventFilter looks for it
    // too.
    tblMessages->viewport()->installEventFilter(this);
    lstThread->viewport()->installEventFilter(this);

    const auto makeLabel = [this](const char* name) {
        auto* label = new QLabel(client_);
        label->setObjectName(QString::fromLatin1(name));
        return label;
    };
    // The fields show a message and take no typing, but stay in the tab order, and their text can
    // be selected and copied.
    const auto makeEdit = [this](const char* name) {
        auto* edit = new QLineEdit(client_);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setReadOnly(true);
        MakeFlat(edit);
        return edit;
    };
    lbl1 = makeLabel("lbl1");
    edt1 = makeEdit("edt1");
    lbl2 = makeLabel("lbl2");
    edt2 = makeEdit("edt2");
    lbl3 = makeLabel("lbl3");
    edt3 = makeEdit("edt3");
    lbl4 = makeLabel("lbl4");
    edt4 = makeEdit("edt4");
    lbl6 = makeLabel("lbl6");
    edt5 = makeEdit("edt5");
    lbl5 = makeLabel("lbl5");
    // Screen readers announce each edit by its label.
    lbl1->setBuddy(edt1);
    lbl2->setBuddy(edt2);
    lbl3->setBuddy(edt3);
    lbl4->setBuddy(edt4);
    lbl6->setBuddy(edt5);

    mmo1 = new QPlainTextEdit(client_);
    mmo1->setObjectName(QStringLiteral("mmo1"));
    mmo1->setReadOnly(true);
    mmo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmo1->setFont(FormFont(16));
    MakeFlat(mmo1);
    btnMoreText = new QPushButton(client_);
    btnMoreText->setObjectName(QStringLiteral("btnMoreText"));
    btnMoreText->hide();

    // Ties each control of the key table to its widget. For the list and the message text it holds
    // the Files view's widgets, lst2 and mmo1; WidgetOf puts the other views' widgets in their
    // place.
    tabStops_ = {{
        {varnok::Control::FolderTree, tv1},
        {varnok::Control::FolderField, edt1},
        {varnok::Control::KindField, edt2},
        {varnok::Control::SenderField, edt3},
        {varnok::Control::RecipientField, edt4},
        {varnok::Control::MessageText, mmo1},
        {varnok::Control::MoreText, btnMoreText},
        {varnok::Control::DateField, edt5},
        {varnok::Control::SearchField, edtSearch},
        {varnok::Control::OrderBox, cboOrder},
        {varnok::Control::FoundList, lst2},
    }};
    // Qt's own chain in the same order, for what walks it (screen readers); the keys go by the
    // table (eventFilter).
    for (std::size_t stop = 0; stop + 1 < varnok::kTabOrder.size(); ++stop)
        setTabOrder(WidgetOf(varnok::kTabOrder[stop]), WidgetOf(varnok::kTabOrder[stop + 1]));
    // An event filter sees a key before the widget does. Otherwise a text field would take keys
    // such as Ctrl+A or Tab for itself.
    for (const auto& [control, widget] : tabStops_)
        widget->installEventFilter(this);

    // A view gets its selection model from setModel, so connections like this one must come after
    // it. Another setModel later would replace the selection model and lose the connection.
    connect(tv1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            Handler(&TForm1::tv1Change));
    connect(folderWatcher_, &QFileSystemWatcher::directoryChanged, this,
            [this] { session_.ChosenFolderChanged(); });
    // A mouse click sets the current item before it selects it, so the selection is what
    // tells that the user picked another file.
    connect(lst2->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            Handler(&TForm1::lst2Click));
    connect(btn3, &QToolButton::clicked, this, Handler(&TForm1::btn3Click));
    connect(edtSearch, &QLineEdit::textChanged, this, Handler(&TForm1::edtSearchChange));
    connect(cboOrder, &QComboBox::currentIndexChanged, this, Handler(&TForm1::cboOrderChange));
    connect(N1, &QAction::triggered, this, Handler(&TForm1::N1Click));
    connect(N2, &QAction::triggered, this, Handler(&TForm1::N2Click));
    connect(N3, &QAction::triggered, this, Handler(&TForm1::N3Click));
    connect(actExport, &QAction::triggered, this, Handler(&TForm1::N3Click));
    connect(actAddressBook, &QAction::triggered, this, Handler(&TForm1::mnuAddressBookClick));
    connect(actNoAddressBook, &QAction::triggered, this,
            [this] { varnok::RunHandler(this, [&] { session_.SetAddressBook(std::nullopt); }); });
    connect(mnuFile, &QMenu::aboutToShow, this, Handler(&TForm1::mnuFileShow));
    connect(btnMoreText, &QPushButton::clicked, this, Handler(&TForm1::btnMoreTextClick));
    connect(tabView, &QTabBar::currentChanged, this, Handler(&TForm1::tabViewChange));
    connect(tabView, &QTabBar::customContextMenuRequested, this,
            Handler(&TForm1::tabViewContextPopup));
    connect(tblMessages->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            Handler(&TForm1::tblMessagesClick));
    connect(tblMessages->horizontalHeader(), &QHeaderView::sectionClicked, this,
            Handler(&TForm1::tblMessagesHeaderClick));
    connect(lstConversations->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            Handler(&TForm1::lstConversationsClick));
    connect(lstThread->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            Handler(&TForm1::lstThreadClick));
    // The tree fills in the folders around an opened folder one listing at a time, each of which
    // may push it out of view, until the user turns to the tree.
    const auto keepOpenedFolderInView = [this] {
        // The index is persistent, so it follows its folder as rows are inserted above it. It
        // counts just while it is still the tree's current item.
        if (openedFolder_.isValid() && openedFolder_ == tv1->currentIndex()) {
            tv1->scrollTo(openedFolder_);
        } else {
            // Once the user has moved to another folder, the tree is no longer scrolled, until
            // ChooseFolderInView opens a folder again.
            openedFolder_ = QPersistentModelIndex();
        }
    };
    connect(folders_, &QAbstractItemModel::rowsInserted, tv1, keepOpenedFolderInView);
    connect(folders_, &QAbstractItemModel::layoutChanged, tv1, keepOpenedFolderInView);
    // A press or a turn of the wheel over the tree or its scroll bar shows that the user has taken
    // over; eventFilter then drops openedFolder_.
    tv1->viewport()->installEventFilter(this);
    tv1->verticalScrollBar()->installEventFilter(this);

    // Needs the widgets, since Retranslate writes a text into nearly every one.
    FormCreate();
    // The layout's client area below the menu bar, as the native window's frame counts its own.
    setGeometry(varnok::kStartPosition.left, varnok::kStartPosition.top,
                varnok::kStartClientSize.width, varnok::kStartClientSize.height + MenuBarHeight());
    setMinimumSize(varnok::kLeastClientSize.width,
                   varnok::kLeastClientSize.height + MenuBarHeight());
    ShowView(session_.View());
    // btn3Click changes the flag, the arrows and the layout together, so the other layout is
    // reached as if by a click, with LayoutToggled set as well.
    if (!session_.Remembered().tallTreeLayout)
        btn3Click();
    // Comes after setGeometry, because Restore offers the window's present geometry as the
    // starting placement.
    Restore(session_.Remembered().placement);
    // Qt may hold back the resize event of a window not yet shown, so the first layout is made
    // directly.
    LayOut();
}

// The session, which goes with the window's members, stops its search and clears the busy cursor.
TForm1::~TForm1() = default;

void TForm1::FormCreate() {
    ShowTitle(varnok::WindowTitle(std::nullopt));
    Retranslate();
}

QString TForm1::StatusText(varnok::MessageState state) {
    return varnok::Translated(varnok::StatusText(state));
}

// Puts every fixed text in the interface's language, from FormCreate at the start and from
// changeEvent later. Texts that depend on state (the status, the match count, the note on more
// text) are rebuilt from the members that keep that state. ShowMatchCountText ends in LayOut,
// which fits the controls to the new sizes.
void TForm1::Retranslate() {
    using varnok::Translated;
    namespace texts = varnok::texts;
    lbl1->setText(Translated(texts::kFolderLabel));
    lbl2->setText(Translated(texts::kKindLabel));
    lbl3->setText(Translated(texts::kSenderLabel));
    lbl4->setText(Translated(texts::kRecipientLabel));
    // Before any message, the label reads as for a read message that is not locked; emptied
    // fields leave it empty.
    if (!statusShown_)
        lbl5->setText(StatusText(varnok::kStateBeforeAnyMessage));
    else if (shownState_)
        lbl5->setText(StatusText(*shownState_));
    lbl6->setText(Translated(texts::kDateLabel));
    // LayOut moves the labels but does not size them, so each must be fitted to its new text here.
    for (QLabel* label : {lbl1, lbl2, lbl3, lbl4, lbl5, lbl6})
        label->adjustSize();
    N1->setText(Translated(texts::kSaveAsText));
    N2->setText(Translated(texts::kRevealFile));
    N3->setText(Translated(texts::kExport));
    tv1->setAccessibleName(Translated(texts::kFolders));
    btn3->setAccessibleName(Translated(texts::kSwapHeights));
    lst2->setAccessibleName(Translated(texts::kFoundFiles));
    edtSearch->setPlaceholderText(Translated(texts::kSearch));
    edtSearch->setAccessibleName(Translated(texts::kSearch));
    cboOrder->setAccessibleName(Translated(texts::kOrder));
    cboOrder->setItemText(0, Translated(texts::kAsFound));
    cboOrder->setItemText(1, Translated(texts::kByName));
    cboOrder->setItemText(2, Translated(texts::kByDate));
    mmo1->setAccessibleName(Translated(texts::kMessageText));
    tabView->setAccessibleName(Translated(texts::kView));
    mnuView->setTitle(Translated(texts::kView));
    mnuMain->setAccessibleName(Translated(texts::kMenuBar));
    mnuFile->setTitle(Translated(texts::kFileMenu));
    // A menu shows what follows the tab character in its shortcut column. No shortcut is
    // registered by this, so the key still goes through the table.
    actExport->setText(Translated(texts::kExport) + QStringLiteral("\tCtrl+E"));
    actAddressBook->setText(Translated(texts::kAddressBook));
    actNoAddressBook->setText(Translated(texts::kNoAddressBook));
    // The keys are the table's (varnok::kKeyBindings), shown beside the menu's choices.
    const varnok::InterfaceText viewNames[] = {texts::kFilesView, texts::kMessagesView,
                                               texts::kConversationsView};
    for (std::size_t view = 0; view < viewActions_.size(); ++view) {
        tabView->setTabText(static_cast<int>(view), Translated(viewNames[view]));
        // The view's index plus one is the digit: views 0, 1 and 2 show Ctrl+1, Ctrl+2 and Ctrl+3.
        viewActions_[view]->setText(Translated(viewNames[view]) +
                                    QStringLiteral("\tCtrl+%1").arg(view + 1));
    }
    tblMessages->setAccessibleName(Translated(texts::kMessagesView));
    lstConversations->setAccessibleName(Translated(texts::kConversationsView));
    lstThread->setAccessibleName(Translated(texts::kMessageText));
    // The column headings are the model's, so the table has to ask for them again.
    messages_.Reset();
    ShowMatchCountText();
    ShowMoreTextNote();
}

void TForm1::ShowTitle(const std::string& title) {
    // Converted as a path is, so that bytes in the title that are not UTF-8 are carried by Qt's
    // file name encoding.
    setWindowTitle(varnok::PathToQt(title));
}

// The counterpart of ControlOf. The answer depends on the session's present view, so it should be
// asked for anew and not kept. A control missing from tabStops_ gives nullptr, which the tab order
// and DoKeyAction use without a check: each control of kTabOrder needs its row there.
QWidget* TForm1::WidgetOf(varnok::Control control) const {
    // The list and the message text are the view's.
    if (control == varnok::Control::FoundList)
        return ListWidget();
    if (control == varnok::Control::MessageText &&
        session_.View() == varnok::ListView::Conversations) {
        return lstThread;
    }
    for (const auto& [stop, widget] : tabStops_) {
        if (stop == control)
            return widget;
    }
    return nullptr;
}

// Unlike WidgetOf it does not ask for the view: whichever list holds the focus is the FoundList. A
// null pointer or a widget outside the table gives nullopt, and the key is then looked up with no
// control focused.
std::optional<varnok::Control> TForm1::ControlOf(const QObject* widget) const {
    if (widget == tblMessages || widget == lstConversations)
        return varnok::Control::FoundList;
    if (widget == lstThread)
        return varnok::Control::MessageText;
    for (const auto& [stop, stopWidget] : tabStops_) {
        if (stopWidget == widget)
            return stop;
    }
    return std::nullopt;
}

// Returns whether the key is used up. eventFilter passes true on to Qt, which then keeps the key
// from the focused control; None gives false, and the control handles the key as usual.
bool TForm1::DoKeyAction(varnok::KeyAction action, std::optional<varnok::Control> focused) {
    using varnok::KeyAction;
    switch (action) {
        case KeyAction::None:
            return false;
        case KeyAction::NextControl:
        case KeyAction::PreviousControl: {
            const bool backwards = action == KeyAction::PreviousControl;
            // The table gives the order, and the predicate passes over what cannot take the focus
            // now, such as btnMoreText while no text is left to show.
            const varnok::Control next =
                varnok::NextInTabOrder(focused, backwards, [this](varnok::Control control) {
                    const QWidget* widget = WidgetOf(control);
                    return widget->isVisible() && widget->isEnabled();
                });
            WidgetOf(next)->setFocus(backwards ? Qt::BacktabFocusReason : Qt::TabFocusReason);
            session_.TabbedTo(next);
            return true;
        }
        case KeyAction::FocusSearchField:
            edtSearch->setFocus(Qt::ShortcutFocusReason);
            edtSearch->selectAll();
            return true;
        // Clearing a field that holds text emits textChanged, so edtSearchChange has already given
        // the session the empty search when the list takes the focus.
        case KeyAction::EmptySearchField:
            edtSearch->clear();
            ListWidget()->setFocus(Qt::OtherFocusReason);
            return true;
        case KeyAction::FocusList:
            ListWidget()->setFocus(Qt::OtherFocusReason);
            return true;
        case KeyAction::ShowListMenu:
            // The position is left empty, since lst2ContextPopup does not use it for a menu asked
            // for by key.
            Handler (&TForm1::lst2ContextPopup)({}, true);
            return true;
        case KeyAction::SelectAllRows:
            // The list of conversations allows a single selection, so in that view nothing is
            // selected, yet the key still counts as used.
            if (session_.View() == varnok::ListView::Messages)
                tblMessages->selectAll();
            else if (session_.View() == varnok::ListView::Files)
                lst2->selectAll();
            return true;
        case KeyAction::Export:
            Handler (&TForm1::N3Click)();
            return true;
        case KeyAction::ShowFilesView:
        case KeyAction::ShowMessagesView:
        case KeyAction::ShowConversationsView:
            // The result is dereferenced at once, so ViewOfKeyAction must know a view for each of
            // the three actions above.
            session_.SetView(*varnok::ViewOfKeyAction(action));
            return true;
    }
    return false;
}

// The size hint is known before the bar has been laid out, when its actual height is not yet of
// use; the constructor and Restore need it that early.
int TForm1::MenuBarHeight() const {
    return mnuMain->sizeHint().height();
}

// Gathers the sizes and flags that decide the layout, lets LayOutWindow compute it, and moves the
// widgets accordingly. It runs on a resize, on a swap of the heights and whenever a shown text
// changes size, so whoever changes moreCharacters_, matchCount_, a label or the date must do so
// before calling it.
void TForm1::LayOut() {
    const int menuBarHeight = MenuBarHeight();
    mnuMain->setGeometry(0, 0, width(), menuBarHeight);
    // A window lower than its menu bar gives a height of 0 and not a negative one.
    client_->setGeometry(0, menuBarHeight, width(), std::max(0, height() - menuBarHeight));
    varnok::LayoutInput input;
    input.client = {client_->width(), client_->height()};
    input.tallTreeLayout = TallTreeLayout;
    input.layoutToggled = LayoutToggled;
    input.moreTextShown = moreCharacters_ > 0;
    // The shown date whole: its text, the line edit's margins of 2 on each side and its frame.
    input.dateFieldWidth = edt5->fontMetrics().horizontalAdvance(edt5->text()) + 2 * 2 + 2 + 1;
    // The label's size is read as it stands, which is why ShowMatchCountText fits it to its text
    // before calling LayOut.
    if (matchCount_)
        input.matchCountText = {lblMatches->width(), lblMatches->height()};
    const varnok::WindowLayout layout = varnok::LayOutWindow(input);

    const auto place = [](QWidget* control, const varnok::PixelRect& rect) {
        control->setGeometry(rect.left, rect.top, rect.width, rect.height);
    };
    place(tv1, layout.tv1);
    place(btn3, layout.btn3);
    place(edtSearch, layout.edtSearch);
    place(cboOrder, layout.cboOrder);
    place(lst2, layout.lst2);
    place(tabView, layout.viewSwitch);
    // The table and the conversations share lst2's rectangle, and the thread shares mmo1's.
    // ShowView sees to it that one of those sharing a place is visible at a time.
    place(tblMessages, layout.lst2);
    // Every column in view, the text taking what the others leave.
    constexpr double kColumnShares[] = {0.3, 0.25, 0.17, 0.08};
    // Shares are cut to whole pixels. A list 333 wide gives 99, 83, 56 and 26, together 264; the
    // stretched last section takes the remaining 69, less what the frame and the scroll bar need.
    for (int column = 0; column < static_cast<int>(std::size(kColumnShares)); ++column) {
        tblMessages->horizontalHeader()->resizeSection(
            column, static_cast<int>(layout.lst2.width * kColumnShares[column]));
    }
    place(lstConversations, layout.lst2);
    place(lstThread, layout.mmo1);
    const std::pair<QLabel*, varnok::PixelPoint> labels[] = {
        {lbl1, layout.lbl1}, {lbl2, layout.lbl2}, {lbl3, layout.lbl3},
        {lbl4, layout.lbl4}, {lbl5, layout.lbl5}, {lbl6, layout.lbl6},
    };
    for (const auto& [label, corner] : labels)
        label->move(corner.left, corner.top);
    const std::pair<QLineEdit*, varnok::PixelRect> fields[] = {
        {edt1, layout.edt1}, {edt2, layout.edt2}, {edt3, layout.edt3},
        {edt4, layout.edt4}, {edt5, layout.edt5},
    };
    for (const auto& [field, rect] : fields)
        place(field, rect);
    place(mmo1, layout.mmo1);
    place(btnMoreText, layout.btnMoreText);
    // The count is the search field's child.
    lblMatches->move(layout.lblMatches.left - layout.edtSearch.left,
                     layout.lblMatches.top - layout.edtSearch.top);
    edtSearch->setTextMargins(0, 0, layout.searchRightMargin, 0);
}

// Returning true keeps the event from the watched widget. Three things are decided here: when the
// tree stops following an opened folder, which presses the list may take, and which keys and menu
// requests belong to the window.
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
            // Presses of the other buttons go on to the list unchanged.
            if (mouse->button() != Qt::LeftButton && mouse->button() != Qt::RightButton)
                break;
            const varnok::MouseButton button = mouse->button() == Qt::LeftButton
                                                   ? varnok::MouseButton::Left
                                                   : varnok::MouseButton::Right;
            // A press the list must not take is kept from it, and so is its right button's
            // release; the window system asks for the menu all the same.
            const bool onRow = lst2->indexAt(mouse->position().toPoint()).isValid();
            // When ListPressSelects refuses, a left press or double-click is held back while a
            // left release passes; of the right button, press, double-click and release are all
            // held back. When it agrees, the list gets everything.
            return !varnok::ListPressSelects(button, onRow) &&
                   (event->type() != QEvent::MouseButtonRelease ||
                    button == varnok::MouseButton::Right);
        }
        case QEvent::ContextMenu: {
            // The other controls keep their own menus; the table and the thread act on the
            // list's selected file too.
            if (watched != lst2 && watched != lst2->viewport() && watched != tblMessages &&
                watched != tblMessages->viewport() && watched != lstThread &&
                watched != lstThread->viewport()) {
                break;
            }
            const auto* request = static_cast<QContextMenuEvent*>(event);
            // A request that did not come from the mouse has no useful pointer position, so it is
            // treated as one from the keyboard.
            return popupAt(request->globalPos(), request->reason() != QContextMenuEvent::Mouse);
        }
        case QEvent::KeyPress:
            // The window's own keys go by the one table, before the control takes them.
            if (const std::optional<varnok::Control> focused = ControlOf(watched))
                return KeyPressed(*static_cast<QKeyEvent*>(event), focused);
            break;
        case QEvent::Wheel:
            if (inTree)
                openedFolder_ = QPersistentModelIndex();
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

bool TForm1::KeyPressed(const QKeyEvent& key, std::optional<varnok::Control> focused) {
    const std::optional<varnok::Key> tableKey = TableKey(key.key());
    if (!tableKey)
        return false;
    const Qt::KeyboardModifiers held = key.modifiers();
    // Key_Backtab counts as shift held, so that Shift+Tab, mapped to Tab by TableKey, still goes
    // backwards. Modifiers other than these three are dropped, among them the one that marks the
    // keypad, so Ctrl with the keypad's 1 works like Ctrl+1.
    const varnok::Modifiers modifiers{
        .shift = held.testFlag(Qt::ShiftModifier) || key.key() == Qt::Key_Backtab,
        .control = held.testFlag(Qt::ControlModifier),
        .alt = held.testFlag(Qt::AltModifier)};
    return DoKeyAction(varnok::ActionOfKey(*tableKey, modifiers, focused), focused);
}

void TForm1::keyPressEvent(QKeyEvent* event) {
    // A key the focused control left to the window, or sent to the window itself.
    if (!KeyPressed(*event, ControlOf(QApplication::focusWidget())))
        QWidget::keyPressEvent(event);
}

void TForm1::changeEvent(QEvent* event) {
    // Qt sends this event when a translator is installed or removed.
    if (event->type() == QEvent::LanguageChange)
        Retranslate();
    QWidget::changeEvent(event);
}

void TForm1::resizeEvent(QResizeEvent* event) {
    LayOut();
    QWidget::resizeEvent(event);
}

void TForm1::tv1Change() {
    session_.ChooseFolder(TreeFolder());
}

// Runs for the user's clicks and also when SelectListRow changes the selection. The session hears
// of the whole selection before it is asked to show a message, and the other views then follow in
// SyncViewSelections.
void TForm1::lst2Click() {
    std::vector<std::size_t> rows;
    for (const QModelIndex& index : lst2->selectionModel()->selectedIndexes())
        rows.push_back(static_cast<std::size_t>(index.row()));
    session_.RowsSelected(std::move(rows));
    session_.ShowSelected();
    SyncViewSelections();
}

QWidget* TForm1::ListWidget() const {
    switch (session_.View()) {
        case varnok::ListView::Messages:
            return tblMessages;
        case varnok::ListView::Conversations:
            return lstConversations;
        case varnok::ListView::Files:
            break;
    }
    return lst2;
}

void TForm1::tabViewChange(int index) {
    // ShowView sets the tab itself, and the signal arrives here during that call; without the flag
    // the change would go back to the session as a new choice.
    if (!syncingViews_)
        session_.SetView(static_cast<varnok::ListView>(index));
}

void TForm1::tabViewContextPopup(QPoint position) {
    mnuView->popup(tabView->mapToGlobal(position));
}

// Gives nullopt both for an empty selection and while the code itself is selecting, so the callers
// need no check of their own. Their lists allow a single selection, so there the first index is
// the only one; for the table it is a fallback.
std::optional<std::size_t> TForm1::ChosenRow(const QAbstractItemView* view) const {
    if (syncingViews_)
        return std::nullopt;
    const QModelIndexList chosen = view->selectionModel()->selectedIndexes();
    if (chosen.isEmpty())
        return std::nullopt;
    return static_cast<std::size_t>(chosen.first().row());
}

void TForm1::tblMessagesClick() {
    if (syncingViews_)
        return;
    // The focused row's message shows; the others join it in an export.
    const QModelIndex current = tblMessages->selectionModel()->currentIndex();
    // A Ctrl+click that takes a row out of the selection leaves it the current one. The first row
    // still selected is shown in that case.
    if (current.isValid() && tblMessages->selectionModel()->isRowSelected(current.row()))
        session_.Views().SelectMessageRow(static_cast<std::size_t>(current.row()));
    else if (const std::optional<std::size_t> row = ChosenRow(tblMessages))
        session_.Views().SelectMessageRow(*row);
    ReportTableSelection();
}

void TForm1::ReportTableSelection() {
    std::vector<std::size_t> rows;
    // selectedRows gives one index for a row, where selectedIndexes would give one for each of its
    // cells.
    for (const QModelIndex& index : tblMessages->selectionModel()->selectedRows())
        rows.push_back(static_cast<std::size_t>(index.row()));
    session_.MessageRowsSelected(rows);
}

void TForm1::tblMessagesHeaderClick(int section) {
    // The header's section number is the position in kMessageColumns. The arrow in the header is
    // not touched here: MessageRowsReset sets it from the order the views report.
    session_.Views().SortMessagesBy(varnok::kMessageColumns.at(static_cast<std::size_t>(section)));
}

void TForm1::lstConversationsClick() {
    if (const std::optional<std::size_t> row = ChosenRow(lstConversations))
        session_.Views().ChooseConversation(*row);
}

void TForm1::lstThreadClick() {
    if (const std::optional<std::size_t> item = ChosenRow(lstThread))
        session_.Views().ChooseThreadMessage(*item);
}

// Makes the table and the thread select what the session's views hold as chosen. Selection signals
// arrive during these calls, and the flag makes their handlers ignore them. It is a plain bool,
// cleared at the end, so this must not be called from within another stretch that relies on it.
void TForm1::SyncViewSelections() {
    syncingViews_ = true;
    const auto choose = [](QAbstractItemView* view, std::optional<std::size_t> row) {
        if (!row) {
            view->selectionModel()->clearSelection();
            return;
        }
        const QModelIndex index = view->model()->index(static_cast<int>(*row), 0);
        // Rows selects the whole row in the table, which isRowSelected, used below and in
        // tblMessagesClick, requires.
        view->selectionModel()->setCurrentIndex(
            index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        view->scrollTo(index);
    };
    // A row the table has selected already stays so with the rows selected beside it.
    const std::optional<std::size_t> tableRow = session_.Views().SelectedMessageRow();
    // Choosing a row clears the others. With rows 2, 5 and 7 selected and the message of row 5
    // shown, an unconditional choice would leave 5 alone and shrink the user's selection.
    if (!tableRow || !tblMessages->selectionModel()->isRowSelected(static_cast<int>(*tableRow))) {
        choose(tblMessages, tableRow);
    }
    choose(lstThread, session_.Views().ChosenThreadItem());
    syncingViews_ = false;
}

// Expects the session to have this view already: ShowMoreTextNote and ListWidget ask
// session_.View() and not the parameter.
void TForm1::ShowView(varnok::ListView view) {
    const auto index = static_cast<int>(view);
    syncingViews_ = true;
    tabView->setCurrentIndex(index);
    syncingViews_ = false;
    viewActions_.at(static_cast<std::size_t>(index))->setChecked(true);
    // Read before anything is hidden, because hiding the widget with the focus makes Qt move the
    // focus elsewhere. The list of the new view takes it over at the end.
    const bool hadFocus =
        lst2->hasFocus() || tblMessages->hasFocus() || lstConversations->hasFocus();
    lst2->setVisible(view == varnok::ListView::Files);
    tblMessages->setVisible(view == varnok::ListView::Messages);
    lstConversations->setVisible(view == varnok::ListView::Conversations);
    lstThread->setVisible(view == varnok::ListView::Conversations);
    mmo1->setVisible(view != varnok::ListView::Conversations);
    ShowMoreTextNote();
    if (hadFocus)
        ListWidget()->setFocus(Qt::OtherFocusReason);
}

void TForm1::MessageRowsReset() {
    messages_.Reset();
    const varnok::MessageSort& sort = session_.Views().SortOfMessages();
    QHeaderView* header = tblMessages->horizontalHeader();
    header->setSortIndicatorShown(sort.column.has_value());
    if (sort.column) {
        // The column's value is also the number of its header section.
        header->setSortIndicator(static_cast<int>(*sort.column),
                                 sort.reversed ? Qt::DescendingOrder : Qt::AscendingOrder);
    }
    SyncViewSelections();
    // tblMessagesClick ignores what SyncViewSelections selects, so the session is told of the
    // table's rows separately.
    ReportTableSelection();
}

void TForm1::ConversationsReset() {
    conversations_.Reset();
    // Keeps the selection set below from reaching the session through lstConversationsClick as a
    // new choice.
    syncingViews_ = true;
    if (const std::optional<std::size_t> chosen = session_.Views().ChosenConversation()) {
        lstConversations->setCurrentIndex(conversations_.index(static_cast<int>(*chosen)));
    }
    syncingViews_ = false;
}

void TForm1::ThreadReset() {
    thread_.Reset();
    SyncViewSelections();
}

void TForm1::btn3Click() {
    // The flag still has its old value here: leaving the tall tree shows the down arrows,
    // returning to it the up arrows.
    btn3->setIcon(QIcon(TallTreeLayout ? QStringLiteral(":/pictures/down_arrows.xpm")
                                       : QStringLiteral(":/pictures/up_arrows.xpm")));
    TallTreeLayout = !TallTreeLayout;
    LayoutToggled = true;
    LayOut();
}

void TForm1::edtSearchChange(const QString& text) {
    session_.SetSearchText(text.toStdString());
}

void TForm1::cboOrderChange(int index) {
    // Goes by the item's data and not by its position in the box.
    session_.SetOrder(static_cast<varnok::ListOrder>(cboOrder->itemData(index).toInt()));
}

// The one menu for the list, the table and the thread. Its choices are enabled anew each time,
// since what is offered depends on the selection at that moment.
void TForm1::lst2ContextPopup(QPoint globalPosition, bool fromKeyboard) {
    if (!session_.ListMenuOffered())
        return;
    N1->setEnabled(session_.SaveAsTextOffered());
    N3->setEnabled(session_.ExportOffered());
    // From the keyboard the menu opens at the corner of lst2. A hidden widget keeps its geometry,
    // and the table has the same rectangle, so the corner fits that view too.
    pm1->popup(fromKeyboard ? lst2->mapToGlobal(QPoint(0, 0)) : globalPosition);
}

void TForm1::N1Click() {
    session_.SaveAsText();
}

void TForm1::btnMoreTextClick() {
    session_.ShowNextTextPart();
    // The button may be hidden once no text is left to add, so the keyboard goes to the text it
    // belongs to.
    mmo1->setFocus(Qt::OtherFocusReason);
}

void TForm1::N2Click() {
    if (const std::optional<std::string> file = session_.FileToReveal())
        varnok::RevealInFileManager(this, *file);
}

void TForm1::mnuFileShow() {
    actExport->setEnabled(session_.ExportOffered());
    actNoAddressBook->setEnabled(session_.AddressBookPath().has_value());
}

void TForm1::mnuAddressBookClick() {
    // A dialog set in addressBookDialog_ takes the place of the system's. Either way nullopt means
    // cancelled, and the present address book stays.
    const std::optional<std::string> path =
        addressBookDialog_ ? addressBookDialog_(this) : AskForAddressBook(this);
    if (path)
        session_.SetAddressBook(path);
}

// Asks what to export and where, opens the progress dialog and hands the work to the session with
// two callbacks. ExportFinished, not this method, takes the dialog away.
void TForm1::N3Click() {
    // The menus grey the choice out, but Ctrl+E arrives from DoKeyAction without passing a menu,
    // so the check is made again.
    if (!session_.ExportOffered())
        return;
    const std::optional<varnok::ExportRequest> request =
        exportDialog_ ? exportDialog_(this) : AskForExport(this);
    if (!request)
        return;
    // Made before the export starts, so that the first report of progress finds it.
    exportProgress_ = new QProgressDialog(this);
    exportProgress_->setObjectName(QStringLiteral("exportProgress"));
    exportProgress_->setWindowTitle(varnok::Translated(varnok::texts::kExport));
    exportProgress_->setCancelButtonText(varnok::Translated(varnok::texts::kCancel));
    // Left on, these two would reset and hide the dialog as soon as the value reached the maximum,
    // while the export may still have to finish.
    exportProgress_->setAutoClose(false);
    exportProgress_->setAutoReset(false);
    // The dialog would otherwise wait some seconds before it showed itself.
    exportProgress_->setMinimumDuration(0);
    connect(exportProgress_, &QProgressDialog::canceled, this, [this] { session_.CancelExport(); });
    // open() makes the dialog modal to the window but returns at once, so the export can be
    // started below.
    exportProgress_->open();
    session_.Export(*request,
                    {[this](const varnok::ExportProgress& progress) { ExportProgressed(progress); },
                     [this](const varnok::ExportSummary& summary) {
                         varnok::RunHandler(this, [&] { ExportFinished(summary); });
                     }});
}

void TForm1::ExportProgressed(const varnok::ExportProgress& progress) {
    // A report that comes after ExportFinished finds no dialog and is dropped.
    if (!exportProgress_)
        return;
    exportProgress_->setLabelText(
        varnok::Translated(varnok::texts::kExportProgress).arg(progress.done).arg(progress.total));
    exportProgress_->setMaximum(static_cast<int>(progress.total));
    // Last: a modal progress dialog handles the window's events here, the export's end among
    // them, which takes the dialog away.
    exportProgress_->setValue(static_cast<int>(progress.done));
}

void TForm1::ExportFinished(const varnok::ExportSummary& summary) {
    namespace texts = varnok::texts;
    if (exportProgress_) {
        // This can run inside the dialog's own setValue, called from ExportProgressed. deleteLater
        // waits until that call has returned, where a plain delete would pull the dialog from
        // under it.
        exportProgress_->deleteLater();
        exportProgress_ = nullptr;
    }
    // A failure is reported by itself, with no summary after it.
    if (summary.failure) {
        ReportError(*summary.failure);
        return;
    }
    const QString target = varnok::PathToQt(summary.target);
    // The file name is put in last, so a sequence like %1 within a name is not taken for a place
    // to fill by a later arg().
    QString text = summary.cancelled ? varnok::Translated(texts::kExportCancelled)
                                     : varnok::Translated(texts::kExportSummary)
                                           .arg(summary.written)
                                           .arg(QFileInfo(target).fileName());
    if (!summary.cancelled && summary.duplicatesLeftOut > 0)
        text += varnok::Translated(texts::kDuplicatesLeftOut).arg(summary.duplicatesLeftOut);
    auto* box = new QMessageBox(QMessageBox::Information,
                                varnok::Translated(texts::kExport).remove(QChar(0x2026)), text,
                                QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("exportSummary"));
    // The box outlives this method, since open() does not wait, and deletes itself when closed.
    // For the same reason the buttons' lambdas keep copies of the target and the summary.
    box->setAttribute(Qt::WA_DeleteOnClose);
    // The details begin with the number of files left out, then give one refusal to a line.
    if (!summary.refusals.empty()) {
        QString details = varnok::Translated(texts::kFilesLeftOut).arg(summary.refusals.size());
        for (const std::string& refusal : summary.refusals)
            details += QLatin1Char('\n') + varnok::PathToQt(refusal);
        box->setDetailedText(details);
    }
    // After a cancelled export the box has just its OK button, with nothing offered to open or
    // show.
    if (!summary.cancelled) {
        QPushButton* open =
            box->addButton(varnok::Translated(texts::kOpen), QMessageBox::ActionRole);
        open->setObjectName(QStringLiteral("exportOpen"));
        connect(open, &QPushButton::clicked, this,
                [target] { QDesktopServices::openUrl(QUrl::fromLocalFile(target)); });
        QPushButton* reveal =
            box->addButton(varnok::Translated(texts::kShowInFolder), QMessageBox::ActionRole);
        reveal->setObjectName(QStringLiteral("exportShowInFolder"));
        connect(reveal, &QPushButton::clicked, this,
                [this, summary] { varnok::RevealInFileManager(this, summary.target); });
    }
    box->open();
}

bool TForm1::Open(const std::string& path) {
    return session_.Open(path);
}

void TForm1::OpenAtStart(const std::optional<std::string>& path) {
    session_.OpenAtStart(path, varnok::UserHomeFolder());
}

void TForm1::closeEvent(QCloseEvent* event) {
    session_.KeepState(TallTreeLayout, Placement());
    QWidget::closeEvent(event);
}

varnok::WindowPlacement TForm1::Placement() const {
    const bool normal =
        !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
    // x() and y() are the corner of the frame, width() and height() the size inside it; move() and
    // resize() in Restore take them in just that sense.
    if (normal)
        return {x(), y(), width(), height(), false};
    // The frame the window has when not maximised is not known now, nor before it is shown at
    // the next start: the inside's corner is kept, which Restore gives back as such.
    const QRect inside = normalGeometry();
    return {inside.x(), inside.y(), inside.width(), inside.height(), isMaximized()};
}

void TForm1::Restore(const std::optional<varnok::WindowPlacement>& placement) {
    // A screen gone since, or moved, would leave the window out of reach, and a size the state
    // file names would be taken whatever it is; the starting placement may not fit a small
    // screen either. The screen the window opens on comes first.
    std::vector<varnok::PixelRect> workAreas;
    QList<QScreen*> screens = QGuiApplication::screens();
    if (QScreen* opensOn = screen()) {
        // Moved to the front rather than added, so that the screen does not appear twice.
        screens.removeOne(opensOn);
        screens.prepend(opensOn);
    }
    for (const QScreen* each : screens) {
        // The available area leaves out panels and task bars, under which a window could hide.
        const QRect area = each->availableGeometry();
        workAreas.push_back({area.x(), area.y(), area.width(), area.height()});
    }
    // The frame is not known before the window is shown.
    const varnok::WindowPlacement place =
        varnok::PlacementOnScreens(placement, {x(), y(), width(), height(), false}, {}, workAreas);
    const QRect kept(place.left, place.top, place.width, place.height);
    // The constructor's minimum would force the window larger than a small screen allows. The
    // smaller value counts in each direction: a least size of 600 x 400 and a kept size of 500 x
    // 450 would give 500 x 400. It has to come before the resizing below.
    setMinimumSize(
        QSize(varnok::kLeastClientSize.width, varnok::kLeastClientSize.height + MenuBarHeight())
            .boundedTo(kept.size()));
    if (place.maximised) {
        // Where it goes when no longer maximised: the inside, as Placement keeps it then.
        setGeometry(kept);
        // Set after the geometry, which thereby becomes the size the window returns to.
        setWindowState(windowState() | Qt::WindowMaximized);
        return;
    }
    // Before the window is shown, move() places the frame's corner, as the placement keeps it.
    move(kept.topLeft());
    resize(kept.size());
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    // Qt delivers no drop unless the drag was accepted here. The first URL decides, and dropEvent
    // opens that one alone.
    if (!urls.isEmpty() && urls.first().isLocalFile())
        event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty() || !urls.first().isLocalFile())
        return;
    event->acceptProposedAction();
    // Taken from the URL's bytes, so a file whose name is not valid UTF-8 is found as well.
    Open(varnok::PathOfLocalFileUrl(urls.first()));
}

std::optional<std::string> TForm1::TreeFolder() const {
    const QModelIndex current = tv1->currentIndex();
    if (!current.isValid())
        return std::nullopt;
    // The model's paths use forward slashes; they become native ones and then the core's bytes.
    // ChooseFolderInView goes the same way back.
    return varnok::PathFromQt(QDir::toNativeSeparators(folders_->filePath(current)));
}

// May be called from another thread: both ways run the task in the event loop of the window's
// thread. The queued call also holds on that thread itself, so a task without delay does not run
// inside its caller but after it.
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
    // A change of the selection here reaches lst2Click like a user's click, and the message is
    // shown by that same path.
    lst2->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    lst2->scrollTo(index);
}

void TForm1::ScrollListRowToTop(int row) {
    lst2->scrollTo(foundFiles_.index(row), QAbstractItemView::PositionAtTop);
}

std::optional<int> TForm1::ListTopRow() const {
    // The item under the viewport's top left corner, even if it is partly scrolled out. An empty
    // list has none there and gives nullopt.
    const QModelIndex top = lst2->indexAt(QPoint(0, 0));
    return top.isValid() ? std::optional(top.row()) : std::nullopt;
}

std::optional<int> TForm1::SelectedListRow() const {
    // Of many selected rows, the one the user clicked last (the current one) shows its message.
    const QItemSelectionModel* selection = lst2->selectionModel();
    // The current row may be unselected, after a Ctrl+click on it for instance; the first of the
    // selected rows then stands in. With no current row isSelected is false, and the same fallback
    // applies.
    if (selection->isSelected(lst2->currentIndex()))
        return lst2->currentIndex().row();
    const QModelIndexList selected = selection->selectedIndexes();
    return selected.isEmpty() ? std::nullopt : std::optional(selected.first().row());
}

void TForm1::ChooseFolderInView(const std::string& folder) {
    const QModelIndex index = folders_->index(QDir::fromNativeSeparators(varnok::PathToQt(folder)));
    // Makes tv1Change run, so the session hears of the folder as if the user had chosen it.
    tv1->setCurrentIndex(index);
    tv1->scrollTo(index);
    // From here on keepOpenedFolderInView scrolls back to this folder while the tree goes on
    // loading the folders around it.
    openedFolder_ = index;
}

// At most one folder is watched: the previous one is removed first, and nullopt leaves none. The
// check for an empty list is there because removePaths complains when given nothing to remove.
void TForm1::WatchFolder(const std::optional<std::string>& folder) {
    if (const QStringList watched = folderWatcher_->directories(); !watched.isEmpty())
        folderWatcher_->removePaths(watched);
    if (folder)
        folderWatcher_->addPath(varnok::PathToQt(*folder));
}

void TForm1::ChosenFolderLookedAt(bool refilled) {
    emit ChosenFolderChecked(refilled);
}

// Fills the fields, then brings up to date what LayOut reads, and calls it last: the width of the
// date field and the room for the button depend on what was just set.
void TForm1::ShowMessageFields(const varnok::MessageFields& fields) {
    edt1->setText(QString::fromStdString(fields.folder));
    edt2->setText(QString::fromStdString(fields.kind));
    edt3->setText(QString::fromStdString(fields.sender));
    edt4->setText(QString::fromStdString(fields.recipient));
    edt5->setText(QString::fromStdString(fields.dateTime));
    // The status in the interface's language: in Russian the phone's own words, as the core has
    // them.
    lbl5->setText(fields.state ? StatusText(*fields.state) : QString::fromStdString(fields.status));
    lbl5->adjustSize();
    // These two let Retranslate write the status again in another language. A message without a
    // state shows the text it brought, which Retranslate leaves as it is.
    statusShown_ = true;
    shownState_ = fields.state;
    mmo1->setPlainText(QString::fromStdString(fields.text));
    moreCharacters_ = fields.moreCharacters;
    ShowMoreTextNote();
    LayOut();
}

void TForm1::ShowMoreTextNote() {
    // The button goes with mmo1, which the Conversations view replaces by the thread, so there it
    // stays hidden however much text is left.
    btnMoreText->setVisible(moreCharacters_ > 0 &&
                            session_.View() != varnok::ListView::Conversations);
    // QLocale groups the digits in the user's manner: 12345 reads 12,345 in American English.
    btnMoreText->setText(varnok::Translated(varnok::texts::kMoreTextNote)
                             .arg(QLocale().toString(static_cast<qulonglong>(moreCharacters_))));
}

// Qt keeps override cursors on a stack, so each true needs its own false; two calls with true and
// one with false would leave the busy cursor showing.
void TForm1::SetBusy(bool busy) {
    if (busy) {
        QApplication::setOverrideCursor(Qt::BusyCursor);
    } else {
        QApplication::restoreOverrideCursor();
    }
}

void TForm1::ShowMatchCount(const std::optional<varnok::MatchCount>& count) {
    // The count is kept apart from its text, so that Retranslate can write the same numbers in
    // another language.
    matchCount_ = count;
    ShowMatchCountText();
}

void TForm1::ShowMatchCountText() {
    if (!matchCount_) {
        lblMatches->hide();
        // Without a count the layout gives the room at the field's right end back to the typed
        // text.
        LayOut();
        return;
    }
    QString text =
        varnok::Translated(varnok::texts::kMatchCount)
            .arg(QString::number(matchCount_->matching), QString::number(matchCount_->total));
    // Files not looked at yet may match too.
    if (!matchCount_->complete)
        text += QChar(0x2026);
    lblMatches->setText(text);
    // The order avoids a flicker: the label is sized, LayOut places it by that size, and just then
    // is it shown.
    lblMatches->adjustSize();
    LayOut();
    lblMatches->show();
}

void TForm1::ReportError(const varnok::Failure& failure) {
    varnok::ReportError(this, failure);
}
