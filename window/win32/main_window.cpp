#include "window/win32/main_window.h"

#include <windowsx.h>

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <type_traits>
#include <utility>

#include "platform/config_folder.h"
#include "platform/windows_system.h"
#include "viewer/failure_text.h"
#include "viewer/interaction.h"
#include "viewer/path_elision.h"
#include "viewer/screen_fit.h"
#include "viewer/window_layout.h"
#include "window/win32/accessible_name.h"
#include "window/win32/interface_texts.h"
#include "window/win32/window_class.h"
#include "window/win32/xpm_bitmap.h"

// The pictures of the list's menu, as the Qt window's menu has them.
#include "window/pictures/save_text.xpm"
#include "window/pictures/show_file.xpm"

namespace varnok::win32 {

namespace {

constexpr wchar_t kClassName[] = L"VarnokMainWindow";
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_ACCEPTFILES;

/// A task handed over by RunOnWindowThread; its lParam owns a std::function<void()>.
constexpr UINT kRunTask = WM_APP + 1;
/// A change in the watched folder; its wParam names the watch (FolderWatch::Current).
constexpr UINT kFolderChanged = WM_APP + 2;

/// What the order box's open list adds to its height, in pixels at 96 DPI.
constexpr int kOrderListHeight = 178;

struct LabelledField {
    int labelId;
    InterfaceText label;
    int fieldId;
};
constexpr LabelledField kFields[] = {
    {kLbl1, texts::kFolderLabel, kEdt1}, {kLbl2, texts::kKindLabel, kEdt2},
    {kLbl3, texts::kSenderLabel, kEdt3}, {kLbl4, texts::kRecipientLabel, kEdt4},
    {kLbl6, texts::kDateLabel, kEdt5},
};
/// The labels, which take the size of their texts.
constexpr int kLabels[] = {kLbl1, kLbl2, kLbl3, kLbl4, kLbl6, kLbl5};

struct OrderChoice {
    ListOrder order;
    InterfaceText text;
};
constexpr OrderChoice kOrders[] = {
    {ListOrder::AsFound, texts::kAsFound},
    {ListOrder::ByName, texts::kByName},
    {ListOrder::ByDate, texts::kByDate},
};

/// The list's views in ListView's order, as the switch and the View menu offer them.
struct ViewChoice {
    ListView view;
    InterfaceText text;
    ViewCommand command;
};
constexpr ViewChoice kViews[] = {
    {ListView::Files, texts::kFilesView, kViewFiles},
    {ListView::Messages, texts::kMessagesView, kViewMessages},
    {ListView::Conversations, texts::kConversationsView, kViewConversations},
};
/// The keys that show each view, as the View menu writes them (kKeyBindings).
constexpr const wchar_t* kViewKeys[] = {L"Ctrl+1", L"Ctrl+2", L"Ctrl+3"};

const ViewChoice& ChoiceOf(ListView view) {
    for (const ViewChoice& choice : kViews) {
        if (choice.view == view)
            return choice;
    }
    return kViews[0];
}

/// The widths of the table's columns, in pixels at 96 DPI; the text takes at least its own and
/// whatever else the list's width leaves.
constexpr int kMessageColumnWidths[] = {104, 88, 64, 36, 100};
/// The widths of the conversations' count and date, in pixels at 96 DPI.
constexpr int kConversationCountWidth = 36;
constexpr int kConversationDateWidth = 112;
/// Around the texts of the switch's tabs, in pixels at 96 DPI: as low as the layout's row for the
/// switch.
constexpr SIZE kTabPadding{6, 1};
/// Around and between the thread's items, in pixels at 96 DPI.
constexpr int kThreadPadding = 4;
/// The tallest item a list box draws.
constexpr int kTallestListBoxItem = 255;

/// A line of a wrapped text: where it begins and ends in it.
struct TextLine {
    std::size_t begin = 0;
    std::size_t end = 0;
};

/// The lines `text` takes at `width` pixels in `context`'s font: one for each of its own lines,
/// broken after the last space that lets a line fit, or within a word wider than `width`.
std::vector<TextLine> WrappedLines(HDC context, std::wstring_view text, int width) {
    std::vector<TextLine> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t lineEnd = std::min(text.find(L'\n', start), text.size());
        do {
            const std::wstring_view rest = text.substr(start, lineEnd - start);
            int fit = 0;
            SIZE extent{};
            GetTextExtentExPointW(context, rest.data(), static_cast<int>(rest.size()),
                                  std::max(width, 1), &fit, nullptr, &extent);
            std::size_t end = lineEnd;
            if (static_cast<std::size_t>(fit) < rest.size()) {
                // A space just past what fits may end the line as well as one within it.
                const std::size_t space =
                    rest.substr(0, static_cast<std::size_t>(fit) + 1).find_last_of(L' ');
                end = start + (space != std::wstring_view::npos && space > 0
                                   ? space + 1
                                   : static_cast<std::size_t>(std::max(fit, 1)));
            }
            lines.push_back({start, end});
            start = end;
        } while (start < lineEnd);
        if (lineEnd == text.size())
            return lines;
        start = lineEnd + 1;
    }
}

int TextWidth(HDC context, std::wstring_view text) {
    SIZE extent{};
    GetTextExtentPoint32W(context, text.data(), static_cast<int>(text.size()), &extent);
    return static_cast<int>(extent.cx);
}

/// What stands under a message of the thread: its time and whether it was read.
std::wstring ThreadCaption(const ThreadItem& item) {
    // Marks the window's font has (Times New Roman holds no U+2713): a tick for a message read, a
    // dot for one not read.
    return WideFromUtf8(item.when) + (item.state.read ? L" \u221A" : L" \u2022");
}

/// The control of each stop of the tab order (kTabOrder).
constexpr std::pair<Control, int> kTabStops[] = {
    {Control::FolderTree, kTv1},        {Control::FolderField, kEdt1},
    {Control::KindField, kEdt2},        {Control::SenderField, kEdt3},
    {Control::RecipientField, kEdt4},   {Control::MessageText, kMmo1},
    {Control::MoreText, kBtnMoreText},  {Control::DateField, kEdt5},
    {Control::SearchField, kEdtSearch}, {Control::OrderBox, kCboOrder},
    {Control::FoundList, kLst2},
};

// Has to be called straight after the call that failed, before another system call replaces the
// last error.
[[noreturn]] void ThrowLastError(const char* what) {
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), what);
}

// The minus sign asks for that height of the characters themselves rather than of the whole line
// cell. The caller owns the font and deletes it.
HFONT MakeFont(int pixelHeight, const wchar_t* face) {
    return CreateFontW(-pixelHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, face);
}

std::wstring TextOf(HWND control) {
    // One character more than the reported length, for the null that GetWindowTextW writes. The
    // reported length can exceed the real one, so the text is then cut to the count actually
    // copied.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return text;
}

// Measures in the control's own font. A fresh device context has the system's default font
// selected, so the control's font is put in for the measuring and the former one is put back
// before the release.
SIZE TextExtent(HWND control) {
    const std::wstring text = TextOf(control);
    SIZE extent{};
    const HDC context = GetDC(control);
    const HGDIOBJ previous =
        SelectObject(context, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    GetTextExtentPoint32W(context, text.c_str(), static_cast<int>(text.size()), &extent);
    SelectObject(context, previous);
    ReleaseDC(control, context);
    return extent;
}

/// `text` with each "\n" as the "\r\n" an edit control breaks its lines at.
std::wstring WithControlLineBreaks(const std::string& text) {
    std::wstring lines;
    for (const wchar_t character : WideFromUtf8(text)) {
        if (character == L'\n')
            lines += L'\r';
        lines += character;
    }
    return lines;
}

/// `number` with its digits in groups of three, as the user's locale writes them.
std::wstring GroupedNumber(std::size_t number) {
    std::array<wchar_t, 8> separator{};
    if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_STHOUSAND, separator.data(),
                        static_cast<int>(separator.size())) == 0) {
        separator[0] = L'\0';
    }
    const std::wstring digits = std::to_wstring(number);
    std::wstring grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += separator.data();
        grouped += digits[i];
    }
    return grouped;
}

/// The work area of each screen, the one `window` is on first.
std::vector<PixelRect> WorkAreas(HWND window) {
    struct Found {
        HMONITOR first;
        std::vector<PixelRect> areas;
    } found{MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), {}};
    EnumDisplayMonitors(
        nullptr, nullptr,
        [](HMONITOR monitor, HDC, LPRECT, LPARAM found) {
            MONITORINFO info{};
            info.cbSize = sizeof info;
            if (!GetMonitorInfoW(monitor, &info))
                return TRUE;
            auto& [first, areas] = *reinterpret_cast<Found*>(found);
            const RECT& work = info.rcWork;
            const PixelRect area{work.left, work.top, work.right - work.left,
                                 work.bottom - work.top};
            areas.insert(monitor == first ? areas.begin() : areas.end(), area);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found.areas;
}

/// The background of a selected row or folder while its control lacks the focus: the selection's
/// colour, lightened towards the window's so that it reads as the selection at rest, yet stands out
/// from the rows around it (the system's button face barely differs from white).
COLORREF InactiveSelectionColour() {
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    const auto mix = [](BYTE selection, BYTE background) {
        return static_cast<BYTE>((2 * selection + 3 * background) / 5);
    };
    return RGB(mix(GetRValue(highlight), GetRValue(window)),
               mix(GetGValue(highlight), GetGValue(window)),
               mix(GetBValue(highlight), GetBValue(window)));
}

/// The key of the window's table of keys (viewer/interaction.h) that `virtualKey` is, if any.
std::optional<Key> TableKey(WPARAM virtualKey) {
    switch (virtualKey) {
        case VK_TAB:
            return Key::Tab;
        case VK_RETURN:
            return Key::Enter;
        case VK_DOWN:
            return Key::Down;
        case VK_ESCAPE:
            return Key::Escape;
        case 'A':
            return Key::A;
        case 'E':
            return Key::E;
        case 'F':
            return Key::F;
        case VK_F10:
            return Key::F10;
        case VK_APPS:
            return Key::Menu;
        case '1':
            return Key::Digit1;
        case '2':
            return Key::Digit2;
        case '3':
            return Key::Digit3;
        default:
            return std::nullopt;
    }
}

/// The modifier keys held as the message being handled was sent.
Modifiers HeldModifiers() {
    return {.shift = GetKeyState(VK_SHIFT) < 0,
            .control = GetKeyState(VK_CONTROL) < 0,
            .alt = GetKeyState(VK_MENU) < 0};
}

// Lets a unique_ptr own the menu in ShowListMenu.
struct MenuDestroyer {
    void operator()(HMENU menu) const { DestroyMenu(menu); }
};

}  // namespace

int ControlIdOf(Control control) {
    for (const auto& [which, id] : kTabStops) {
        if (which == control)
            return id;
    }
    throw std::logic_error("a control outside the tab order");
}

MainWindow::MainWindow(HINSTANCE instance, std::optional<std::string> stateFile,
                       InterfaceLanguage language, WorkAreaSource workAreas)
    : instance_(instance),
      language_(language),
      session_(std::make_unique<ViewerSession>(*this, std::move(stateFile), language)) {
    const INITCOMMONCONTROLSEX controls{
        sizeof controls, ICC_TREEVIEW_CLASSES | ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    if (!RegisterWindowClass(instance_, Procedure, kClassName))
        ThrowLastError("cannot register the window's class");
    if (!session_->Remembered().tallTreeLayout) {
        tallTreeLayout_ = false;
        layoutToggled_ = true;
    }
    if (!CreateWindowExW(kExStyle, kClassName, WideFromUtf8(WindowTitle(std::nullopt)).c_str(),
                         kStyle, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                         nullptr, nullptr, instance_, this)) {
        ThrowLastError("cannot create the window");
    }
    try {
        watch_ = std::make_unique<FolderWatch>(window_, kFolderChanged);
        ApplyDpi(GetDpiForWindow(window_));
        CreateControls();
        ShowView(session_->View());

        // A kept placement is taken only where the screens still hold the whole window, the
        // starting one where the screen it opens on does; otherwise it is fitted to that screen.
        const WindowPlacement starting{kStartPosition.left, kStartPosition.top,
                                       Scaled(kStartClientSize.width),
                                       Scaled(kStartClientSize.height), false};
        RECT frame{0, 0, 0, 0};
        AdjustWindowRectExForDpi(&frame, kStyle, TRUE, kExStyle, dpi_);
        const WindowPlacement place =
            PlacementOnScreens(session_->Remembered().placement, starting,
                               {frame.right - frame.left, frame.bottom - frame.top},
                               workAreas ? workAreas(window_) : WorkAreas(window_));
        // A screen smaller than the least size takes a window smaller than it.
        leastSize_ = {
            std::min<LONG>(kLeastClientSize.width, MulDiv(place.width, 96, static_cast<int>(dpi_))),
            std::min<LONG>(kLeastClientSize.height,
                           MulDiv(place.height, 96, static_cast<int>(dpi_)))};
        WINDOWPLACEMENT where{};
        where.length = sizeof where;
        where.showCmd = SW_HIDE;
        where.rcNormalPosition = {place.left, place.top,
                                  place.left + place.width + frame.right - frame.left,
                                  place.top + place.height + frame.bottom - frame.top};
        SetWindowPlacement(window_, &where);
        startMaximised_ = place.maximised;
        LayOut();
    } catch (...) {
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
        throw;
    }
}

MainWindow::~MainWindow() {
    // The session stops its work: nothing is handed to the window's thread from now on.
    session_.reset();
    watch_.reset();
    folders_.reset();
    for (const auto& [timer, task] : delayedTasks_)
        KillTimer(window_, timer);
    delayedTasks_.clear();
    MSG waiting;
    while (PeekMessageW(&waiting, window_, kRunTask, kRunTask, PM_REMOVE))
        delete reinterpret_cast<std::function<void()>*>(waiting.lParam);
    // What the window is told while it goes finds no session.
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
    for (const HFONT font : {formFont_, textFont_, arrowFont_})
        DeleteObject(font);
    for (const HBITMAP picture : {saveTextPicture_, revealFilePicture_})
        DeleteObject(picture);
}

// A window that was maximised when last closed opens so again, whatever the caller's command asks.
void MainWindow::Show(int command) {
    ShowWindow(window_, startMaximised_ ? SW_SHOWMAXIMIZED : command);
    UpdateWindow(window_);
}

void MainWindow::CreateControls() {
    const auto control = [this](const wchar_t* windowClass, const wchar_t* text, DWORD style,
                                int id) {
        const HWND made = CreateWindowExW(
            0, windowClass, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, window_,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance_, nullptr);
        if (!made)
            ThrowLastError("cannot create the window's controls");
        SendMessageW(made, WM_SETFONT, reinterpret_cast<WPARAM>(formFont_), FALSE);
        return made;
    };
    // Created in the order the Tab key goes, each field right after its label. The controls
    // whose text does not say what they are (a field's is what it holds) are named for screen
    // readers; the tree, the list and the layout button are named by their texts.
    tv1_ = control(WC_TREEVIEWW, Say(texts::kFolders).c_str(),
                   WS_BORDER | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                       TVS_SHOWSELALWAYS,
                   kTv1);
    folders_ = std::make_unique<FolderTree>(tv1_, [this](std::function<void()> task) {
        RunOnWindowThread(std::move(task), std::chrono::milliseconds(0));
    });

    // The search field shows how far it narrows the list at its right end, over its margin.
    edtSearch_ = control(WC_EDITW, L"", WS_BORDER | WS_TABSTOP | WS_CLIPSIBLINGS | ES_AUTOHSCROLL,
                         kEdtSearch);
    Edit_SetCueBannerText(edtSearch_, Say(texts::kSearch).c_str());
    SetAccessibleName(edtSearch_, Say(texts::kSearch));
    lblMatches_ = control(WC_STATICW, L"", SS_RIGHT | SS_NOPREFIX, kLblMatches);
    ShowWindow(lblMatches_, SW_HIDE);
    btn3_ = control(WC_BUTTONW, Say(texts::kSwapHeights).c_str(), WS_CLIPSIBLINGS | BS_OWNERDRAW,
                    kBtn3);
    // A drop-down list's text is its choice.
    cboOrder_ = control(WC_COMBOBOXW, Say(texts::kOrder).c_str(),
                        WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, kCboOrder);
    SetAccessibleName(cboOrder_, Say(texts::kOrder));
    for (const OrderChoice& choice : kOrders) {
        const auto index = ComboBox_AddString(cboOrder_, Say(choice.text).c_str());
        if (choice.order == session_->Order())
            ComboBox_SetCurSel(cboOrder_, index);
    }

    lst2_ = control(WC_LISTVIEWW, Say(texts::kFoundFiles).c_str(),
                    WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SHOWSELALWAYS |
                        LVS_OWNERDATA,
                    kLst2);
    ListView_SetExtendedListViewStyle(lst2_, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    SetWindowSubclass(lst2_, ListProcedure, 0, reinterpret_cast<DWORD_PTR>(this));
    LVCOLUMNW column{};
    column.mask = LVCF_WIDTH;
    ListView_InsertColumn(lst2_, 0, &column);

    for (const LabelledField& field : kFields) {
        const std::wstring labelText = Say(field.label);
        FitToText(control(WC_STATICW, labelText.c_str(), SS_NOPREFIX, field.labelId));
        const HWND edit = control(
            WC_EDITW, L"", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | ES_READONLY, field.fieldId);
        // A field's text is what it shows: its name is its label's, without the colon.
        std::wstring name = labelText;
        if (name.ends_with(L':'))
            name.pop_back();
        SetAccessibleName(edit, std::move(name));
    }
    lbl5_ =
        control(WC_STATICW, Say(StatusText(kStateBeforeAnyMessage)).c_str(), SS_NOPREFIX, kLbl5);
    FitToText(lbl5_);
    mmo1_ = control(
        WC_EDITW, L"",
        WS_BORDER | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, kMmo1);
    SendMessageW(mmo1_, WM_SETFONT, reinterpret_cast<WPARAM>(textFont_), FALSE);
    SetAccessibleName(mmo1_, Say(texts::kMessageText));
    btnMoreText_ = control(WC_BUTTONW, L"", WS_TABSTOP | BS_PUSHBUTTON, kBtnMoreText);
    ShowWindow(btnMoreText_, SW_HIDE);
    CreateViewControls();
}

void MainWindow::CreateViewControls() {
    const auto control = [this](const wchar_t* windowClass, const std::wstring& text, DWORD style,
                                int id) {
        const HWND made =
            CreateWindowExW(0, windowClass, text.c_str(), WS_CHILD | style, 0, 0, 0, 0, window_,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance_, nullptr);
        if (!made)
            ThrowLastError("cannot create the window's controls");
        SendMessageW(made, WM_SETFONT, reinterpret_cast<WPARAM>(formFont_), FALSE);
        return made;
    };
    // The switch's text is its chosen tab's: it is named for screen readers.
    tabView_ = control(WC_TABCONTROLW, Say(texts::kView), WS_VISIBLE | WS_CLIPSIBLINGS, kTabView);
    SetAccessibleName(tabView_, Say(texts::kView));
    // The tabs as low as the layout's row for the switch.
    TabCtrl_SetPadding(tabView_, Scaled(kTabPadding.cx), Scaled(kTabPadding.cy));
    for (const ViewChoice& choice : kViews) {
        std::wstring text = Say(choice.text);
        TCITEMW tab{};
        tab.mask = TCIF_TEXT;
        tab.pszText = text.data();
        TabCtrl_InsertItem(tabView_, TabCtrl_GetItemCount(tabView_), &tab);
    }

    // The table and the conversations are named by their texts, as the found files' list is, and
    // for screen readers.
    lstMessages_ = control(WC_LISTVIEWW, Say(texts::kMessagesView),
                           WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_OWNERDATA,
                           kLstMessages);
    ListView_SetExtendedListViewStyle(lstMessages_, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    SetWindowSubclass(lstMessages_, ListProcedure, 0, reinterpret_cast<DWORD_PTR>(this));
    SetAccessibleName(lstMessages_, Say(texts::kMessagesView));
    for (std::size_t index = 0; index < kMessageColumns.size(); ++index) {
        std::wstring header = Say(HeaderText(kMessageColumns[index]));
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.pszText = header.data();
        column.cx = Scaled(kMessageColumnWidths[index]);
        ListView_InsertColumn(lstMessages_, static_cast<int>(index), &column);
    }

    lstConversations_ = control(WC_LISTVIEWW, Say(texts::kConversationsView),
                                WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_NOCOLUMNHEADER |
                                    LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_OWNERDATA,
                                kLstConversations);
    ListView_SetExtendedListViewStyle(lstConversations_,
                                      LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    SetAccessibleName(lstConversations_, Say(texts::kConversationsView));
    // The contact, the count of messages and the date of the last.
    for (int index = 0; index < 3; ++index) {
        LVCOLUMNW column{};
        column.mask = LVCF_WIDTH | LVCF_FMT;
        column.fmt = index == 1 ? LVCFMT_RIGHT : LVCFMT_LEFT;
        ListView_InsertColumn(lstConversations_, index, &column);
    }

    // Each item's text is what screen readers say of it; the thread draws its items itself.
    lstThread_ = control(WC_LISTBOXW, L"",
                         WS_BORDER | WS_TABSTOP | WS_VSCROLL | LBS_OWNERDRAWVARIABLE |
                             LBS_HASSTRINGS | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
                         kLstThread);
    SetAccessibleName(lstThread_, Say(texts::kMessageText));

    const HMENU bar = CreateMenu();
    fileMenu_ = CreatePopupMenu();
    viewMenu_ = CreatePopupMenu();
    if (!bar || !fileMenu_ || !viewMenu_)
        ThrowLastError("cannot make the window's menu");
    // The keys are the table's (kKeyBindings): the menus only show them.
    AppendMenuW(fileMenu_, MF_STRING, kN3, (Say(texts::kExport) + L"\tCtrl+E").c_str());
    AppendMenuW(fileMenu_, MF_STRING, kFileAddressBook, Say(texts::kAddressBook).c_str());
    AppendMenuW(fileMenu_, MF_STRING, kFileNoAddressBook, Say(texts::kNoAddressBook).c_str());
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(fileMenu_),
                Say(texts::kFileMenu).c_str());
    for (std::size_t index = 0; index < std::size(kViews); ++index) {
        const std::wstring text = Say(kViews[index].text) + L"\t" + kViewKeys[index];
        AppendMenuW(viewMenu_, MF_STRING, static_cast<UINT_PTR>(kViews[index].command),
                    text.c_str());
    }
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(viewMenu_), Say(texts::kView).c_str());
    SetMenu(window_, bar);
}

void MainWindow::ApplyDpi(UINT dpi) {
    dpi_ = dpi == 0 ? 96 : dpi;
    const std::array<HFONT, 3> previous{formFont_, textFont_, arrowFont_};
    // Debian's fonts-liberation stands in for Times New Roman under wine, with its metrics.
    formFont_ = MakeFont(Scaled(13), L"Times New Roman");
    textFont_ = MakeFont(Scaled(16), L"Times New Roman");
    // Marlett's "5" and "6" are the system's own up and down arrows.
    arrowFont_ = MakeFont(Scaled(13), L"Marlett");
    if (lst2_) {
        EnumChildWindows(
            window_,
            [](HWND child, LPARAM font) {
                SendMessageW(child, WM_SETFONT, static_cast<WPARAM>(font), TRUE);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(formFont_));
        SendMessageW(mmo1_, WM_SETFONT, reinterpret_cast<WPARAM>(textFont_), TRUE);
        for (const int label : kLabels)
            FitToText(GetDlgItem(window_, label));
        for (std::size_t index = 0; index < kMessageColumns.size(); ++index)
            ListView_SetColumnWidth(lstMessages_, static_cast<int>(index),
                                    Scaled(kMessageColumnWidths[index]));
        TabCtrl_SetPadding(tabView_, Scaled(kTabPadding.cx), Scaled(kTabPadding.cy));
    }
    for (const HFONT font : previous)
        DeleteObject(font);
    for (const HBITMAP picture : {saveTextPicture_, revealFilePicture_})
        DeleteObject(picture);
    saveTextPicture_ = BitmapFromXpm(save_text, dpi_);
    revealFilePicture_ = BitmapFromXpm(show_file, dpi_);
}

// Changes the size and keeps the place; LayOut does the opposite for labels, so neither undoes the
// other.
void MainWindow::FitToText(HWND label) const {
    const SIZE extent = TextExtent(label);
    SetWindowPos(label, nullptr, 0, 0, extent.cx + 1, extent.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

WindowLayout MainWindow::CurrentLayout() const {
    RECT client;
    GetClientRect(window_, &client);
    LayoutInput input;
    input.client = {client.right, client.bottom};
    input.scale = dpi_ / 96.0;
    input.tallTreeLayout = tallTreeLayout_;
    input.layoutToggled = layoutToggled_;
    // The thread takes the message text's place and its button's.
    input.moreTextShown = moreCharacters_ > 0 && session_->View() != ListView::Conversations;
    // The shown date whole: its text, the edit's margins, its border and the caret.
    const HWND dateField = GetDlgItem(window_, kEdt5);
    const auto margins = static_cast<DWORD>(SendMessageW(dateField, EM_GETMARGINS, 0, 0));
    input.dateFieldWidth = TextExtent(dateField).cx + LOWORD(margins) + HIWORD(margins) +
                           2 * GetSystemMetrics(SM_CXEDGE) + 1;
    if (matchCountShown_) {
        const SIZE extent = TextExtent(lblMatches_);
        // One pixel more than the text, for the overhang of its last letter.
        input.matchCountText = {extent.cx + 1, extent.cy};
    }
    return LayOutWindow(input);
}

void MainWindow::LayOut() {
    if (!lst2_)
        return;
    RECT client;
    GetClientRect(window_, &client);
    if (client.right <= 0 || client.bottom <= 0)
        return;  // minimised
    const WindowLayout layout = CurrentLayout();
    HDWP places = BeginDeferWindowPos(24);
    const auto place = [&](HWND control, const PixelRect& rect, HWND after = nullptr,
                           UINT flags = 0) {
        if (places) {
            places =
                DeferWindowPos(places, control, after, rect.left, rect.top, rect.width, rect.height,
                               SWP_NOACTIVATE | (after ? 0 : SWP_NOZORDER) | flags);
        }
    };
    place(tv1_, layout.tv1);
    // Below the search field and the order box, which lie on it beside its arrows.
    place(btn3_, layout.btn3, HWND_BOTTOM);
    place(edtSearch_, layout.edtSearch);
    // A drop-down list's height includes its open list.
    PixelRect orderBox = layout.cboOrder;
    orderBox.height += Scaled(kOrderListHeight);
    place(cboOrder_, orderBox);
    place(tabView_, layout.viewSwitch);
    for (const HWND list : {lst2_, lstMessages_, lstConversations_})
        place(list, layout.lst2);
    place(lstThread_, layout.mmo1);
    const std::pair<int, PixelPoint> labels[] = {
        {kLbl1, layout.lbl1}, {kLbl2, layout.lbl2}, {kLbl3, layout.lbl3},
        {kLbl4, layout.lbl4}, {kLbl6, layout.lbl6}, {kLbl5, layout.lbl5},
    };
    for (const auto& [id, corner] : labels)
        place(GetDlgItem(window_, id), {corner.left, corner.top, 0, 0}, nullptr, SWP_NOSIZE);
    const std::pair<int, PixelRect> fields[] = {
        {kEdt1, layout.edt1}, {kEdt2, layout.edt2}, {kEdt3, layout.edt3},
        {kEdt4, layout.edt4}, {kEdt5, layout.edt5},
    };
    for (const auto& [id, rect] : fields)
        place(GetDlgItem(window_, id), rect);
    place(mmo1_, layout.mmo1);
    place(btnMoreText_, layout.btnMoreText);
    if (places)
        EndDeferWindowPos(places);
    PlaceMatchCount(layout);
    FitListColumn();
    FitTableColumns();
    FitConversationColumns();
    // The thread's items are as tall as their texts take at its width.
    RECT thread;
    GetClientRect(lstThread_, &thread);
    if (thread.right != threadWidth_)
        ThreadReset();
    // Every control drawn anew where it now stands, none left half drawn at its old place.
    RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void MainWindow::FitListColumn() const {
    // Its client area leaves out the vertical scroll bar while that shows. A column as wide
    // leaves no horizontal one, whose going may take the vertical one with it: then once more.
    for (int fitting = 0; fitting < 2; ++fitting) {
        RECT client;
        GetClientRect(lst2_, &client);
        if (ListView_GetColumnWidth(lst2_, 0) == client.right)
            return;
        ListView_SetColumnWidth(lst2_, 0, client.right);
    }
}

void MainWindow::btn3Click() {
    tallTreeLayout_ = !tallTreeLayout_;
    layoutToggled_ = true;
    LayOut();
    InvalidateRect(btn3_, nullptr, TRUE);
}

// The button is owner-drawn, so its background, pressed edge and arrows all come from here. The
// device context belongs to the system and gets its former font back at the end.
void MainWindow::DrawLayoutButton(const DRAWITEMSTRUCT& item) const {
    RECT area = item.rcItem;
    FillRect(item.hDC, &area, GetSysColorBrush(COLOR_BTNFACE));
    if (item.itemState & ODS_SELECTED)
        DrawEdge(item.hDC, &area, BDR_SUNKENOUTER, BF_RECT);
    const HGDIOBJ previous = SelectObject(item.hDC, arrowFont_);
    SetBkMode(item.hDC, TRANSPARENT);
    SetTextColor(item.hDC, GetSysColor(COLOR_BTNTEXT));
    // Up while the tree is tall: the click raises the line between the tree and the list.
    DrawTextW(item.hDC, tallTreeLayout_ ? L"5 5 5" : L"6 6 6", -1, &area,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(item.hDC, previous);
}

LRESULT CALLBACK MainWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // WM_NCCREATE carries the argument given to CreateWindowExW, and from here on the window knows
    // its object. Messages sent earlier, such as the first WM_GETMINMAXINFO, find no object and
    // get the default treatment below.
    if (message == WM_NCCREATE) {
        auto* self = static_cast<MainWindow*>(
            reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self)
        return DefWindowProcW(window, message, wParam, lParam);
    // No exception may pass through the system's code that called this.
    try {
        return self->Handle(message, wParam, lParam);
    } catch (const std::exception& error) {
        self->ReportError({"", "", error.what()});
        return 0;
    }
}

LRESULT MainWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case kRunTask: {
            const std::unique_ptr<std::function<void()>> task(
                reinterpret_cast<std::function<void()>*>(lParam));
            (*task)();
            return 0;
        }
        case WM_TIMER: {
            const auto delayed = delayedTasks_.find(wParam);
            if (delayed == delayedTasks_.end())
                break;
            KillTimer(window_, wParam);
            const std::function<void()> task = std::move(delayed->second);
            delayedTasks_.erase(delayed);
            task();
            return 0;
        }
        case kFolderChanged:
            if (watch_->Current(wParam))
                session_->ChosenFolderChanged();
            return 0;
        case WM_INITMENUPOPUP:
            if (reinterpret_cast<HMENU>(wParam) == fileMenu_)
                OfferFileCommands();
            return 0;
        case WM_NOTIFY:
            return Notified(*reinterpret_cast<const NMHDR*>(lParam));
        case WM_COMMAND:
            Command(LOWORD(wParam), HIWORD(wParam));
            return 0;
        case WM_CONTEXTMENU:
            if (reinterpret_cast<HWND>(wParam) != lst2_ &&
                reinterpret_cast<HWND>(wParam) != lstMessages_) {
                break;
            }
            lst2ContextPopup({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, lParam == -1);
            return 0;
        case WM_DRAWITEM:
            if (wParam == kLstThread) {
                DrawThreadItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
                return TRUE;
            }
            if (wParam != kBtn3)
                break;
            DrawLayoutButton(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        case WM_MEASUREITEM: {
            auto& measured = *reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            const std::vector<ThreadItem>& thread = session_->Views().Thread();
            if (wParam != kLstThread || measured.itemID >= thread.size())
                break;
            measured.itemHeight = static_cast<UINT>(ThreadItemHeight(thread[measured.itemID]));
            return TRUE;
        }
        case WM_CTLCOLORSTATIC: {
            // Read-only fields on the window's colour rather than greyed out, and the match count
            // in the grey of the search field's hint.
            const auto context = reinterpret_cast<HDC>(wParam);
            const auto control = reinterpret_cast<HWND>(lParam);
            const int id = GetDlgCtrlID(control);
            const bool field = id == kEdt1 || id == kEdt2 || id == kEdt3 || id == kEdt4 ||
                               id == kEdt5 || id == kMmo1;
            if (!field && control != lblMatches_)
                break;
            SetTextColor(context, GetSysColor(field ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
            SetBkColor(context, GetSysColor(COLOR_WINDOW));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
        }
        case WM_SIZE:
            LayOut();
            return 0;
        case WM_GETMINMAXINFO: {
            RECT frame{0, 0, Scaled(leastSize_.cx), Scaled(leastSize_.cy)};
            AdjustWindowRectExForDpi(&frame, kStyle, TRUE, kExStyle, dpi_);
            reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = {frame.right - frame.left,
                                                                     frame.bottom - frame.top};
            return 0;
        }
        case WM_DPICHANGED: {
            ApplyDpi(HIWORD(wParam));
            const RECT& suggested = *reinterpret_cast<const RECT*>(lParam);
            SetWindowPos(window_, nullptr, suggested.left, suggested.top,
                         suggested.right - suggested.left, suggested.bottom - suggested.top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            LayOut();
            return 0;
        }
        case WM_SETCURSOR:
            if (!busy_ || LOWORD(lParam) != HTCLIENT)
                break;
            SetCursor(LoadCursorW(nullptr, IDC_APPSTARTING));
            return TRUE;
        case WM_DROPFILES: {
            const auto drop = reinterpret_cast<HDROP>(wParam);
            const UINT length = DragQueryFileW(drop, 0, nullptr, 0);
            std::wstring path(length + 1, L'\0');
            path.resize(DragQueryFileW(drop, 0, path.data(), length + 1));
            DragFinish(drop);
            if (!path.empty())
                Open(Utf8FromWide(path));
            return 0;
        }
        case WM_ACTIVATE:
            if (LOWORD(wParam) == WA_INACTIVE)
                lastFocus_ = GetFocus();
            break;
        case WM_SETFOCUS:
            SetFocus(lastFocus_ && IsChild(window_, lastFocus_) ? lastFocus_ : tv1_);
            return 0;
        case WM_CLOSE:
            session_->KeepState(tallTreeLayout_, Placement());
            ShowWindow(window_, SW_HIDE);
            PostQuitMessage(0);
            return 0;
        default:
            break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

LRESULT MainWindow::Notified(const NMHDR& header) {
    if (header.hwndFrom == tabView_ || header.hwndFrom == lstMessages_ ||
        header.hwndFrom == lstConversations_) {
        return ViewNotified(header);
    }
    if (header.hwndFrom == tv1_) {
        const auto& change = reinterpret_cast<const NMTREEVIEWW&>(header);
        if (header.code == NM_CUSTOMDRAW) {
            return DrawTreeItem(reinterpret_cast<const NMTVCUSTOMDRAW&>(header));
        }
        if (header.code == TVN_ITEMEXPANDINGW) {
            folders_->Expanding(change);
        } else if (header.code == TVN_SELCHANGEDW && !quietTree_) {
            session_->ChooseFolder(change.itemNew.hItem
                                       ? std::optional(folders_->PathOf(change.itemNew.hItem))
                                       : std::nullopt);
        }
        return 0;
    }
    if (header.hwndFrom != lst2_)
        return 0;
    if (header.code == LVN_GETDISPINFOW) {
        LVITEMW& item =
            const_cast<NMLVDISPINFOW&>(reinterpret_cast<const NMLVDISPINFOW&>(header)).item;
        const ListedFiles& listed = session_->Listed();
        if ((item.mask & LVIF_TEXT) && item.cchTextMax > 0 && item.iItem >= 0 &&
            static_cast<std::size_t>(item.iItem) < listed.size()) {
            const std::wstring text = WideFromUtf8(listed[static_cast<std::size_t>(item.iItem)]);
            const std::size_t length =
                std::min(text.size(), static_cast<std::size_t>(item.cchTextMax) - 1);
            text.copy(item.pszText, length);
            item.pszText[length] = L'\0';
        }
    } else if (header.code == NM_CUSTOMDRAW) {
        return DrawListRow(reinterpret_cast<const NMLVCUSTOMDRAW&>(header));
    } else if (header.code == LVN_ITEMCHANGED) {
        // A click sets the focus before it selects: a newly selected row is what tells that the
        // user picked another file.
        const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
        if (!refillingList_ && (change.uChanged & LVIF_STATE) &&
            ((change.uNewState ^ change.uOldState) & LVIS_SELECTED)) {
            ListSelectionChanged();
            MarkSelectedFileInView();
        }
    } else if (header.code == LVN_ODSTATECHANGED) {
        // A Shift click selects a range of the list's rows in one change.
        const auto& change = reinterpret_cast<const NMLVODSTATECHANGE&>(header);
        if (!refillingList_ && ((change.uNewState ^ change.uOldState) & LVIS_SELECTED))
            ListSelectionChanged();
    }
    return 0;
}

LRESULT MainWindow::DrawTreeItem(const NMTVCUSTOMDRAW& draw) const {
    if (draw.nmcd.dwDrawStage == CDDS_PREPAINT)
        return CDRF_NOTIFYITEMDRAW;
    // The chosen folder stays marked, as the selected row does, while the tree lacks the focus.
    if (draw.nmcd.dwDrawStage == CDDS_ITEMPREPAINT && GetFocus() != tv1_ &&
        (draw.nmcd.uItemState & CDIS_SELECTED)) {
        auto& colours = const_cast<NMTVCUSTOMDRAW&>(draw);
        colours.clrText = GetSysColor(COLOR_WINDOWTEXT);
        colours.clrTextBk = InactiveSelectionColour();
    }
    return CDRF_DODEFAULT;
}

LRESULT MainWindow::DrawListRow(const NMLVCUSTOMDRAW& draw) const {
    if (draw.nmcd.dwDrawStage == CDDS_PREPAINT)
        return CDRF_NOTIFYITEMDRAW;
    if (draw.nmcd.dwDrawStage != CDDS_ITEMPREPAINT)
        return CDRF_DODEFAULT;
    const int row = static_cast<int>(draw.nmcd.dwItemSpec);
    const ListedFiles& listed = session_->Listed();
    if (row < 0 || static_cast<std::size_t>(row) >= listed.size())
        return CDRF_DODEFAULT;
    const bool selected = ListView_GetItemState(lst2_, row, LVIS_SELECTED) & LVIS_SELECTED;
    const bool focused = GetFocus() == lst2_;
    RECT area;
    ListView_GetItemRect(lst2_, row, &area, LVIR_BOUNDS);
    const COLORREF background = !selected ? GetSysColor(COLOR_WINDOW)
                                : focused ? GetSysColor(COLOR_HIGHLIGHT)
                                          : InactiveSelectionColour();
    const HBRUSH brush = CreateSolidBrush(background);
    FillRect(draw.nmcd.hdc, &area, brush);
    DeleteObject(brush);
    SetBkMode(draw.nmcd.hdc, TRANSPARENT);
    SetTextColor(draw.nmcd.hdc,
                 GetSysColor(selected && focused ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    if (focused && (ListView_GetItemState(lst2_, row, LVIS_FOCUSED) & LVIS_FOCUSED))
        DrawFocusRect(draw.nmcd.hdc, &area);
    area.left += Scaled(2);
    area.right -= Scaled(2);
    // A path too long for the row loses its middle, as in the Qt window, not the file's name.
    const HDC context = draw.nmcd.hdc;
    const std::wstring text = WideFromUtf8(ElidedPath(
        listed[static_cast<std::size_t>(row)], area.right - area.left,
        [context](std::string_view piece) {
            const std::wstring wide = WideFromUtf8(piece);
            SIZE extent{};
            GetTextExtentPoint32W(context, wide.c_str(), static_cast<int>(wide.size()), &extent);
            return static_cast<int>(extent.cx);
        }));
    DrawTextW(context, text.c_str(), static_cast<int>(text.size()), &area,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    return CDRF_SKIPDEFAULT;
}

void MainWindow::Command(int id, int code) {
    switch (id) {
        case kBtn3:
            if (code == BN_CLICKED)
                btn3Click();
            break;
        case kEdtSearch:
            if (code == EN_CHANGE)
                session_->SetSearchText(Utf8FromWide(TextOf(edtSearch_)));
            break;
        case kCboOrder:
            if (code == CBN_SELCHANGE) {
                const auto index = ComboBox_GetCurSel(cboOrder_);
                if (index >= 0 && static_cast<std::size_t>(index) < std::size(kOrders))
                    session_->SetOrder(kOrders[index].order);
            }
            break;
        case kBtnMoreText:
            if (code == BN_CLICKED) {
                session_->ShowNextTextPart();
                SetFocus(mmo1_);
            }
            break;
        case kN1:
            session_->SaveAsText();
            break;
        case kLstThread:
            if (code == LBN_SELCHANGE && !refillingViews_)
                ChooseThreadItem(SendMessageW(lstThread_, LB_GETCURSEL, 0, 0));
            break;
        case kViewFiles:
        case kViewMessages:
        case kViewConversations:
            session_->SetView(kViews[id - kViewFiles].view);
            break;
        case kN2:
            if (const std::optional<std::string> file = session_->FileToReveal())
                Reveal(*file);
            break;
        case kN3:
            ExportClick();
            break;
        case kFileAddressBook:
            if (const std::optional<std::string> book = askForAddressBook_
                                                            ? askForAddressBook_(window_)
                                                            : AskForAddressBook(window_, language_))
                session_->SetAddressBook(book);
            break;
        case kFileNoAddressBook:
            session_->SetAddressBook(std::nullopt);
            break;
        default:
            break;
    }
}

HMENU MainWindow::MakeListMenu() const {
    if (!session_->ListMenuOffered())
        return nullptr;
    const HMENU menu = CreatePopupMenu();
    if (!menu)
        ThrowLastError("cannot make the list's menu");
    const struct {
        MenuCommand command;
        InterfaceText text;
        HBITMAP picture;
        bool enabled;
    } items[] = {
        {kN1, texts::kSaveAsText, saveTextPicture_, session_->SaveAsTextOffered()},
        {kN2, texts::kRevealFile, revealFilePicture_, true},
        {kN3, texts::kExport, nullptr, session_->ExportOffered()},
    };
    for (const auto& [command, entry, picture, enabled] : items) {
        std::wstring text = Say(entry);
        MENUITEMINFOW item{};
        item.cbSize = sizeof item;
        item.fMask = MIIM_ID | MIIM_STRING | MIIM_STATE | MIIM_BITMAP;
        item.wID = static_cast<UINT>(command);
        item.dwTypeData = text.data();
        item.fState = enabled ? MFS_ENABLED : MFS_GRAYED;
        item.hbmpItem = picture;
        InsertMenuItemW(menu, static_cast<UINT>(GetMenuItemCount(menu)), TRUE, &item);
    }
    return menu;
}

void MainWindow::ListSelectionChanged() {
    std::vector<std::size_t> rows;
    for (int row = ListView_GetNextItem(lst2_, -1, LVNI_SELECTED); row >= 0;
         row = ListView_GetNextItem(lst2_, row, LVNI_SELECTED)) {
        rows.push_back(static_cast<std::size_t>(row));
    }
    session_->RowsSelected(std::move(rows));
    session_->ShowSelected();
}

void MainWindow::TableSelectionChanged() {
    std::vector<std::size_t> rows;
    for (int row = ListView_GetNextItem(lstMessages_, -1, LVNI_SELECTED); row >= 0;
         row = ListView_GetNextItem(lstMessages_, row, LVNI_SELECTED)) {
        rows.push_back(static_cast<std::size_t>(row));
    }
    // The focused row's message shows, the first selected one's when the focus is elsewhere.
    const int focused = ListView_GetNextItem(lstMessages_, -1, LVNI_FOCUSED);
    if (focused >= 0 &&
        (ListView_GetItemState(lstMessages_, focused, LVIS_SELECTED) & LVIS_SELECTED)) {
        session_->Views().SelectMessageRow(static_cast<std::size_t>(focused));
    } else if (!rows.empty()) {
        session_->Views().SelectMessageRow(rows.front());
    }
    session_->MessageRowsSelected(rows);
}

void MainWindow::OfferFileCommands() const {
    EnableMenuItem(fileMenu_, kN3, session_->ExportOffered() ? MF_ENABLED : MF_GRAYED);
    EnableMenuItem(fileMenu_, kFileNoAddressBook,
                   session_->AddressBookPath() ? MF_ENABLED : MF_GRAYED);
}

void MainWindow::ExportClick() {
    if (!session_->ExportOffered())
        return;
    const std::optional<ExportRequest> request =
        askForExport_ ? askForExport_(window_) : AskForExport(window_, language_);
    if (!request)
        return;
    exportProgress_ = std::make_unique<ExportProgressWindow>(window_, language_,
                                                             [this] { session_->CancelExport(); });
    session_->Export(*request, {[this](const ExportProgress& progress) {
                                    if (exportProgress_)
                                        exportProgress_->Show(progress);
                                },
                                [this](const ExportSummary& summary) { ExportFinished(summary); }});
}

void MainWindow::ExportFinished(const ExportSummary& summary) {
    exportProgress_.reset();
    if (summary.failure) {
        ReportError(*summary.failure);
        return;
    }
    const std::wstring text = SummaryText(summary, language_);
    const std::wstring details = SummaryDetails(summary, language_);
    const bool offerFile = !summary.cancelled;
    const SummaryChoice picked =
        showExportSummary_ ? showExportSummary_(text, details, offerFile)
                           : ShowExportSummary(window_, language_, text, details, offerFile);
    if (picked == SummaryChoice::Open) {
        std::wstring target = WideFromUtf8(summary.target);
        std::replace(target.begin(), target.end(), L'/', L'\\');
        ShellExecuteW(window_, L"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    } else if (picked == SummaryChoice::ShowInFolder) {
        Reveal(summary.target);
    }
}

void MainWindow::Reveal(const std::string& file) {
    // Without a file manager that answers, the user learns where the folder is.
    if (const std::optional<std::string> reason = RevealFile(file, revealInShell_))
        ReportError(FolderNotShown(file, *reason));
}

void MainWindow::lst2ContextPopup(POINT screenPoint, bool fromKeyboard) {
    const std::unique_ptr<std::remove_pointer_t<HMENU>, MenuDestroyer> menu(MakeListMenu());
    if (!menu)
        return;
    if (fromKeyboard) {
        screenPoint = {0, 0};
        ClientToScreen(ShownList(), &screenPoint);
    }
    const int picked =
        pickFromMenu_
            ? pickFromMenu_(menu.get(), screenPoint)
            : static_cast<int>(TrackPopupMenuEx(
                  menu.get(), TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD,
                  screenPoint.x, screenPoint.y, window_, nullptr));
    if (picked != 0)
        Command(picked, 0);
}

LRESULT CALLBACK MainWindow::ListProcedure(HWND list, UINT message, WPARAM wParam, LPARAM lParam,
                                           UINT_PTR, DWORD_PTR self) {
    try {
        if (const std::optional<LRESULT> handled =
                reinterpret_cast<MainWindow*>(self)->ListPointer(list, message, lParam)) {
            return *handled;
        }
    } catch (const std::exception& error) {
        reinterpret_cast<MainWindow*>(self)->ReportError({"", "", error.what()});
        return 0;
    }
    return DefSubclassProc(list, message, wParam, lParam);
}

std::optional<LRESULT> MainWindow::ListPointer(HWND list, UINT message, LPARAM lParam) {
    const bool left = message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK;
    const bool right = message == WM_RBUTTONDOWN || message == WM_RBUTTONDBLCLK;
    if (left || right) {
        LVHITTESTINFO hit{};
        hit.pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        const bool onRow = ListView_HitTest(list, &hit) >= 0 && (hit.flags & LVHT_ONITEM);
        if (ListPressSelects(left ? MouseButton::Left : MouseButton::Right, onRow))
            return std::nullopt;
        // Kept from the list, which would select the row under a right click, or clear the
        // selection below the rows; the press still gives it the focus.
        SetFocus(list);
        return 0;
    }
    if (message == WM_RBUTTONUP) {
        // The list took no press to ask for its menu by itself.
        POINT screenPoint{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(list, &screenPoint);
        lst2ContextPopup(screenPoint, false);
        return 0;
    }
    return std::nullopt;
}

std::optional<Control> MainWindow::ControlOf(HWND control) const {
    for (const auto& [which, id] : kTabStops) {
        const HWND stop = StopControl(which);
        if (control == stop || IsChild(stop, control))
            return which;
    }
    return std::nullopt;
}

HWND MainWindow::StopControl(Control control) const {
    if (control == Control::FoundList)
        return ShownList();
    if (control == Control::MessageText && session_->View() == ListView::Conversations)
        return lstThread_;
    return GetDlgItem(window_, ControlIdOf(control));
}

HWND MainWindow::ShownList() const {
    switch (session_->View()) {
        case ListView::Files:
            break;
        case ListView::Messages:
            return lstMessages_;
        case ListView::Conversations:
            return lstConversations_;
    }
    return lst2_;
}

void MainWindow::FocusControl(Control control) {
    const HWND stop = StopControl(control);
    SetFocus(stop);
    // A one-line field gives its text whole, as the dialog manager does, so that typing replaces
    // it; the message text keeps its place.
    const bool oneLineField = control == Control::FolderField || control == Control::KindField ||
                              control == Control::SenderField ||
                              control == Control::RecipientField || control == Control::DateField ||
                              control == Control::SearchField;
    if (oneLineField)
        Edit_SetSel(stop, 0, -1);
}

bool MainWindow::DoKeyAction(KeyAction action, std::optional<Control> focused) {
    switch (action) {
        case KeyAction::None:
            return false;
        case KeyAction::NextControl:
        case KeyAction::PreviousControl: {
            const Control next = NextInTabOrder(
                focused, action == KeyAction::PreviousControl, [this](Control control) {
                    const HWND stop = StopControl(control);
                    return IsWindowVisible(stop) && IsWindowEnabled(stop);
                });
            FocusControl(next);
            session_->TabbedTo(next);
            return true;
        }
        case KeyAction::FocusSearchField:
            FocusControl(Control::SearchField);
            return true;
        case KeyAction::EmptySearchField:
            SetWindowTextW(edtSearch_, L"");
            SetFocus(ShownList());
            return true;
        case KeyAction::FocusList:
            SetFocus(ShownList());
            return true;
        case KeyAction::ShowListMenu:
            lst2ContextPopup({}, true);
            return true;
        case KeyAction::SelectAllRows:
            if (session_->View() == ListView::Messages) {
                ListView_SetItemState(lstMessages_, -1, LVIS_SELECTED, LVIS_SELECTED);
            } else if (session_->View() == ListView::Files) {
                ListView_SetItemState(lst2_, -1, LVIS_SELECTED, LVIS_SELECTED);
            }
            return true;
        case KeyAction::Export:
            ExportClick();
            return true;
        case KeyAction::ShowFilesView:
        case KeyAction::ShowMessagesView:
        case KeyAction::ShowConversationsView:
            session_->SetView(*ViewOfKeyAction(action));
            return true;
    }
    return false;
}

bool MainWindow::PreTranslate(MSG& message) {
    // The window's own keys go by the one table, before any control, such as the message text
    // that would keep Tab, or the dialog manager, takes them; F10 comes as a system key.
    if ((message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN) &&
        (message.hwnd == window_ || IsChild(window_, message.hwnd))) {
        if (const std::optional<Key> key = TableKey(message.wParam)) {
            const Modifiers modifiers = HeldModifiers();
            const std::optional<Control> focused = ControlOf(message.hwnd);
            if (DoKeyAction(ActionOfKey(*key, modifiers, focused), focused))
                return true;
        }
    }
    // The release of a key that opened the list's menu would open it again where the system
    // makes a menu request of it.
    if ((message.message == WM_KEYUP || message.message == WM_SYSKEYUP) &&
        IsChild(window_, message.hwnd)) {
        if (const std::optional<Key> key = TableKey(message.wParam)) {
            const Modifiers modifiers = HeldModifiers();
            if (ActionOfKey(*key, modifiers, ControlOf(message.hwnd)) == KeyAction::ShowListMenu)
                return true;
        }
    }
    return IsDialogMessageW(window_, &message);
}

void MainWindow::ShowMatchCountText() {
    if (matchCountShown_) {
        std::wstring text = Text(texts::kMatchCount, language_,
                                 {std::to_wstring(matchCountShown_->matching),
                                  std::to_wstring(matchCountShown_->total)});
        // Files not looked at yet may match too.
        if (!matchCountShown_->complete)
            text += L'\u2026';
        SetWindowTextW(lblMatches_, text.c_str());
    }
    PlaceMatchCount(CurrentLayout());
}

void MainWindow::PlaceMatchCount(const WindowLayout& layout) {
    if (matchCountShown_) {
        const PixelRect& count = layout.lblMatches;
        SetWindowPos(lblMatches_, HWND_TOP, count.left, count.top, count.width, count.height,
                     SWP_NOACTIVATE | SWP_SHOWWINDOW);
        // Drawn whole, not only where its text grew.
        InvalidateRect(lblMatches_, nullptr, TRUE);
    } else {
        ShowWindow(lblMatches_, SW_HIDE);
    }
    SendMessageW(edtSearch_, EM_SETMARGINS, EC_RIGHTMARGIN,
                 MAKELPARAM(0, layout.searchRightMargin));
}

std::optional<WindowPlacement> MainWindow::Placement() const {
    WINDOWPLACEMENT where{};
    where.length = sizeof where;
    if (!GetWindowPlacement(window_, &where))
        return std::nullopt;
    RECT frame{0, 0, 0, 0};
    AdjustWindowRectExForDpi(&frame, kStyle, TRUE, kExStyle, dpi_);
    const RECT& normal = where.rcNormalPosition;
    return WindowPlacement{
        normal.left, normal.top, normal.right - normal.left - (frame.right - frame.left),
        normal.bottom - normal.top - (frame.bottom - frame.top), IsZoomed(window_) != FALSE};
}

bool MainWindow::Open(const std::string& path) {
    return session_->Open(path);
}

void MainWindow::OpenAtStart(const std::optional<std::string>& path) {
    session_->OpenAtStart(path, UserHomeFolder());
}

// Without a delay the task is posted and may come from any thread. With one it has to be asked for
// on the window's thread, because nextTimer_ and delayedTasks_ have no lock and a timer is set by
// the thread that owns the window.
void MainWindow::RunOnWindowThread(std::function<void()> task, std::chrono::milliseconds delay) {
    if (delay.count() == 0) {
        // From any thread; a task the window can no longer take is dropped.
        auto* handed = new std::function<void()>(std::move(task));
        // Once posted, the function belongs to the message: Handle frees it after running it, or
        // the destructor does if it is still waiting.
        if (!PostMessageW(window_, kRunTask, 0, reinterpret_cast<LPARAM>(handed)))
            delete handed;
        return;
    }
    const UINT_PTR timer = nextTimer_++;
    // Stored before the timer starts, so WM_TIMER finds it. If no timer can be set, the task is
    // dropped.
    delayedTasks_.emplace(timer, std::move(task));
    if (!SetTimer(window_, timer, static_cast<UINT>(delay.count()), nullptr))
        delayedTasks_.erase(timer);
}

void MainWindow::ListReset() {
    refillingList_ = true;
    ListView_SetItemState(lst2_, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_SetItemCountEx(lst2_, static_cast<int>(session_->Listed().size()), 0);
    if (session_->Listed().size() > 0)
        ListView_EnsureVisible(lst2_, 0, FALSE);
    FitListColumn();
    refillingList_ = false;
    session_->RowsSelected({});
}

void MainWindow::RowsAppended(std::size_t) {
    ListView_SetItemCountEx(lst2_, static_cast<int>(session_->Listed().size()),
                            LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
    FitListColumn();
}

void MainWindow::SelectListRow(int row) {
    // The row alone: the list selects many. The others go unheard, and the list tells the
    // session of the new selection before this returns.
    refillingList_ = true;
    ListView_SetItemState(lst2_, -1, 0, LVIS_SELECTED);
    refillingList_ = false;
    ListView_SetItemState(lst2_, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_SetSelectionMark(lst2_, row);
    ListView_EnsureVisible(lst2_, row, FALSE);
}

void MainWindow::ScrollListRowToTop(int row) {
    RECT item;
    if (!ListView_GetItemRect(lst2_, 0, &item, LVIR_BOUNDS))
        return;
    ListView_Scroll(lst2_, 0, (row - ListView_GetTopIndex(lst2_)) * (item.bottom - item.top));
}

std::optional<int> MainWindow::ListTopRow() const {
    if (ListView_GetItemCount(lst2_) == 0)
        return std::nullopt;
    return ListView_GetTopIndex(lst2_);
}

std::optional<int> MainWindow::SelectedListRow() const {
    // Of many selected rows, the one the user clicked last (the focused one) shows its message.
    const int focused = ListView_GetNextItem(lst2_, -1, LVNI_FOCUSED | LVNI_SELECTED);
    if (focused >= 0)
        return focused;
    const int row = ListView_GetNextItem(lst2_, -1, LVNI_SELECTED);
    return row >= 0 ? std::optional(row) : std::nullopt;
}

void MainWindow::ChooseFolderInView(const std::string& folder) {
    // Selecting the folder's item chooses it, as the user's click does, when it changes.
    if (const HTREEITEM item = folders_->Reveal(folder)) {
        TreeView_SelectItem(tv1_, item);
        TreeView_EnsureVisible(tv1_, item);
        return;
    }
    // A folder the tree does not reach, such as on a network share, is chosen all the same.
    quietTree_ = true;
    TreeView_SelectItem(tv1_, nullptr);
    quietTree_ = false;
    session_->ChooseFolder(folder);
}

void MainWindow::ShowTitle(const std::string& title) {
    SetWindowTextW(window_, WideFromUtf8(title).c_str());
}

void MainWindow::WatchFolder(const std::optional<std::string>& folder) {
    watch_->Watch(folder);
}

void MainWindow::ChosenFolderLookedAt(bool refilled) {
    if (folderLooked_)
        folderLooked_(refilled);
}

void MainWindow::ShowMessageFields(const MessageFields& fields) {
    const std::pair<int, const std::string*> shown[] = {
        {kEdt1, &fields.folder},    {kEdt2, &fields.kind},     {kEdt3, &fields.sender},
        {kEdt4, &fields.recipient}, {kEdt5, &fields.dateTime},
    };
    for (const auto& [id, text] : shown)
        SetDlgItemTextW(window_, id, WideFromUtf8(*text).c_str());
    // The status in the interface's language: in Russian the phone's own words, as the core has
    // them.
    SetWindowTextW(lbl5_, fields.state ? Say(StatusText(*fields.state)).c_str()
                                       : WideFromUtf8(fields.status).c_str());
    FitToText(lbl5_);
    SetWindowTextW(mmo1_, WithControlLineBreaks(fields.text).c_str());
    moreCharacters_ = fields.moreCharacters;
    ShowMoreTextNote();
    LayOut();
}

void MainWindow::ShowMoreTextNote() {
    SetWindowTextW(btnMoreText_,
                   Text(texts::kMoreTextNote, language_, {GroupedNumber(moreCharacters_)}).c_str());
    // A hidden button would keep the keyboard's focus where nothing shows it.
    if (moreCharacters_ == 0 && GetFocus() == btnMoreText_)
        SetFocus(mmo1_);
    // The thread takes the text's place and its button's in the conversations' view.
    const bool shown = moreCharacters_ > 0 && session_->View() != ListView::Conversations;
    ShowWindow(btnMoreText_, shown ? SW_SHOWNA : SW_HIDE);
}

void MainWindow::SetBusy(bool busy) {
    busy_ = busy;
    // The cursor changes at once where it stands over the window, not at the next move.
    POINT cursor;
    if (!GetCursorPos(&cursor))
        return;
    const HWND under = WindowFromPoint(cursor);
    if (under == window_ || IsChild(window_, under)) {
        // Sent to the window under the cursor as if the mouse had moved there. A child's default
        // handling passes the message up to its parent, so it ends in Handle's WM_SETCURSOR case,
        // which reads busy_.
        SendMessageW(under, WM_SETCURSOR, reinterpret_cast<WPARAM>(under),
                     MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    }
}

void MainWindow::ShowMatchCount(const std::optional<MatchCount>& count) {
    // Kept as well as shown, because LayOut has to place the count anew whenever the search field
    // moves.
    matchCountShown_ = count;
    ShowMatchCountText();
}

void MainWindow::ReportError(const Failure& failure) {
    const std::wstring text = FailureText(failure, language_);
    if (showFailure_) {
        showFailure_(text);
    } else {
        MessageBoxW(window_, text.c_str(), L"Varnok", MB_OK | MB_ICONERROR);
    }
}

LRESULT MainWindow::ViewNotified(const NMHDR& header) {
    MessageViews& views = session_->Views();
    if (header.hwndFrom == tabView_) {
        const int index = TabCtrl_GetCurSel(tabView_);
        if (header.code == TCN_SELCHANGE && index >= 0 &&
            static_cast<std::size_t>(index) < std::size(kViews)) {
            session_->SetView(kViews[index].view);
        }
        return 0;
    }
    const bool table = header.hwndFrom == lstMessages_;
    if (header.code == LVN_GETDISPINFOW) {
        LVITEMW& item =
            const_cast<NMLVDISPINFOW&>(reinterpret_cast<const NMLVDISPINFOW&>(header)).item;
        if (!(item.mask & LVIF_TEXT) || item.cchTextMax <= 0 || item.iItem < 0)
            return 0;
        const auto row = static_cast<std::size_t>(item.iItem);
        std::wstring text;
        if (table && static_cast<std::size_t>(item.iSubItem) < kMessageColumns.size()) {
            text = WideFromUtf8(views.MessageCell(row, kMessageColumns[item.iSubItem]));
        } else if (!table && row < views.ConversationCount()) {
            const ConversationRow conversation = views.ConversationAt(row);
            text = item.iSubItem == 0   ? WideFromUtf8(conversation.contact)
                   : item.iSubItem == 1 ? std::to_wstring(conversation.messages)
                                        : WideFromUtf8(conversation.lastDate);
        }
        const std::size_t length =
            std::min(text.size(), static_cast<std::size_t>(item.cchTextMax) - 1);
        text.copy(item.pszText, length);
        item.pszText[length] = L'\0';
    } else if (header.code == NM_CUSTOMDRAW) {
        // The selected row stays marked while the list lacks the focus, as the found files' does.
        auto& draw = const_cast<NMLVCUSTOMDRAW&>(reinterpret_cast<const NMLVCUSTOMDRAW&>(header));
        if (draw.nmcd.dwDrawStage == CDDS_PREPAINT)
            return CDRF_NOTIFYITEMDRAW;
        const int row = static_cast<int>(draw.nmcd.dwItemSpec);
        if (draw.nmcd.dwDrawStage == CDDS_ITEMPREPAINT && GetFocus() != header.hwndFrom &&
            (ListView_GetItemState(header.hwndFrom, row, LVIS_SELECTED) & LVIS_SELECTED)) {
            draw.nmcd.uItemState &= ~static_cast<UINT>(CDIS_SELECTED);
            draw.clrText = GetSysColor(COLOR_WINDOWTEXT);
            draw.clrTextBk = InactiveSelectionColour();
        }
        return CDRF_DODEFAULT;
    } else if (header.code == LVN_COLUMNCLICK && table) {
        const auto column =
            static_cast<std::size_t>(reinterpret_cast<const NMLISTVIEW&>(header).iSubItem);
        if (column < kMessageColumns.size())
            views.SortMessagesBy(kMessageColumns[column]);
    } else if (header.code == LVN_ITEMCHANGED && !refillingViews_) {
        // A row newly selected is the user's choice, as in the found files' list; the table
        // selects many, with Ctrl and Shift clicks and Ctrl+A (iItem -1).
        const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
        if (table && (change.uChanged & LVIF_STATE) &&
            ((change.uNewState ^ change.uOldState) & LVIS_SELECTED)) {
            TableSelectionChanged();
        } else if (!table && (change.uChanged & LVIF_STATE) && (change.uNewState & LVIS_SELECTED) &&
                   !(change.uOldState & LVIS_SELECTED) && change.iItem >= 0) {
            views.ChooseConversation(static_cast<std::size_t>(change.iItem));
        }
    } else if (header.code == LVN_ODSTATECHANGED && table && !refillingViews_) {
        // A Shift click selects a range of the table's rows in one change.
        const auto& change = reinterpret_cast<const NMLVODSTATECHANGE&>(header);
        if ((change.uNewState ^ change.uOldState) & LVIS_SELECTED)
            TableSelectionChanged();
    }
    return 0;
}

void MainWindow::ShowView(ListView view) {
    const std::pair<HWND, bool> lists[] = {
        {lst2_, view == ListView::Files},
        {lstMessages_, view == ListView::Messages},
        {lstConversations_, view == ListView::Conversations},
        {lstThread_, view == ListView::Conversations},
        {mmo1_, view != ListView::Conversations},
    };
    for (const auto& [control, shown] : lists)
        ShowWindow(control, shown ? SW_SHOWNA : SW_HIDE);
    ShowMoreTextNote();
    const ViewChoice& choice = ChoiceOf(view);
    TabCtrl_SetCurSel(tabView_, static_cast<int>(&choice - kViews));
    CheckMenuRadioItem(viewMenu_, kViewFiles, kViewConversations, choice.command, MF_BYCOMMAND);
    // The rows, the choice and the selection as the views have them now.
    MessageRowsReset();
    ConversationsReset();
    ThreadReset();
    // The keyboard's focus does not stay on a control now hidden.
    const HWND focus = GetFocus();
    if (focus && IsChild(window_, focus) && !IsWindowVisible(focus))
        SetFocus(ShownList());
}

void MainWindow::MessageRowsReset() {
    const MessageViews& views = session_->Views();
    refillingViews_ = true;
    ListView_SetItemState(lstMessages_, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_SetItemCountEx(lstMessages_, static_cast<int>(views.MessageRowCount()),
                            LVSICF_NOSCROLL);
    // A new order starts at its first row, unless the selected file's row is elsewhere.
    if (const std::optional<std::size_t> row = views.SelectedMessageRow()) {
        const int selected = static_cast<int>(*row);
        ListView_SetItemState(lstMessages_, selected, LVIS_SELECTED | LVIS_FOCUSED,
                              LVIS_SELECTED | LVIS_FOCUSED);
        ListView_SetSelectionMark(lstMessages_, selected);
        ListView_EnsureVisible(lstMessages_, selected, FALSE);
    } else if (views.MessageRowCount() > 0) {
        ListView_EnsureVisible(lstMessages_, 0, FALSE);
    }
    MarkSortColumn();
    refillingViews_ = false;
    // What stays selected after the reset is what an export takes.
    std::vector<std::size_t> rows;
    if (const std::optional<std::size_t> row = views.SelectedMessageRow())
        rows.push_back(*row);
    session_->MessageRowsSelected(rows);
}

void MainWindow::ChooseThreadItem(LRESULT item) {
    MessageViews& views = session_->Views();
    const std::vector<ThreadItem>& thread = views.Thread();
    if (item < 0 || static_cast<std::size_t>(item) >= thread.size())
        return;
    auto chosen = static_cast<std::size_t>(item);
    // A day's heading is no message: it stands for the day's first message, but for the step up
    // onto it from that message, which goes on to the message before it.
    if (thread[chosen].kind == ThreadItem::Kind::Day) {
        const std::optional<std::size_t> before = views.ChosenThreadItem();
        if (before == chosen + 1 && chosen > 0) {
            --chosen;
        } else if (chosen + 1 < thread.size()) {
            ++chosen;
        }
    }
    views.ChooseThreadMessage(chosen);
    const std::optional<std::size_t> shown = views.ChosenThreadItem();
    SendMessageW(lstThread_, LB_SETCURSEL,
                 shown ? static_cast<WPARAM>(*shown) : static_cast<WPARAM>(-1), 0);
}

void MainWindow::MarkSelectedFileInView() {
    const MessageViews& views = session_->Views();
    refillingViews_ = true;
    if (session_->View() == ListView::Messages) {
        const std::optional<std::size_t> row = views.SelectedMessageRow();
        if (!row) {
            ListView_SetItemState(lstMessages_, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
        } else if (!(ListView_GetItemState(lstMessages_, static_cast<int>(*row), LVIS_SELECTED) &
                     LVIS_SELECTED)) {
            const int selected = static_cast<int>(*row);
            ListView_SetItemState(lstMessages_, selected, LVIS_SELECTED | LVIS_FOCUSED,
                                  LVIS_SELECTED | LVIS_FOCUSED);
            ListView_SetSelectionMark(lstMessages_, selected);
            ListView_EnsureVisible(lstMessages_, selected, FALSE);
        }
    } else if (session_->View() == ListView::Conversations) {
        const std::optional<std::size_t> chosen = views.ChosenThreadItem();
        SendMessageW(lstThread_, LB_SETCURSEL,
                     chosen ? static_cast<WPARAM>(*chosen) : static_cast<WPARAM>(-1), 0);
    }
    refillingViews_ = false;
}

void MainWindow::MarkSortColumn() const {
    const MessageSort& sort = session_->Views().SortOfMessages();
    const HWND header = ListView_GetHeader(lstMessages_);
    for (std::size_t index = 0; index < kMessageColumns.size(); ++index) {
        HDITEMW item{};
        item.mask = HDI_FORMAT;
        Header_GetItem(header, static_cast<int>(index), &item);
        item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
        if (sort.column == kMessageColumns[index])
            item.fmt |= sort.reversed ? HDF_SORTDOWN : HDF_SORTUP;
        Header_SetItem(header, static_cast<int>(index), &item);
    }
}

void MainWindow::ConversationsReset() {
    const MessageViews& views = session_->Views();
    refillingViews_ = true;
    ListView_SetItemState(lstConversations_, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_SetItemCountEx(lstConversations_, static_cast<int>(views.ConversationCount()),
                            LVSICF_NOSCROLL);
    if (const std::optional<std::size_t> chosen = views.ChosenConversation()) {
        const int row = static_cast<int>(*chosen);
        ListView_SetItemState(lstConversations_, row, LVIS_SELECTED | LVIS_FOCUSED,
                              LVIS_SELECTED | LVIS_FOCUSED);
        ListView_SetSelectionMark(lstConversations_, row);
        ListView_EnsureVisible(lstConversations_, row, FALSE);
    }
    FitConversationColumns();
    refillingViews_ = false;
}

void MainWindow::FitTableColumns() const {
    RECT client;
    GetClientRect(lstMessages_, &client);
    int others = 0;
    for (std::size_t index = 0; index + 1 < kMessageColumns.size(); ++index)
        others += ListView_GetColumnWidth(lstMessages_, static_cast<int>(index));
    const int text = static_cast<int>(kMessageColumns.size()) - 1;
    ListView_SetColumnWidth(
        lstMessages_, text,
        std::max<int>(Scaled(kMessageColumnWidths[text]), client.right - others));
}

void MainWindow::FitConversationColumns() const {
    RECT client;
    GetClientRect(lstConversations_, &client);
    const int count = Scaled(kConversationCountWidth);
    const int date = Scaled(kConversationDateWidth);
    ListView_SetColumnWidth(lstConversations_, 0, std::max<int>(0, client.right - count - date));
    ListView_SetColumnWidth(lstConversations_, 1, count);
    ListView_SetColumnWidth(lstConversations_, 2, date);
}

void MainWindow::ThreadReset() {
    const std::vector<ThreadItem>& thread = session_->Views().Thread();
    refillingViews_ = true;
    SendMessageW(lstThread_, WM_SETREDRAW, FALSE, 0);
    SendMessageW(lstThread_, LB_RESETCONTENT, 0, 0);
    RECT client;
    GetClientRect(lstThread_, &client);
    threadWidth_ = client.right;
    for (const ThreadItem& item : thread) {
        const std::wstring text = item.kind == ThreadItem::Kind::Day
                                      ? WideFromUtf8(item.when)
                                      : WideFromUtf8(item.text) + L"  " + ThreadCaption(item);
        SendMessageW(lstThread_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    // The chosen message in view, otherwise the newest.
    const std::optional<std::size_t> chosen = session_->Views().ChosenThreadItem();
    if (!thread.empty())
        SendMessageW(lstThread_, LB_SETTOPINDEX, thread.size() - 1, 0);
    SendMessageW(lstThread_, LB_SETCURSEL,
                 chosen ? static_cast<WPARAM>(*chosen) : static_cast<WPARAM>(-1), 0);
    SendMessageW(lstThread_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(lstThread_, nullptr, TRUE);
    refillingViews_ = false;
}

RECT MainWindow::ThreadBubble(const ThreadItem& item, const RECT& row) const {
    // Received on the left, sent on the right, each three quarters as wide as the thread.
    const int padding = Scaled(kThreadPadding);
    const int width = (row.right - row.left) * 3 / 4;
    RECT bubble{row.left + padding, row.top + padding, row.left + padding + width,
                row.bottom - padding};
    if (item.sent)
        OffsetRect(&bubble, (row.right - row.left) - width - 2 * padding, 0);
    return bubble;
}

int MainWindow::ThreadItemHeight(const ThreadItem& item) const {
    const HDC context = GetDC(lstThread_);
    const HGDIOBJ previous = SelectObject(context, formFont_);
    TEXTMETRICW metrics{};
    GetTextMetricsW(context, &metrics);
    const int line = metrics.tmHeight;
    const int padding = Scaled(kThreadPadding);
    int height = line + 2 * padding;
    if (item.kind == ThreadItem::Kind::Message) {
        RECT row{0, 0, threadWidth_, 0};
        const RECT bubble = ThreadBubble(item, row);
        const std::size_t lines =
            WrappedLines(context, WideFromUtf8(item.text), bubble.right - bubble.left - 2 * padding)
                .size();
        // The folder and kind, the text, the time: within the bubble, with the gap around it.
        height =
            4 * padding + (item.note.empty() ? 0 : line) + static_cast<int>(lines) * line + line;
    }
    SelectObject(context, previous);
    ReleaseDC(lstThread_, context);
    return std::min(height, kTallestListBoxItem);
}

void MainWindow::DrawThreadItem(const DRAWITEMSTRUCT& draw) const {
    const std::vector<ThreadItem>& thread = session_->Views().Thread();
    FillRect(draw.hDC, &draw.rcItem, GetSysColorBrush(COLOR_WINDOW));
    if (draw.itemID >= thread.size())
        return;
    const ThreadItem& item = thread[draw.itemID];
    const HGDIOBJ previous = SelectObject(draw.hDC, formFont_);
    SetBkMode(draw.hDC, TRANSPARENT);
    const int padding = Scaled(kThreadPadding);
    if (item.kind == ThreadItem::Kind::Day) {
        RECT area = draw.rcItem;
        SetTextColor(draw.hDC, GetSysColor(COLOR_GRAYTEXT));
        const std::wstring day = WideFromUtf8(item.when);
        DrawTextW(draw.hDC, day.c_str(), static_cast<int>(day.size()), &area,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        SelectObject(draw.hDC, previous);
        return;
    }
    RECT bubble = ThreadBubble(item, draw.rcItem);
    const bool selected = draw.itemState & ODS_SELECTED;
    const HBRUSH fill =
        CreateSolidBrush(item.sent ? InactiveSelectionColour() : GetSysColor(COLOR_BTNFACE));
    FillRect(draw.hDC, &bubble, fill);
    DeleteObject(fill);
    // The chosen message is framed in the selection's colour.
    FrameRect(draw.hDC, &bubble, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_BTNSHADOW));
    if (selected && (draw.itemState & ODS_FOCUS))
        DrawFocusRect(draw.hDC, &bubble);
    InflateRect(&bubble, -padding, -padding);
    TEXTMETRICW metrics{};
    GetTextMetricsW(draw.hDC, &metrics);
    const int line = metrics.tmHeight;
    if (!item.note.empty()) {
        RECT note{bubble.left, bubble.top, bubble.right, bubble.top + line};
        SetTextColor(draw.hDC, GetSysColor(COLOR_GRAYTEXT));
        const std::wstring wide = WideFromUtf8(item.note);
        DrawTextW(draw.hDC, wide.c_str(), static_cast<int>(wide.size()), &note,
                  DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
        bubble.top += line;
    }
    RECT caption{bubble.left, bubble.bottom - line, bubble.right, bubble.bottom};
    RECT text{bubble.left, bubble.top, bubble.right, caption.top};
    SetTextColor(draw.hDC, GetSysColor(COLOR_WINDOWTEXT));
    const std::wstring wide = WideFromUtf8(item.text);
    // The search field's matches, as places in the UTF-16 text.
    std::vector<TextLine> matches;
    const std::string_view utf8 = item.text;
    for (const TextRange& match : item.matches) {
        matches.push_back({WideFromUtf8(utf8.substr(0, match.begin)).size(),
                           WideFromUtf8(utf8.substr(0, match.end)).size()});
    }
    const HBRUSH marker = CreateSolidBrush(kMatchColour);
    int top = text.top;
    for (const TextLine& shown : WrappedLines(draw.hDC, wide, text.right - text.left)) {
        if (top + line > text.bottom)
            break;  // the rest of a text taller than the list box draws an item
        const std::wstring_view lineText =
            std::wstring_view(wide).substr(shown.begin, shown.end - shown.begin);
        for (const TextLine& match : matches) {
            const std::size_t from = std::max(match.begin, shown.begin);
            const std::size_t to = std::min(match.end, shown.end);
            if (from >= to)
                continue;
            const RECT marked{
                text.left + TextWidth(draw.hDC, lineText.substr(0, from - shown.begin)), top,
                text.left + TextWidth(draw.hDC, lineText.substr(0, to - shown.begin)), top + line};
            FillRect(draw.hDC, &marked, marker);
        }
        ExtTextOutW(draw.hDC, text.left, top, 0, nullptr, lineText.data(),
                    static_cast<UINT>(lineText.size()), nullptr);
        top += line;
    }
    DeleteObject(marker);
    SetTextColor(draw.hDC, GetSysColor(COLOR_GRAYTEXT));
    const std::wstring under = ThreadCaption(item);
    DrawTextW(draw.hDC, under.c_str(), static_cast<int>(under.size()), &caption,
              DT_RIGHT | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(draw.hDC, previous);
}

}  // namespace varnok::win32
