// The native Windows window, created for real in this process and driven as the user and the
// system drive it: by the messages its controls send and take. Its message loop runs until the
// session is idle; the search's threads and the folder watch run for real.

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <objbase.h>
#include <oleacc.h>
#include <shlobj.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <iostream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "format/backup_reader.h"
#include "format/text_export.h"
#include "platform/native_path.h"
#include "platform/windows_system.h"
#include "search/find_backup_files.h"
#include "support/backup_builder.h"
#include "support/files.h"
#include "support/interaction_cases.h"
#include "support/platform.h"
#include "support/sorted_finder.h"
#include "support/temp_dir.h"
#include "viewer/remembered_state.h"
#include "viewer/text_part.h"
#include "viewer/window_layout.h"
#include "window/win32/interface_texts.h"
#include "window/win32/main_window.h"

// Where a control stands, compared and printed by the tests' checks.
bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
// Both this and the comparison stand in the global namespace, where RECT itself is declared,
// because GoogleTest's templates find them by argument-dependent lookup. Inside the unnamed
// namespace below they would not be found, and a failed check could print the structure only as
// raw bytes.
std::ostream& operator<<(std::ostream& out, const RECT& rect) {
    return out << "(" << rect.left << ", " << rect.top << ") - (" << rect.right << ", "
               << rect.bottom << ")";
}
bool operator==(const POINT& a, const POINT& b) {
    return a.x == b.x && a.y == b.y;
}
std::ostream& operator<<(std::ostream& out, const POINT& point) {
    return out << "(" << point.x << ", " << point.y << ")";
}

namespace {

namespace fs = std::filesystem;
using namespace varnok::testing;
using varnok::InterfaceLanguage;
using varnok::WideFromUtf8;
using varnok::win32::MainWindow;

// A read Russian SMS, not locked.
Bytes RussianSms() {
    // The tests lean on BackupSpec's defaults: a received message from +79001234567 to
    // +79007654321 saying "Привет!", stored at 2008-01-01 00:00:00.
    // ClickedRowShowsItsMessageInTheFields spells these values out, so changing a default breaks
    // that test and others.
    return BackupSpec{}.Build();
}

// An SMS with `text`, stored at `timeMs`.
Bytes Sms(const std::u16string& text, std::uint64_t timeMs = 1199145600000) {
    // Only the text and the time differ from RussianSms. Files built with different texts are
    // different messages, which matters to the export's tests, where equal files count as
    // duplicates.
    BackupSpec backup;
    backup.text = Ucs2(text);
    backup.timeStampMs = timeMs;
    return backup.Build();
}

/// The texts `control` draws when it paints itself as it would on the screen: into a metafile,
/// which keeps each text drawn, each with the left of where it is drawn.
std::vector<std::pair<std::wstring, LONG>> DrawnTextPlaces(HWND control) {
    // With no reference device the metafile takes the screen's measures, and with no file name it
    // lives in memory only.
    const HDC metafile = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    // WM_PRINTCLIENT makes the control run its own drawing code on the given device context at
    // once, so nothing has to be visible or waiting for WM_PAINT.
    SendMessageW(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(metafile),
                 PRF_CLIENT | PRF_ERASEBKGND);
    // Closing ends the recording and turns the device context into a metafile handle, which this
    // function owns and deletes below.
    const HENHMETAFILE drawing = CloseEnhMetaFile(metafile);
    std::vector<std::pair<std::wstring, LONG>> texts;
    // The callback is a plain function pointer, so the lambda can capture nothing. The vector
    // reaches it through the last argument, as the LPARAM that shares its name.
    EnumEnhMetaFile(
        nullptr, drawing,
        [](HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM texts) -> int {
            // Controls draw their Unicode text through ExtTextOutW, which leaves this record.
            // Lines, fills and the other records are passed over.
            if (record->iType == EMR_EXTTEXTOUTW) {
                const auto& drawn = *reinterpret_cast<const EMREXTTEXTOUTW*>(record);
                // offString counts bytes from the start of the whole record, not from the emrtext
                // part within it. The characters have no terminating null, so nChars gives their
                // number.
                const auto* characters = reinterpret_cast<const wchar_t*>(
                    reinterpret_cast<const BYTE*>(record) + drawn.emrtext.offString);
                reinterpret_cast<std::vector<std::pair<std::wstring, LONG>>*>(texts)->emplace_back(
                    std::wstring(characters, drawn.emrtext.nChars), drawn.emrtext.ptlReference.x);
            }
            // A nonzero result asks for the next record; zero would end the walk at the first one.
            return 1;
        },
        &texts, nullptr);
    DeleteEnhMetaFile(drawing);
    return texts;
}

/// The texts list view `list` draws, in the order it draws them (DrawnTextPlaces). The list
/// draws straight into the metafile rather than into a picture it then copies, so as not to keep
/// the texts from it.
std::vector<std::wstring> DrawnTexts(HWND list) {
    // Keeps just the double-buffer bit, so that a list that did not have it does not gain it at
    // the end.
    const DWORD buffered = ListView_GetExtendedListViewStyle(list) & LVS_EX_DOUBLEBUFFER;
    // The second argument is a mask: only the double-buffer bit changes, and the list's other
    // extended styles stay as they are. The same holds for the call that puts it back.
    ListView_SetExtendedListViewStyleEx(list, LVS_EX_DOUBLEBUFFER, 0);
    std::vector<std::wstring> texts;
    // The pairs live in a temporary that lasts for the whole loop, so their strings can be moved
    // out instead of copied.
    for (auto& [text, left] : DrawnTextPlaces(list))
        texts.push_back(std::move(text));
    ListView_SetExtendedListViewStyleEx(list, LVS_EX_DOUBLEBUFFER, buffered);
    return texts;
}

/// The pixels of `picture`, `size` large, as 32-bit BGRA rows from the top; none when they cannot
/// be read.
std::vector<std::uint32_t> PixelsOf(HBITMAP picture, SIZE size) {
    // GetDIBits converts whatever depth the bitmap has into the format described here, so callers
    // can index the result as y * width + x. The bitmap must not be selected into a device context
    // during the call.
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = size.cx;
    // A negative height asks for the top row first. With a positive one the rows would come bottom
    // up, and a point's index would name a pixel of the mirrored picture.
    format.bmiHeader.biHeight = -size.cy;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size.cx) *
                                      static_cast<std::size_t>(size.cy));
    // The screen's device context serves only the colour conversion; nothing is drawn on it.
    const HDC screen = GetDC(nullptr);
    const int rows = GetDIBits(screen, picture, 0, static_cast<UINT>(size.cy), pixels.data(),
                               &format, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    // Fewer rows than asked for would leave the rest as zeros, which look like transparent or
    // black pixels, so a partial read is reported as no pixels.
    if (rows != size.cy)
        pixels.clear();
    return pixels;
}

std::wstring TextOf(HWND control) {
    // One character more than the text, for the null that GetWindowTextW writes. The length asked
    // for beforehand may be more than the text needs, so the second resize cuts the string to the
    // count really copied. An empty text gives an empty string.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return text;
}

// Each test gets its own folder and its own shown window. Helpers send the window what the system
// would send, then RunUntil pumps the thread's messages until the result is there. What the window
// would have displayed as failures gathers in failures_, so most tests end by checking that it is
// empty.
class Win32WindowTest : public ::testing::Test {
  protected:
    /// A window that speaks `language`: Russian unless a test asks for another.
    explicit Win32WindowTest(InterfaceLanguage language = InterfaceLanguage::Russian)
        : window_(GetModuleHandleW(nullptr), std::nullopt, language) {
        // The hooks are set before Show. They capture this and write to vectors declared after
        // window_, which is fine here because a constructor's body runs once all members exist.
        window_.SetFailureDisplay([this](const std::wstring& text) { failures_.push_back(text); });
        window_.SetFolderLookObserver([this](bool refilled) { looks_.push_back(refilled); });
        // Many tests compare the whole list of rows with an expected order, and a directory walk
        // promises none. With files found sorted, the order "as found" is known beforehand.
        window_.Session().SetFinder(SortedFinder);
        // One thread reads the files for the search field, so that their rows come in order.
        window_.Session().SetScanThreads(1);
        window_.Show(SW_SHOWNORMAL);
    }
    ~Win32WindowTest() override {
        // Choosing a folder enters it, which would keep it from being removed.
        std::error_code ignored;
        // The destructor's body runs before the members are destroyed, so the folder is left
        // before dir_ removes it. The overload with an error code is used because an exception
        // leaving a destructor would end the program.
        fs::current_path(startFolder_, ignored);
    }

    // Looked up anew on each call; an id without a control gives a null handle.
    HWND Control(int id) const { return GetDlgItem(window_.Handle(), id); }
    std::wstring Text(int id) const { return TextOf(Control(id)); }
    // Root, Path and Write all pass through SystemSpelling, so that their results compare equal,
    // character by character, to the rows of the list and the folder the session reports.
    std::string Root() const { return SystemSpelling(varnok::Utf8FromPath(dir_.Path())); }
    std::string Path(const std::string& relative) const {
        return SystemSpelling(varnok::Utf8FromPath(dir_.Path() / relative));
    }
    // Returns the written file's path in the spelling the list uses, ready for RowOf and for
    // comparison with ListRows.
    std::string Write(const std::string& relative, const Bytes& bytes) const {
        return SystemSpelling(dir_.Write(relative, bytes));
    }

    /// Runs the window's messages until `done` holds; false after a minute, which only a fault
    /// takes.
    bool RunUntil(const std::function<bool()>& done) {
        // The steady clock is not moved by changes to the system's time, so the minute is a real
        // one.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        // Each round empties the queue, then asks `done`, then looks at the clock. So the queue is
        // drained at least once even when `done` holds from the start, which Press relies on, and
        // a condition met at the last moment still counts.
        for (;;) {
            MSG message;
            // A null window handle takes the messages of all windows of this thread, the progress
            // window of an export among them.
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                // The window sees each message first, as in the program's own loop. One it
                // handles, such as a shortcut, is not passed on to the control.
                if (!window_.PreTranslate(message)) {
                    TranslateMessage(&message);
                    DispatchMessageW(&message);
                }
            }
            if (done())
                return true;
            if (std::chrono::steady_clock::now() > giveUp)
                return false;
            // Sleeps until a message arrives, but at most 100 ms. The limit matters for conditions
            // that change without a message, such as a flag set on another thread.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        }
    }
    bool RunUntilIdle() {
        // Busy is asked only after the waiting messages are handled, so work that a posted message
        // starts is waited for too.
        return RunUntil([this] { return !window_.Busy(); });
    }
    /// Opens `path` as the command line or a drop does, and waits for the search to end.
    void OpenAndWait(const std::string& path) {
        // A failed ASSERT leaves this helper alone, not the test that called it. The test goes on
        // to its own checks, which then usually fail as well.
        ASSERT_TRUE(window_.Open(path));
        ASSERT_TRUE(RunUntilIdle());
    }

    /// The rows of the list as it shows them.
    std::vector<std::string> ListRows() const {
        const HWND list = Control(varnok::win32::kLst2);
        std::vector<std::string> rows;
        for (int row = 0; row < ListView_GetItemCount(list); ++row) {
            // The list fills a buffer of 1024 characters; a longer path would come back cut and no
            // longer equal its file's path.
            std::array<wchar_t, 1024> text{};
            ListView_GetItemText(list, row, 0, text.data(), static_cast<int>(text.size()));
            rows.push_back(varnok::Utf8FromWide(text.data()));
        }
        return rows;
    }
    int RowOf(const std::string& path) const {
        // Gives -1 for a path that is not listed. List view messages take -1 as "all rows" or
        // "none", so a row from here should go to Click or ClickRow only for a file that is known
        // to be listed.
        const std::vector<std::string> rows = ListRows();
        const auto at = std::find(rows.begin(), rows.end(), path);
        return at == rows.end() ? -1 : static_cast<int>(at - rows.begin());
    }
    /// Clicks `control` at `point` (in its client area) with the left button.
    /// A click of the left button with `modifiers` held, as the press's flags and the keyboard's
    /// state tell them.
    static void LeftClick(HWND control, POINT point, varnok::Modifiers modifiers = {}) {
        const LPARAM at = MAKELPARAM(point.x, point.y);
        // The thread's table of key states is changed as well as the message's flags, because a
        // control may ask GetKeyState instead of reading the flags. The bit 0x80 marks a key as
        // held.
        std::array<BYTE, 256> keys{};
        GetKeyboardState(keys.data());
        keys[VK_SHIFT] = modifiers.shift ? 0x80 : 0;
        keys[VK_CONTROL] = modifiers.control ? 0x80 : 0;
        SetKeyboardState(keys.data());
        // The press carries MK_LBUTTON and the release does not, since the flags tell which
        // buttons are down after the event. MK_SHIFT and MK_CONTROL go with both.
        const WPARAM held = (modifiers.shift ? MK_SHIFT : 0) | (modifiers.control ? MK_CONTROL : 0);
        // Sent, not posted, so the control handles the click while the table still says the
        // modifiers are held.
        SendMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON | held, at);
        SendMessageW(control, WM_LBUTTONUP, held, at);
        // Both modifiers are let go again; a key left down in the table would turn the next plain
        // click into one that extends the selection.
        keys[VK_SHIFT] = keys[VK_CONTROL] = 0;
        SetKeyboardState(keys.data());
    }
    /// Clicks `row` of the list in its middle.
    void ClickRow(int row) {
        const HWND list = Control(varnok::win32::kLst2);
        // LVIR_BOUNDS is the whole row, not just its text, so the middle lies within the row for
        // short and long paths alike. A row that does not exist fails the assertion and nothing is
        // clicked.
        RECT area;
        ASSERT_TRUE(ListView_GetItemRect(list, row, &area, LVIR_BOUNDS));
        LeftClick(list, {(area.left + area.right) / 2, (area.top + area.bottom) / 2});
    }
    /// The name the tree shows for `item`.
    std::wstring TreeName(HTREEITEM item) const {
        std::array<wchar_t, MAX_PATH> name{};
        TVITEMW request{};
        // The mask asks for the text only; the control copies it into the buffer given here, whose
        // size bounds the name.
        request.mask = TVIF_TEXT;
        request.hItem = item;
        request.pszText = name.data();
        request.cchTextMax = static_cast<int>(name.size());
        TreeView_GetItem(Control(varnok::win32::kTv1), &request);
        return name.data();
    }
    /// The names of the folders in `parent` of the tree, in its order.
    std::vector<std::wstring> TreeChildren(HTREEITEM parent) const {
        const HWND tree = Control(varnok::win32::kTv1);
        std::vector<std::wstring> names;
        // Walks the first child and then its siblings. A folder whose listing has not come back
        // yet shows the children known so far, perhaps none, so tests wait with RunUntil for the
        // names they expect.
        for (HTREEITEM child = TreeView_GetChild(tree, parent); child;
             child = TreeView_GetNextSibling(tree, child)) {
            names.push_back(TreeName(child));
        }
        return names;
    }
    /// Selects `row` as a click does.
    void Click(int row) {
        // Sets the state directly, with no mouse message and without moving the keyboard's focus.
        // The list view still tells its window that the item changed, and that is what shows the
        // message. The last argument is the mask, so other state bits stay.
        ListView_SetItemState(Control(varnok::win32::kLst2), row, LVIS_SELECTED | LVIS_FOCUSED,
                              LVIS_SELECTED | LVIS_FOCUSED);
    }
    std::optional<int> SelectedRow() const {
        // The search starts after row -1, that is at the top, so with several rows selected this
        // is the uppermost one.
        const int row = ListView_GetNextItem(Control(varnok::win32::kLst2), -1, LVNI_SELECTED);
        return row >= 0 ? std::optional(row) : std::nullopt;
    }
    /// Where control `id` stands in the window's client area.
    RECT Place(int id) const {
        RECT place;
        GetWindowRect(Control(id), &place);
        // A RECT is laid out as two POINTs, which is why it can be passed as an array of 2. The
        // null window stands for the screen, from whose coordinates both corners are converted.
        MapWindowPoints(nullptr, window_.Handle(), reinterpret_cast<POINT*>(&place), 2);
        return place;
    }
    /// The items of the list's menu as it offers them now, each with whether it is enabled.
    std::vector<std::pair<std::wstring, bool>> ListMenuItems() const {
        // The menu is null when no row is selected; the loop's condition then ends it at once and
        // the result is empty.
        const HMENU menu = window_.MakeListMenu();
        std::vector<std::pair<std::wstring, bool>> items;
        for (int item = 0; menu && item < GetMenuItemCount(menu); ++item) {
            std::array<wchar_t, 128> text{};
            GetMenuStringW(menu, static_cast<UINT>(item), text.data(),
                           static_cast<int>(text.size()), MF_BYPOSITION);
            // An item counts as enabled when it is not greyed.
            const bool enabled =
                !(GetMenuState(menu, static_cast<UINT>(item), MF_BYPOSITION) & MF_GRAYED);
            items.emplace_back(text.data(), enabled);
        }
        // The menu was made for this call and belongs to the caller, so it is destroyed here once
        // its texts are copied.
        if (menu)
            DestroyMenu(menu);
        return items;
    }
    /// The name a screen reader says for control `id`; COM is initialised on the thread.
    std::wstring AccessibleName(int id) const {
        // Asks for the object of the control's client area, the one a screen reader would use, so
        // the names are checked as they are told rather than as the window stores them.
        IAccessible* accessible = nullptr;
        if (AccessibleObjectFromWindow(Control(id), static_cast<DWORD>(OBJID_CLIENT),
                                       IID_IAccessible,
                                       reinterpret_cast<void**>(&accessible)) != S_OK) {
            ADD_FAILURE() << "control " << id << " has no accessible object";
            return {};
        }
        // CHILDID_SELF means the control itself, not one of its rows or items.
        VARIANT self{};
        self.vt = VT_I4;
        self.lVal = CHILDID_SELF;
        BSTR told = nullptr;
        // A control without a name answers S_FALSE and leaves the string null. The check then
        // fails, and the name becomes empty instead of being built from a null pointer.
        EXPECT_EQ(accessible->get_accName(self, &told), S_OK) << "control " << id;
        std::wstring name(told ? told : L"");
        // The string belongs to the caller; SysFreeString accepts null. The object's own reference
        // is given back after it.
        SysFreeString(told);
        accessible->Release();
        return name;
    }
    /// Gives the window's inner area `size` as dragging its frame does: the system sends WM_SIZE.
    void ResizeClient(SIZE size) const {
        // AdjustWindowRectEx grows the wanted inner area by the frame, the title and the menu bar
        // (the TRUE), moving left and top below zero. The outer size is therefore right minus left
        // and bottom minus top.
        RECT frame{0, 0, size.cx, size.cy};
        AdjustWindowRectEx(&frame, GetWindowLongW(window_.Handle(), GWL_STYLE), TRUE,
                           GetWindowLongW(window_.Handle(), GWL_EXSTYLE));
        SetWindowPos(window_.Handle(), nullptr, 0, 0, frame.right - frame.left,
                     frame.bottom - frame.top, SWP_NOMOVE | SWP_NOZORDER);
    }
    /// Clicks the layout button on its arrows.
    void ClickLayoutButton() const {
        const HWND button = Control(varnok::win32::kBtn3);
        RECT area;
        GetClientRect(button, &area);
        // The client area starts at 0, 0, so half of right and bottom is its middle.
        LeftClick(button, {area.right / 2, area.bottom / 2});
    }
    /// Sends `key` to the control with the focus with `modifiers` held, through the message loop.
    void Press(varnok::Key key, varnok::Modifiers modifiers) {
        using varnok::Key;
        // Translates the shared cases' keys into Windows' virtual keys. Whatever is not listed
        // becomes VK_APPS, the menu key, so a key added to varnok::Key needs its own line here
        // before a test may press it.
        const WPARAM virtualKey = key == Key::Tab      ? VK_TAB
                                  : key == Key::Enter  ? VK_RETURN
                                  : key == Key::Down   ? VK_DOWN
                                  : key == Key::Escape ? VK_ESCAPE
                                  : key == Key::A      ? 'A'
                                  : key == Key::E      ? 'E'
                                  : key == Key::F      ? 'F'
                                  : key == Key::F10    ? VK_F10
                                  : key == Key::Digit1 ? '1'
                                  : key == Key::Digit2 ? '2'
                                  : key == Key::Digit3 ? '3'
                                                       : VK_APPS;
        // Starts from the thread's present table so that only the three modifiers change. Alt is
        // VK_MENU.
        std::array<BYTE, 256> keys{};
        GetKeyboardState(keys.data());
        keys[VK_SHIFT] = modifiers.shift ? 0x80 : 0;
        keys[VK_CONTROL] = modifiers.control ? 0x80 : 0;
        keys[VK_MENU] = modifiers.alt ? 0x80 : 0;
        SetKeyboardState(keys.data());
        // F10 is the system's key, which comes as one.
        const bool system = key == Key::F10 || modifiers.alt;
        // Read after the modifiers are set and once for both messages, so the release goes to the
        // same control even if the press moves the focus, as Tab does.
        const HWND focus = GetFocus();
        // Posted so that the key passes through PreTranslate in RunUntil, where shortcuts and Tab
        // are handled. A message sent straight to the control would bypass that.
        PostMessageW(focus, system ? WM_SYSKEYDOWN : WM_KEYDOWN, virtualKey, 1);
        // Bits 31 and 30 say that the key is going up and was down before; the low word is a
        // repeat count of 1.
        PostMessageW(focus, system ? WM_SYSKEYUP : WM_KEYUP, virtualKey, 0xC0000001);
        // A condition that holds at once makes RunUntil empty the queue one time and return. This
        // must happen before the modifiers are released below, as the handlers read the key table
        // while the message is handled. Work the key started may still be running afterwards, so
        // tests follow with RunUntilIdle.
        RunUntil([] { return true; });
        keys[VK_SHIFT] = keys[VK_CONTROL] = keys[VK_MENU] = 0;
        SetKeyboardState(keys.data());
    }
    /// The tabs of the views' switch.
    std::vector<std::wstring> ViewTabs() const {
        // Read from the control itself, 64 characters at most for a tab.
        const HWND tabs = Control(varnok::win32::kTabView);
        std::vector<std::wstring> texts;
        for (int tab = 0; tab < TabCtrl_GetItemCount(tabs); ++tab) {
            std::array<wchar_t, 64> text{};
            TCITEMW item{};
            item.mask = TCIF_TEXT;
            item.pszText = text.data();
            item.cchTextMax = static_cast<int>(text.size());
            TabCtrl_GetItem(tabs, tab, &item);
            texts.emplace_back(text.data());
        }
        return texts;
    }
    /// The texts of the items of `menu`.
    static std::vector<std::wstring> MenuTexts(HMENU menu) {
        // The text comes with whatever follows a tab character in it, the shortcut's name;
        // withoutKeys in the language test cuts that off.
        std::vector<std::wstring> texts;
        for (int item = 0; item < GetMenuItemCount(menu); ++item) {
            std::array<wchar_t, 64> text{};
            GetMenuStringW(menu, static_cast<UINT>(item), text.data(),
                           static_cast<int>(text.size()), MF_BYPOSITION);
            texts.emplace_back(text.data());
        }
        return texts;
    }
    /// The headers of the table of messages, each with the direction it marks the table sorted in
    /// (HDF_SORTUP, HDF_SORTDOWN or none).
    std::vector<std::wstring> TableHeaders(std::vector<int>* sortMarks = nullptr) const {
        // The header is a control of its own within the list view, so its clicks and its items go
        // by this handle and not by the table's.
        const HWND header = ListView_GetHeader(Control(varnok::win32::kLstMessages));
        std::vector<std::wstring> texts;
        for (int column = 0; column < Header_GetItemCount(header); ++column) {
            std::array<wchar_t, 64> text{};
            HDITEMW item{};
            item.mask = HDI_TEXT | HDI_FORMAT;
            item.pszText = text.data();
            item.cchTextMax = static_cast<int>(text.size());
            Header_GetItem(header, column, &item);
            texts.emplace_back(text.data());
            // Marks are appended, so a caller that asks again clears its vector first. Only the
            // two sort bits are kept from the format, which makes 0 mean "not sorted by this
            // column".
            if (sortMarks)
                sortMarks->push_back(item.fmt & (HDF_SORTUP | HDF_SORTDOWN));
        }
        return texts;
    }
    /// The cells of `column` of list view `id`, row by row.
    std::vector<std::wstring> Cells(int id, int column) const {
        // Reads up to 255 characters of a cell. It works on hidden lists too, since the control
        // answers without drawing.
        const HWND list = Control(id);
        std::vector<std::wstring> cells;
        for (int row = 0; row < ListView_GetItemCount(list); ++row) {
            std::array<wchar_t, 256> text{};
            ListView_GetItemText(list, row, column, text.data(), static_cast<int>(text.size()));
            cells.emplace_back(text.data());
        }
        return cells;
    }
    /// Clicks `row` of list view `id` in its middle.
    void ClickRowOf(int id, int row) {
        // The same click as ClickRow, for the table and the conversations. A row wider than the
        // list has its middle further right than the visible part's.
        const HWND list = Control(id);
        RECT area;
        ASSERT_TRUE(ListView_GetItemRect(list, row, &area, LVIR_BOUNDS));
        LeftClick(list, {(area.left + area.right) / 2, (area.top + area.bottom) / 2});
    }
    /// The items of the thread as screen readers read them.
    std::vector<std::wstring> ThreadItems() const {
        const HWND thread = Control(varnok::win32::kLstThread);
        std::vector<std::wstring> items;
        for (LRESULT item = 0; item < SendMessageW(thread, LB_GETCOUNT, 0, 0); ++item) {
            // Room for the text and the null that LB_GETTEXT adds. The count it returns leaves the
            // null out, and the string is cut to that.
            std::wstring text(
                static_cast<std::size_t>(SendMessageW(thread, LB_GETTEXTLEN, item, 0)) + 1, L'\0');
            text.resize(
                static_cast<std::size_t>(SendMessageW(thread, LB_GETTEXT, static_cast<WPARAM>(item),
                                                      reinterpret_cast<LPARAM>(text.data()))));
            items.push_back(text);
        }
        return items;
    }
    /// Types `text` in the search field, and waits until every file is read.
    void SearchAndWait(const std::wstring& text) {
        // Setting the text makes the edit control tell its window of the change just as typing
        // does, and the search begins from that notice. An empty text brings all files back.
        SetWindowTextW(Control(varnok::win32::kEdtSearch), text.c_str());
        ASSERT_TRUE(RunUntilIdle());
    }

    // Declared first, so it is read before the window exists and can change the current folder.
    const fs::path startFolder_ = fs::current_path();
    // Declared before window_, so it is destroyed after it: the window, which searches and watches
    // the folder, is gone by the time the folder is removed.
    TempDir dir_;
    MainWindow window_;
    std::vector<std::wstring> failures_;
    // One entry for each look at the folder that the observer reports. True stands for a look that
    // filled the list again; the test of added files waits for one.
    std::vector<bool> looks_;
};

// Pins the starting layout in absolute pixels. The later tests compare with LayOutWindow's
// results, so this is the one that would notice if the layout function itself moved something.
TEST_F(Win32WindowTest, StartsAtItsDefaultSizeWithTheControlsInTheirPlaces) {
    EXPECT_EQ(TextOf(window_.Handle()), L"Varnok...     by Tolm & Orvo");
    RECT client;
    GetClientRect(window_.Handle(), &client);
    EXPECT_EQ(client, (RECT{0, 0, 754, 584}));
    using namespace varnok::win32;
    const struct {
        int id;
        RECT place;
    } places[] = {
        {kTv1, {8, 8, 393, 404}},    {kLst2, {8, 456, 393, 577}},   {kEdt1, {448, 8, 569, 29}},
        {kEdt2, {624, 8, 745, 29}},  {kEdt3, {448, 32, 569, 53}},   {kEdt4, {624, 32, 745, 53}},
        {kEdt5, {480, 56, 601, 77}}, {kMmo1, {408, 112, 745, 577}},
    };
    for (const auto& [id, place] : places)
        EXPECT_EQ(Place(id), place) << "control " << id;
    const struct {
        int id;
        const wchar_t* text;
    } labels[] = {
        {kLbl1, L"Папка:"}, {kLbl2, L"Тип:"},          {kLbl3, L"От:"},
        {kLbl4, L"Кому:"},  {kLbl6, L"Дата и время:"}, {kLbl5, L"Прочитано, не заблокировано"},
    };
    for (const auto& [id, text] : labels)
        EXPECT_EQ(Text(id), text);
}

// Opening a folder must do three things at once: select it in the tree, make it the session's
// folder and list its files. The .txt file holds a valid message yet is left out, so the choice
// goes by the file's name; the file one folder deeper is included.
TEST_F(Win32WindowTest, OpenedFolderIsChosenInTheTreeAndItsBackupFilesListed) {
    const std::string first = Write("a/1.sms", RussianSms());
    const std::string deeper = Write("a/deeper/2.sms", RussianSms());
    Write("a/3.txt", RussianSms());
    OpenAndWait(Path("a"));
    EXPECT_EQ(ListRows(), (std::vector{first, deeper}));
    const HWND tree = Control(varnok::win32::kTv1);
    const HTREEITEM chosen = TreeView_GetSelection(tree);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(TreeName(chosen), L"a");
    EXPECT_EQ(window_.Session().ChosenFolder(), Path("a"));
    // Opening a folder, unlike opening a file, selects no row.
    EXPECT_FALSE(SelectedRow());
    EXPECT_TRUE(failures_.empty());
}

TEST_F(Win32WindowTest, FolderChosenInTheTreeByTheUserIsSearched) {
    Write("a/1.sms", RussianSms());
    const std::string inB = Write("a/b/2.sms", RussianSms());
    OpenAndWait(Path("a"));
    // The user opens "a" and goes down to its first folder, "b", with the keyboard.
    const HWND tree = Control(varnok::win32::kTv1);
    // The right arrow expands the selected folder. It is sent directly to the tree, since the tree
    // itself handles arrows.
    SendMessageW(tree, WM_KEYDOWN, VK_RIGHT, 0);
    // "a" is listed on a thread of its own; its folders come in on the window's thread.
    ASSERT_TRUE(RunUntil([tree] { return TreeView_GetChild(tree, TreeView_GetSelection(tree)); }));
    // Down moves the selection to the next visible item, which is "b" only because "a" is expanded
    // and its child has arrived. Without the wait above, the key could land on another folder or
    // nowhere.
    SendMessageW(tree, WM_KEYDOWN, VK_DOWN, 0);
    ASSERT_TRUE(RunUntilIdle());
    // The list now holds only what is in "b", so the file of "a" is gone from it.
    EXPECT_EQ(window_.Session().ChosenFolder(), Path("a/b"));
    EXPECT_EQ(ListRows(), std::vector{inB});
}

TEST_F(Win32WindowTest, ClickedRowShowsItsMessageInTheFields) {
    const std::string russian = Write("1.sms", RussianSms());
    const std::string lines = Write("2.sms", Sms(u"a\r\nb\rc\nd"));
    OpenAndWait(Root());
    Click(RowOf(russian));
    using namespace varnok::win32;
    // The five single fields show their text after one leading space; the status and the message
    // text do not. The day is written with two digits and the month without a leading zero:
    // 01.1.2008.
    const struct {
        int id;
        const wchar_t* text;
    } shown[] = {
        {kEdt1, L" Входящие"},
        {kEdt2, L" sms"},
        {kEdt3, L" +79001234567"},
        {kEdt4, L" +79007654321"},
        {kEdt5, L" 00:00:00 01.1.2008"},
        {kLbl5, L"Прочитано, не заблокировано"},
        {kMmo1, L"Привет!"},
    };
    for (const auto& [id, text] : shown)
        EXPECT_EQ(Text(id), text) << "control " << id;

    // The edit control breaks its lines at "\r\n", whichever way the phone stored them.
    Click(RowOf(lines));
    EXPECT_EQ(Text(kMmo1), L"a\r\nb\r\nc\r\nd");
    EXPECT_TRUE(failures_.empty());
}

// Walks a text of 2 * kPart + 123 characters through its three parts: kPart, kPart and 123. The
// button shows how many characters remain after the present part, so it goes from kPart + 123 to
// 123 and then vanishes.
TEST_F(Win32WindowTest, ALongMessageShowsOnePartAndTheButtonShowsTheNext) {
    using namespace varnok::win32;
    // A line of the text ends a part at this many characters.
    constexpr std::size_t kPart = varnok::TextPartSize{}.lineCharacters;
    const std::u16string text = LongText(2 * kPart + 123);
    // Both types hold UTF-16 on Windows, so copying unit by unit changes no character.
    const std::wstring wide(text.begin(), text.end());
    const std::string mms = Write("long.sms", MmsWithText(text).Build());
    OpenAndWait(Root());
    const HWND more = Control(kBtnMoreText);
    EXPECT_FALSE(IsWindowVisible(more));
    // Keeps the digits alone, so that spaces or separators grouping the thousands in the note do
    // not matter to the comparison.
    const auto digitsOf = [](const std::wstring& note) {
        std::wstring digits;
        std::copy_if(note.begin(), note.end(), std::back_inserter(digits), iswdigit);
        return digits;
    };

    ClickRow(RowOf(mms));
    EXPECT_EQ(Text(kMmo1), wide.substr(0, kPart));
    EXPECT_TRUE(IsWindowVisible(more));
    EXPECT_TRUE(Text(kBtnMoreText).starts_with(L"… ещё знаков: ")) << Text(kBtnMoreText);
    EXPECT_EQ(digitsOf(Text(kBtnMoreText)), std::to_wstring(kPart + 123));
    // Below the text, not over it.
    EXPECT_LT(Place(kMmo1).bottom, Place(kBtnMoreText).top);

    RECT button;
    GetClientRect(more, &button);
    LeftClick(more, {button.right / 2, button.bottom / 2});
    EXPECT_EQ(Text(kMmo1), wide.substr(kPart, kPart));
    EXPECT_EQ(digitsOf(Text(kBtnMoreText)), L"123");
    // The space bar presses the focused button too.
    SetFocus(more);
    // A button sinks when the key goes down and counts as clicked when it comes up, so both
    // messages are needed.
    SendMessageW(more, WM_KEYDOWN, VK_SPACE, 0);
    SendMessageW(more, WM_KEYUP, VK_SPACE, 0xC0000001);
    EXPECT_EQ(Text(kMmo1), wide.substr(2 * kPart));
    EXPECT_FALSE(IsWindowVisible(more));
    // With the button gone the text takes its room back and ends level with the list again.
    EXPECT_EQ(Place(kMmo1).bottom, Place(kLst2).bottom);
    EXPECT_TRUE(failures_.empty());
}

TEST_F(Win32WindowTest, TheTreeListsTheFoldersAboveAnOpenedFolderOffTheWindowsThread) {
    fs::create_directories(dir_.Path() / "a" / "b");
    fs::create_directories(dir_.Path() / "c");
    const DWORD windowThread = GetCurrentThreadId();
    // The lister runs on other threads, which may still be at work when the test ends. The record
    // and its lock are shared with the lister, not referred to, so they last as long as either
    // side needs them.
    const auto listedOn = std::make_shared<std::vector<DWORD>>();
    const auto guard = std::make_shared<std::mutex>();
    window_.SetFolderLister([listedOn, guard](const std::string& folder) {
        {
            // The lock covers just the record of the thread's id; the folder is read outside it,
            // so listings on several threads do not wait for each other.
            const std::lock_guard lock(*guard);
            listedOn->push_back(GetCurrentThreadId());
        }
        std::vector<std::wstring> names;
        for (const auto& entry : fs::directory_iterator(varnok::PathFromUtf8(folder)))
            if (entry.is_directory())
                names.push_back(entry.path().filename().wstring());
        // Sorted because the directory walk has no set order, and the test compares the children
        // as a list.
        std::sort(names.begin(), names.end());
        return names;
    });
    OpenAndWait(Path("a/b"));
    const HWND tree = Control(varnok::win32::kTv1);
    // Chosen at once, before any listing is back.
    const HTREEITEM chosen = TreeView_GetSelection(tree);
    ASSERT_TRUE(chosen);
    // The chain from the chosen item upward exists before any listing is back: "b" in "a" in the
    // test's folder. The handles are kept to show that the listings add siblings around these
    // items instead of replacing them.
    const HTREEITEM a = TreeView_GetParent(tree, chosen);
    const HTREEITEM root = TreeView_GetParent(tree, a);
    // At first the test's folder holds just "a", the way to the chosen folder. The wait ends when
    // the listing has added "c" beside it.
    ASSERT_TRUE(RunUntil([&] {
        return TreeChildren(root) == std::vector<std::wstring>{L"a", L"c"};
    }));
    EXPECT_EQ(TreeChildren(a), std::vector<std::wstring>{L"b"});
    // The same handle as before: the folders that joined the tree have not disturbed the choice.
    EXPECT_EQ(TreeView_GetSelection(tree), chosen);
    // Taken again for reading, as folders further up may still be being listed.
    const std::lock_guard lock(*guard);
    EXPECT_FALSE(listedOn->empty());
    EXPECT_EQ(std::count(listedOn->begin(), listedOn->end(), windowThread), 0);
}

TEST(Win32WindowPlacement, TheFirstWindowIsFittedToTheWorkAreaItOpensOn) {
    // The rectangles are left, top, width and height. The second is 540 high, less than the 584 of
    // the starting inner area before the frame is even added, so the window has to shrink.
    const struct {
        const char* name;
        varnok::PixelRect workArea;
        bool startingPlacementTaken;
    } table[] = {
        {"a work area that holds the starting placement", {0, 0, 1920, 1040}, true},
        {"a work area lower than it", {100, 50, 1024, 540}, false},
    };
    for (const auto& [name, area, startingPlacementTaken] : table) {
        SCOPED_TRACE(name);
        // The last argument supplies the work areas in place of the system's, which makes the
        // result independent of the real screen. Each row of the table needs a new window, as the
        // placement is decided when it opens.
        MainWindow window(GetModuleHandleW(nullptr), std::nullopt, InterfaceLanguage::Russian,
                          [area](HWND) { return std::vector{area}; });
        window.Show(SW_SHOWNORMAL);
        const HWND handle = window.Handle();
        RECT frame;
        GetWindowRect(handle, &frame);
        RECT client;
        GetClientRect(handle, &client);
        // Adjusting an empty rectangle leaves just the frame: left and top negative, right and
        // bottom positive. Their differences are the width and height that the frame adds to any
        // inner area.
        RECT frameAround{0, 0, 0, 0};
        AdjustWindowRectEx(&frameAround, GetWindowLongW(handle, GWL_STYLE), TRUE,
                           GetWindowLongW(handle, GWL_EXSTYLE));
        const int frameHeight = frameAround.bottom - frameAround.top;
        if (startingPlacementTaken) {
            EXPECT_EQ((POINT{frame.left, frame.top}), (POINT{238, 220}));
            EXPECT_EQ(client, (RECT{0, 0, 754, 584}));
        } else {
            // Centred, as high as the work area, as wide as at the start.
            EXPECT_EQ(client, (RECT{0, 0, 754, area.height - frameHeight}));
            EXPECT_EQ(frame.top, area.top);
            // Equal margins on the left and the right; since both edges are compared in screen
            // coordinates, the area's own left of 100 is taken into account.
            EXPECT_EQ(frame.left - area.left, area.left + area.width - frame.right);
        }
        // It can be made smaller than that, down to the layout's least size.
        MINMAXINFO limits{};
        // The system asks this before a window is sized. The answer is for the outer size, so the
        // least inner size of 700 by 400 is expected with the frame added.
        SendMessageW(handle, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
        EXPECT_EQ(limits.ptMinTrackSize.x, 700 + frameAround.right - frameAround.left);
        EXPECT_EQ(limits.ptMinTrackSize.y, 400 + frameHeight);
    }
}

// A kept placement far larger than the screen is handed to a new window, once as a normal window
// and once as maximised. In both cases it has to open as a normal window inside the primary
// screen's work area.
TEST(Win32WindowPlacement, AKeptPlacementTheScreensDoNotHoldIsNotTaken) {
    TempDir dir;
    const std::string stateFile = varnok::Utf8FromPath(dir.Path() / "state");
    HMONITOR primary = MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO screen{};
    screen.cbSize = sizeof screen;
    ASSERT_TRUE(GetMonitorInfoW(primary, &screen));
    const RECT& work = screen.rcWork;
    for (const bool maximised : {false, true}) {
        // The file is written anew on each round, before the window that reads it is made.
        varnok::WriteRememberedState(stateFile,
                                     {std::nullopt, true, varnok::ListOrder::AsFound,
                                      varnok::WindowPlacement{0, 0, 30000, 30000, maximised}});
        MainWindow window(GetModuleHandleW(nullptr), stateFile);
        window.Show(SW_SHOWNORMAL);
        RECT frame;
        GetWindowRect(window.Handle(), &frame);
        SCOPED_TRACE(maximised);
        // The maximised mark is dropped along with the placement it belongs to.
        EXPECT_FALSE(IsZoomed(window.Handle()));
        EXPECT_GE(frame.left, work.left);
        EXPECT_GE(frame.top, work.top);
        EXPECT_LE(frame.right, work.right);
        EXPECT_LE(frame.bottom, work.bottom);
    }
}

// Two windows share one state file, one after the other. The first must be closed and destroyed
// before the second is made, hence the inner block.
TEST(Win32WindowViews, TheViewChosenIsShownAgainAtTheNextStart) {
    using namespace varnok::win32;
    TempDir dir;
    const std::string stateFile = varnok::Utf8FromPath(dir.Path() / "state");
    {
        MainWindow window(GetModuleHandleW(nullptr), stateFile);
        window.Show(SW_SHOWNORMAL);
        SendMessageW(window.Handle(), WM_COMMAND, MAKEWPARAM(kViewConversations, 0), 0);
        // Closed as the user closes it.
        SendMessageW(window.Handle(), WM_CLOSE, 0, 0);
        MSG quit;
        // Empties the thread's queue, a WM_QUIT included, so that nothing the closed window left
        // behind reaches the second one.
        while (PeekMessageW(&quit, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&quit);
    }
    MainWindow window(GetModuleHandleW(nullptr), stateFile);
    window.Show(SW_SHOWNORMAL);
    const HWND handle = window.Handle();
    // Tabs count from 0: files, messages, conversations. The tab, the visible list and the menu's
    // mark are set separately, so each is checked.
    EXPECT_EQ(TabCtrl_GetCurSel(GetDlgItem(handle, kTabView)), 2);
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(handle, kLstConversations)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(handle, kLst2)));
    EXPECT_TRUE(GetMenuState(GetMenu(handle), kViewConversations, MF_BYCOMMAND) & MF_CHECKED);
}

TEST_F(Win32WindowTest, OpenedFileIsSelectedShownAndScrolledIntoViewInEveryOrder) {
    // 10.sms to 39.sms dated by their number; "0100.sms", found first, last by name and dated
    // amid them.
    const auto dated = [](int number) {
        return Sms(u"день " + std::u16string(1, static_cast<char16_t>(u'0' + number % 10)),
                   1199145600000 + static_cast<std::uint64_t>(number) * 86400000);
    };
    // It holds the text and date of number 25, so its place differs from one order to the next.
    // The row of the opened file is then not the same in all three, and a row number remembered
    // from the search would select the wrong file.
    Write("dated/0100.sms", dated(25));
    for (int number = 10; number < 40; ++number)
        Write("dated/" + std::to_string(number) + ".sms", dated(number));
    fs::create_directories(Path("other"));
    const std::string opened = Path("dated/13.sms");
    const HWND list = Control(varnok::win32::kLst2);
    const HWND orderBox = Control(varnok::win32::kCboOrder);
    // Each round first goes to an empty folder, so the files are searched anew and the file opened
    // is not already selected. There are 31 of them, more than the list shows, so the row has to
    // be scrolled to.
    for (const int order : {0, 1, 2}) {  // as found, by name, by date
        SCOPED_TRACE(order);
        OpenAndWait(Path("other"));
        SendMessageW(orderBox, CB_SETCURSEL, static_cast<WPARAM>(order), 0);
        // CB_SETCURSEL changes the box without telling its window, so the test sends the notice
        // that a user's choice would have brought.
        SendMessageW(window_.Handle(), WM_COMMAND,
                     MAKEWPARAM(varnok::win32::kCboOrder, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(orderBox));
        OpenAndWait(opened);
        ASSERT_EQ(SelectedRow(), RowOf(opened));
        const int top = ListView_GetTopIndex(list);
        const int rows = ListView_GetCountPerPage(list);
        // CountPerPage counts the rows that fit entirely, so a row cut off at the lower edge does
        // not pass for visible.
        EXPECT_TRUE(*SelectedRow() >= top && *SelectedRow() < top + rows)
            << "row " << *SelectedRow() << ", rows " << top << " to " << top + rows - 1;
        EXPECT_EQ(Text(varnok::win32::kMmo1), L"день 3");
    }
    EXPECT_TRUE(failures_.empty());
}

TEST_F(Win32WindowTest, DroppedFileIsOpened) {
    Write("1.sms", RussianSms());
    const std::string dropped = Write("2.sms", Sms(u"брошенный"));
    // What Explorer hands over: a DROPFILES followed by the wide paths, ended by an empty one.
    const std::wstring path = WideFromUtf8(dropped);
    // The added 2 makes room for two nulls: one ends the path, the other is the empty path that
    // ends the list.
    const std::size_t size = sizeof(DROPFILES) + (path.size() + 2) * sizeof(wchar_t);
    // GHND gives movable memory filled with zeros. The two nulls are therefore already in place,
    // and path.copy, which writes none, can fill in just the characters.
    const HGLOBAL drop = GlobalAlloc(GHND, size);
    ASSERT_TRUE(drop);
    auto* files = static_cast<DROPFILES*>(GlobalLock(drop));
    // The paths begin at this offset, counted from the start of the structure; fWide says they are
    // UTF-16.
    files->pFiles = sizeof(DROPFILES);
    files->fWide = TRUE;
    path.copy(reinterpret_cast<wchar_t*>(files + 1), path.size());
    GlobalUnlock(drop);
    // The window finishes the drop, which frees it.
    SendMessageW(window_.Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(SelectedRow(), RowOf(dropped));
    EXPECT_EQ(Text(varnok::win32::kMmo1), L"брошенный");
}

TEST_F(Win32WindowTest, ListMenuOffersSaveAsTextOnlyForTheShownFile) {
    const std::string shown = Write("1.sms", RussianSms());
    // A hundred equal bytes are listed for the file's name but cannot be shown as a message, so
    // there is nothing to save as text. The other two commands work on the file itself and stay
    // enabled.
    const std::string small = Write("small.sms", Bytes(100, 0x41));
    OpenAndWait(Root());
    EXPECT_EQ(window_.MakeListMenu(), nullptr);  // nothing selected

    Click(RowOf(shown));
    EXPECT_EQ(ListMenuItems(),
              (std::vector<std::pair<std::wstring, bool>>{{L"Сохранить как текст...", true},
                                                          {L"Открыть папку с файлом...", true},
                                                          {L"Экспорт\u2026", true}}));
    Click(RowOf(small));
    EXPECT_EQ(ListMenuItems(),
              (std::vector<std::pair<std::wstring, bool>>{{L"Сохранить как текст...", false},
                                                          {L"Открыть папку с файлом...", true},
                                                          {L"Экспорт\u2026", true}}));
}

TEST_F(Win32WindowTest, ListMenuItemsHaveThePicturesOfTheQtWindowsMenu) {
    const std::string shown = Write("1.sms", RussianSms());
    OpenAndWait(Root());
    Click(RowOf(shown));
    // Owned by the test, which destroys it at the end. The pictures are read from the menu's own
    // items, as the system would take them for drawing.
    const HMENU menu = window_.MakeListMenu();
    ASSERT_TRUE(menu);
    // Pixels as premultiplied BGRA: a transparent corner, and a pixel of each picture's own colour
    // (the top of the red letter A, the top of the yellow question mark), right side up.
    const struct {
        UINT command;
        SIZE size;
        POINT inColour;
        std::uint32_t colour;
    } pictures[] = {
        {varnok::win32::kN1, {18, 21}, {6, 2}, 0xFFE00000},
        {varnok::win32::kN2, {18, 17}, {8, 3}, 0xFFFFD800},
    };
    for (const auto& [command, size, inColour, colour] : pictures) {
        MENUITEMINFOW item{};
        item.cbSize = sizeof item;
        item.fMask = MIIM_BITMAP;
        // FALSE means the item is found by its command and not by its position.
        ASSERT_TRUE(GetMenuItemInfoW(menu, command, FALSE, &item)) << "item " << command;
        ASSERT_TRUE(item.hbmpItem) << "item " << command;
        BITMAP bitmap{};
        ASSERT_TRUE(GetObjectW(item.hbmpItem, sizeof bitmap, &bitmap));
        // The size and the depth are checked before the pixels; the index below relies on the
        // width, and the alpha of the corner on there being 32 bits.
        EXPECT_EQ(bitmap.bmWidth, size.cx) << "item " << command;
        EXPECT_EQ(bitmap.bmHeight, size.cy) << "item " << command;
        EXPECT_EQ(bitmap.bmBitsPixel, 32) << "item " << command;

        const std::vector<std::uint32_t> pixels =
            PixelsOf(item.hbmpItem, {bitmap.bmWidth, bitmap.bmHeight});
        ASSERT_FALSE(pixels.empty());
        // Fully transparent premultiplied pixels have all four bytes zero, so comparing with 0
        // also checks that no colour is left under the transparency.
        EXPECT_EQ(pixels[0], 0u) << "item " << command;
        // Row times width plus column: the point 6, 2 in a picture 18 wide is pixel 42. Read as a
        // number, a BGRA pixel is 0xAARRGGBB, so 0xFFE00000 is opaque red.
        EXPECT_EQ(pixels[static_cast<std::size_t>(inColour.y * bitmap.bmWidth + inColour.x)],
                  colour)
            << "item " << command;
    }
    DestroyMenu(menu);
}

TEST_F(Win32WindowTest, SaveAsTextWritesTheExportBesideTheFile) {
    const std::string shown = Write("1.sms", RussianSms());
    OpenAndWait(Root());
    Click(RowOf(shown));
    // Sent, so the file is written by the time the call returns, without running the message loop.
    SendMessageW(window_.Handle(), WM_COMMAND, varnok::win32::kN1, 0);
    // The expected text is made from the same file by the reader and the composer directly,
    // without the window. The test thus checks that the window passes the right message and writes
    // the result unchanged, not how an export looks.
    varnok::BackupReader reader;
    varnok::MessageView view;
    ASSERT_TRUE(reader.ShowBackupRecord(shown, view));
    EXPECT_EQ(ReadFile(Path("1.txt")), varnok::ComposeTextExport(view));
    EXPECT_TRUE(failures_.empty());
}

TEST_F(Win32WindowTest, RevealWithoutAFileManagerSaysSoWithTheFoldersPath) {
    const std::string file = Write("sub/1.sms", RussianSms());
    OpenAndWait(Root());
    // A system whose shell has no file manager to show the folder.
    std::vector<std::wstring> asked;
    // Stands in for the shell. It notes the path behind each item list it is given and answers
    // with the error that the window must then report.
    window_.SetShellReveal([&asked](PCIDLIST_ABSOLUTE item) {
        std::array<wchar_t, MAX_PATH> path{};
        SHGetPathFromIDListW(item, path.data());
        asked.emplace_back(path.data());
        return HRESULT_FROM_WIN32(ERROR_NO_ASSOCIATION);
    });
    // Replaces the popup menu, which would otherwise wait for a user. Its result is the command
    // chosen.
    window_.SetMenuPicker([](HMENU, POINT) { return static_cast<int>(varnok::win32::kN2); });
    const HWND list = Control(varnok::win32::kLst2);
    ClickRow(RowOf(file));
    RECT row;
    ASSERT_TRUE(ListView_GetItemRect(list, RowOf(file), &row, LVIR_BOUNDS));
    const LPARAM where = MAKELPARAM((row.left + row.right) / 2, (row.top + row.bottom) / 2);
    // The release is queued before the press is sent: the list view handles a right press by
    // waiting for the release, and the call below would not return without it.
    PostMessageW(list, WM_RBUTTONUP, 0, where);
    SendMessageW(list, WM_RBUTTONDOWN, MK_RBUTTON, where);
    ASSERT_TRUE(RunUntilIdle());
    // The shell is asked to show the file itself, once, while the failure names the folder that
    // holds it.
    EXPECT_EQ(asked, std::vector<std::wstring>{WideFromUtf8(file)});
    EXPECT_EQ(failures_, std::vector<std::wstring>{
                             L"Не удалось показать папку \"" + WideFromUtf8(Path("sub")) +
                             L"\": не ответил ни один файловый менеджер: " +
                             WideFromUtf8(varnok::WindowsErrorText(ERROR_NO_ASSOCIATION))});
}

/// A message exchanged with `party` (ExchangedWith) holding `text`, stored at `timeMs`, read
/// unless `read` says otherwise.
Bytes Exchanged(const std::u16string& party, const std::u16string& text, std::uint64_t timeMs,
                bool sent = false, bool read = true) {
    // ExchangedWith arranges the two numbers and the folder for a message sent or received; only
    // the text, the time and the read mark are set here.
    BackupSpec backup = ExchangedWith(party, sent);
    backup.text = Ucs2(text);
    backup.timeStampMs = timeMs;
    backup.readFlag = read ? 1 : 0;
    return backup.Build();
}

constexpr std::uint64_t kNewYear2008 = 1199145600000;  // 2008-01-01 00:00:00
// In milliseconds, like the time stamps. The tests add hours to the new year: 33 * kHour is 09:00
// on 2 January.
constexpr std::uint64_t kHour = 3600000;

/// Three messages exchanged with one person over two days, the last not read yet, and one from
/// another person later.
class Win32ViewsTest : public Win32WindowTest {
  protected:
    // GoogleTest calls this after the fixture's constructor, so the window is already shown. The
    // names a to d follow the times, so the order as found is also the order by date; the table's
    // tests compare against it in both roles.
    void SetUp() override {
        hello_ = Write("a.sms", Exchanged(u"+79001111111", u"Привет", kNewYear2008 + 10 * kHour));
        howAreYou_ = Write(
            "b.sms", Exchanged(u"+79001111111", u"Как дела?", kNewYear2008 + 11 * kHour, true));
        fine_ = Write("c.sms", Exchanged(u"+79001111111", u"Хорошо", kNewYear2008 + 33 * kHour,
                                         false, false));
        // 60 hours after the new year is noon on 3 January. This makes the other person's
        // conversation the newer one, and so the first of the two.
        other_ = Write("d.sms", Exchanged(u"+79002222222", u"Другой", kNewYear2008 + 60 * kHour));
        OpenAndWait(Root());
    }
    // IsWindowVisible is also false for a control whose parent is hidden, so this holds only with
    // the window shown, as it is here.
    bool Shown(int id) const { return IsWindowVisible(Control(id)) != FALSE; }
    /// The views whose lists show, in ListView's order: the found files, the table, the
    /// conversations.
    std::vector<bool> ShownLists() const {
        using namespace varnok::win32;
        return {Shown(kLst2), Shown(kLstMessages), Shown(kLstConversations)};
    }
    UINT ViewMenuState(int command) const {
        return GetMenuState(GetMenu(window_.Handle()), static_cast<UINT>(command), MF_BYCOMMAND);
    }

    std::string hello_, howAreYou_, fine_, other_;
};

// Changes the view in each of the three ways and checks that the lists, the tab, the menu's mark
// and the session agree afterwards, whichever of them began the change.
TEST_F(Win32ViewsTest, TheSwitchTheViewMenuAndCtrlDigitsShowEachView) {
    using namespace varnok::win32;
    const HWND tabs = Control(kTabView);
    EXPECT_EQ(ShownLists(), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(TabCtrl_GetCurSel(tabs), 0);
    EXPECT_TRUE(ViewMenuState(kViewFiles) & MF_CHECKED);

    // A click on the switch's second tab.
    RECT tab;
    ASSERT_TRUE(TabCtrl_GetItemRect(tabs, 1, &tab));
    LeftClick(tabs, {(tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2});
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(ShownLists(), (std::vector<bool>{false, true, false}));
    EXPECT_TRUE(ViewMenuState(kViewMessages) & MF_CHECKED);
    EXPECT_FALSE(ViewMenuState(kViewFiles) & MF_CHECKED);
    EXPECT_EQ(window_.Session().View(), varnok::ListView::Messages);

    // The View menu's third item: the conversations, and their thread in the text's place.
    SendMessageW(window_.Handle(), WM_COMMAND, MAKEWPARAM(kViewConversations, 0), 0);
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(ShownLists(), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(TabCtrl_GetCurSel(tabs), 2);
    EXPECT_TRUE(Shown(kLstThread));
    EXPECT_FALSE(Shown(kMmo1));
    // The thread and the text share one place, so they must not be visible together.
    EXPECT_EQ(Place(kLstThread), Place(kMmo1));

    // The keys, from whichever control has the focus.
    SetFocus(Control(kTv1));
    // Posted to the tree, which has the focus, yet the window must act on it. That shows the
    // shortcut is taken before the key reaches the control.
    Press(varnok::Key::Digit1, {.control = true});
    EXPECT_EQ(ShownLists(), (std::vector<bool>{true, false, false}));
    EXPECT_TRUE(Shown(kMmo1));
    EXPECT_FALSE(Shown(kLstThread));
    EXPECT_EQ(TabCtrl_GetCurSel(tabs), 0);
    Press(varnok::Key::Digit2, {.control = true});
    EXPECT_EQ(ShownLists(), (std::vector<bool>{false, true, false}));
    Press(varnok::Key::Digit3, {.control = true});
    EXPECT_EQ(ShownLists(), (std::vector<bool>{false, false, true}));
    // Without Ctrl the digit is the control's.
    Press(varnok::Key::Digit1, {});
    EXPECT_EQ(ShownLists(), (std::vector<bool>{false, false, true}));
    // The list Tab reaches is the view's.
    SetFocus(Control(kCboOrder));
    // In this view the list of found files is hidden, so Tab from the order box goes on to the
    // conversations.
    Press(varnok::Key::Tab, {});
    EXPECT_EQ(GetFocus(), Control(kLstConversations));
    EXPECT_TRUE(failures_.empty());
}

// The table keeps an order of its own over the same files. The test follows it from unsorted
// through both directions of the text column to the dates, then checks that the selected file is
// kept as its row moves.
TEST_F(Win32ViewsTest, TheTableShowsTheMessagesAndAHeaderClickSortsByItsColumn) {
    using namespace varnok::win32;
    Press(varnok::Key::Digit2, {.control = true});
    ASSERT_TRUE(RunUntilIdle());
    std::vector<int> marks;
    EXPECT_EQ(TableHeaders(&marks),
              (std::vector<std::wstring>{L"Дата", L"Контакт", L"Папка", L"Тип", L"Текст"}));
    EXPECT_EQ(marks, (std::vector<int>{0, 0, 0, 0, 0}));
    // In the list's order, each with the other party: the recipient of the one sent.
    EXPECT_EQ(Cells(kLstMessages, 4),
              (std::vector<std::wstring>{L"Привет", L"Как дела?", L"Хорошо", L"Другой"}));
    const std::vector<std::wstring> contacts = Cells(kLstMessages, 1);
    // An assertion, because the lines below index the vector.
    ASSERT_EQ(contacts.size(), 4u);
    // The contact may be written with more than the bare number, so just the digits are looked
    // for.
    EXPECT_NE(contacts[0].find(L"79001111111"), std::wstring::npos) << contacts[0];
    EXPECT_NE(contacts[1].find(L"79001111111"), std::wstring::npos) << contacts[1];
    EXPECT_NE(contacts[3].find(L"79002222222"), std::wstring::npos) << contacts[3];
    const std::vector<std::wstring> folders = Cells(kLstMessages, 2);
    EXPECT_NE(folders[0].find(L"Входящие"), std::wstring::npos);
    EXPECT_NE(folders[1].find(L"Исходящие"), std::wstring::npos);
    EXPECT_FALSE(Cells(kLstMessages, 0)[0].empty());
    // Tab into the table with no file selected selects the first row's.
    SetFocus(Control(kCboOrder));
    Press(varnok::Key::Tab, {});
    EXPECT_EQ(GetFocus(), Control(kLstMessages));
    EXPECT_EQ(SelectedRow(), RowOf(hello_));
    EXPECT_EQ(ListView_GetNextItem(Control(kLstMessages), -1, LVNI_SELECTED), 0);

    // A click on the header of the text sorts by it; a second the other way.
    const HWND header = ListView_GetHeader(Control(kLstMessages));
    // The header takes the click on its own, with no help from the table. Used after a sort, it
    // works out the place again each time.
    const auto clickHeader = [&](int column) {
        RECT place;
        ASSERT_TRUE(Header_GetItemRect(header, column, &place));
        // Within the part of the header that shows, clear of the dividers.
        RECT shown;
        GetClientRect(header, &shown);
        // The last column can reach beyond the visible part. Taking the smaller of the two right
        // edges keeps the click on what is shown.
        LeftClick(header, {(place.left + std::min(place.right, shown.right)) / 2,
                           (place.top + place.bottom) / 2});
    };
    clickHeader(4);
    EXPECT_EQ(Cells(kLstMessages, 4),
              (std::vector<std::wstring>{L"Другой", L"Как дела?", L"Привет", L"Хорошо"}));
    // TableHeaders appends to the vector, so the marks of the last call have to go first.
    marks.clear();
    TableHeaders(&marks);
    EXPECT_EQ(marks, (std::vector<int>{0, 0, 0, 0, HDF_SORTUP}));
    // A second click on the same column turns the order round, so the rows come in exactly the
    // reverse order and the mark changes with them.
    clickHeader(4);
    EXPECT_EQ(Cells(kLstMessages, 4),
              (std::vector<std::wstring>{L"Хорошо", L"Привет", L"Как дела?", L"Другой"}));
    marks.clear();
    TableHeaders(&marks);
    EXPECT_EQ(marks, (std::vector<int>{0, 0, 0, 0, HDF_SORTDOWN}));
    // A click on another column starts that one upward, whatever direction the last one had.
    clickHeader(0);
    EXPECT_EQ(Cells(kLstMessages, 4),
              (std::vector<std::wstring>{L"Привет", L"Как дела?", L"Хорошо", L"Другой"}));

    // A row chosen selects its file: its message shows, and the list's menu acts on it.
    ClickRowOf(kLstMessages, 1);
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(SelectedRow(), RowOf(howAreYou_));
    EXPECT_EQ(Text(kMmo1), L"Как дела?");
    // Sorted anew, the selected file's row stays selected; a file chosen in another view is
    // selected in the table.
    clickHeader(4);
    // By text the rows are "Другой", "Как дела?", "Привет", "Хорошо". The selected "Как дела?" is
    // at 1 by date too, so the next check, where the row goes to 3, tells more.
    EXPECT_EQ(ListView_GetNextItem(Control(kLstMessages), -1, LVNI_SELECTED), 1);
    Press(varnok::Key::Digit1, {.control = true});
    ClickRow(RowOf(fine_));
    Press(varnok::Key::Digit2, {.control = true});
    // "Хорошо" is row 2 in the list of files but row 3 in the table, which still has its order by
    // text. The selection is carried over by file and not by row number.
    EXPECT_EQ(ListView_GetNextItem(Control(kLstMessages), -1, LVNI_SELECTED), 3);
    EXPECT_TRUE(failures_.empty());
}

TEST_F(Win32ViewsTest, AConversationChosenShowsItsThreadAndAMessageChosenSelectsItsFile) {
    using namespace varnok::win32;
    Press(varnok::Key::Digit3, {.control = true});
    ASSERT_TRUE(RunUntilIdle());
    // The newest first, with the count of messages.
    EXPECT_EQ(Cells(kLstConversations, 1), (std::vector<std::wstring>{L"1", L"3"}));
    const std::vector<std::wstring> contacts = Cells(kLstConversations, 0);
    ASSERT_EQ(contacts.size(), 2u);
    EXPECT_NE(contacts[1].find(L"79001111111"), std::wstring::npos) << contacts[1];
    // No conversation is chosen yet, so the thread is empty.
    EXPECT_TRUE(ThreadItems().empty());

    ClickRowOf(kLstConversations, 1);
    ASSERT_TRUE(RunUntilIdle());
    // A heading for each day, and each message with its time and read mark.
    EXPECT_EQ(ThreadItems(), (std::vector<std::wstring>{L"1.1.2008", L"Привет  10:00 \u221A",
                                                        L"Как дела?  11:00 \u221A", L"2.1.2008",
                                                        L"Хорошо  09:00 \u2022"}));
    // Received on the left, sent on the right.
    const HWND thread = Control(kLstThread);
    // Finds where a text is drawn by letting the thread paint into a metafile. The time and the
    // mark are drawn apart from the text, since the text alone matches exactly. The fallback is a
    // LONG because both returns of a lambda need the same type.
    const auto textLeft = [&](const std::wstring& text) {
        for (const auto& [drawn, left] : DrawnTextPlaces(thread)) {
            if (drawn == text)
                return left;
        }
        ADD_FAILURE() << "not drawn";
        return LONG{-1};
    };
    EXPECT_LT(textLeft(L"Привет"), textLeft(L"Как дела?"));
    EXPECT_EQ(textLeft(L"Привет"), textLeft(L"Хорошо"));

    // A message chosen in the thread selects its file, whose message the fields show.
    RECT item;
    // Items count from 0 with the headings included: 0 is the first heading, 1 "Привет" and 2 "Как
    // дела?".
    SendMessageW(thread, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&item));
    LeftClick(thread, {(item.left + item.right) / 2, (item.top + item.bottom) / 2});
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(SelectedRow(), RowOf(howAreYou_));
    EXPECT_EQ(Text(kMmo1), L"Как дела?");
    EXPECT_EQ(Text(kEdt1), L" Исходящие");
    // A day's heading stands for the day's first message; the arrow keys step over it.
    SendMessageW(thread, LB_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&item));
    LeftClick(thread, {(item.left + item.right) / 2, (item.top + item.bottom) / 2});
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(SelectedRow(), RowOf(fine_));
    // Item 3 is the heading of 2 January. A click on it moves on to item 4, the day's first
    // message.
    EXPECT_EQ(SendMessageW(thread, LB_GETCURSEL, 0, 0), 4);
    SetFocus(thread);
    // From item 4 the arrow passes over the heading at 3 and lands on 2. It is posted, so it goes
    // through the message loop like a real key.
    PostMessageW(thread, WM_KEYDOWN, VK_UP, 1);
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(SendMessageW(thread, LB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(SelectedRow(), RowOf(howAreYou_));
    // "Save as text" acts on it.
    SendMessageW(window_.Handle(), WM_COMMAND, kN1, 0);
    // The file is named after b.sms, the file of the message last chosen in the thread.
    EXPECT_TRUE(fs::exists(varnok::PathFromUtf8(Path("b.txt"))));
    EXPECT_TRUE(failures_.empty());
}

// In the starting layout the tree is 396 pixels high and the list 121; after the click it is 126
// and 393. The second click must restore the first places exactly, with no pixel lost to rounding.
TEST_F(Win32WindowTest, LayoutButtonSwapsTheHeightsOfTheTreeAndTheList) {
    using namespace varnok::win32;
    ASSERT_TRUE(window_.TallTreeLayout());
    ClickLayoutButton();
    EXPECT_FALSE(window_.TallTreeLayout());
    EXPECT_EQ(Place(kTv1), (RECT{8, 8, 393, 134}));
    EXPECT_EQ(Place(kBtn3), (RECT{8, 160, 393, 182}));
    EXPECT_EQ(Place(kLst2), (RECT{8, 184, 393, 577}));
    ClickLayoutButton();
    EXPECT_TRUE(window_.TallTreeLayout());
    EXPECT_EQ(Place(kTv1), (RECT{8, 8, 393, 404}));
    EXPECT_EQ(Place(kBtn3), (RECT{8, 424, 393, 446}));
    EXPECT_EQ(Place(kLst2), (RECT{8, 456, 393, 577}));
}

TEST_F(Win32WindowTest, ControlsStandWhereTheLayoutPutsThemAfterAResizeAndTheToggle) {
    using namespace varnok::win32;
    // Counted over all sizes. Each size adds two clicks, so every size starts with the tall tree
    // and sees the other layout once.
    int clicks = 0;
    // Sizes the null driver's screen holds, which bounds the window's.
    for (const SIZE size : {SIZE{854, 692}, SIZE{700, 400}, SIZE{754, 584}}) {
        ResizeClient(size);
        for (int i = 0; i < 3; ++i) {
            if (i > 0) {
                ClickLayoutButton();
                ++clicks;
            }
            SCOPED_TRACE(std::to_string(size.cx) + " x " + std::to_string(size.cy) + ", " +
                         std::to_string(clicks) + " clicks");
            // The same inputs the window should have. The expected places come from the layout
            // function, so this test is about the window moving its controls there, not about the
            // numbers themselves.
            varnok::LayoutInput input;
            input.client = {size.cx, size.cy};
            input.tallTreeLayout = clicks % 2 == 0;
            // Stays true from the first click on, even when the tree is tall again; the layout
            // function treats that as different from a window whose button was not clicked.
            input.layoutToggled = clicks > 0;
            const varnok::WindowLayout layout = varnok::LayOutWindow(input);
            const std::pair<int, varnok::PixelRect> places[] = {
                {kTv1, layout.tv1},   {kBtn3, layout.btn3}, {kEdtSearch, layout.edtSearch},
                {kLst2, layout.lst2}, {kEdt1, layout.edt1}, {kEdt2, layout.edt2},
                {kEdt3, layout.edt3}, {kEdt4, layout.edt4}, {kEdt5, layout.edt5},
                {kMmo1, layout.mmo1},
            };
            for (const auto& [id, rect] : places) {
                EXPECT_EQ(Place(id), (RECT{rect.left, rect.top, rect.Right(), rect.Bottom()}))
                    << "control " << id;
            }
            // A drop-down list's height is its selection field's.
            const RECT order = Place(kCboOrder);
            // The bottom is left out of the comparison by setting it to 0 on both sides, because
            // the control chooses its own height.
            EXPECT_EQ(
                (RECT{order.left, order.top, order.right, 0}),
                (RECT{layout.cboOrder.left, layout.cboOrder.top, layout.cboOrder.Right(), 0}));
            // The layout gives a label's upper left corner only; its size is not part of the
            // check.
            const std::pair<int, varnok::PixelPoint> labels[] = {
                {kLbl1, layout.lbl1}, {kLbl2, layout.lbl2}, {kLbl3, layout.lbl3},
                {kLbl4, layout.lbl4}, {kLbl5, layout.lbl5}, {kLbl6, layout.lbl6},
            };
            for (const auto& [id, corner] : labels) {
                const RECT place = Place(id);
                EXPECT_EQ((POINT{place.left, place.top}), (POINT{corner.left, corner.top}))
                    << "label " << id;
            }
        }
    }
}

TEST_F(Win32WindowTest, AResizeRedrawsEveryControlWhole) {
    using namespace varnok::win32;
    // Everything drawn once, as the window stands.
    RedrawWindow(window_.Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    // No messages are run from here to the checks, so what the resize invalidated is still waiting
    // to be painted and can be read.
    ResizeClient({854, 692});
    for (const int id : {kTv1, kBtn3, kEdtSearch, kCboOrder, kLst2, kLbl1, kEdt1, kLbl2, kEdt2,
                         kLbl3, kEdt3, kLbl4, kEdt4, kLbl6, kEdt5, kLbl5, kMmo1}) {
        RECT whole;
        GetClientRect(Control(id), &whole);
        // GetUpdateRect gives the box around the area still to be painted. If a control kept some
        // of its old pixels, the box would be smaller than the client area. FALSE leaves the
        // background alone.
        RECT waiting{};
        GetUpdateRect(Control(id), &waiting, FALSE);
        EXPECT_EQ(waiting, whole) << "control " << id;
    }
}

TEST_F(Win32WindowTest, TheDateAndTheSearchCountAreShownWhole) {
    using namespace varnok::win32;
    // One second before 2026, which gives a date with two digits in each part, as long as this
    // format gets.
    const std::string late = Write("1.sms", Sms(u"поздно", 1767225599000));
    Write("2.sms", Sms(u"другое"));
    OpenAndWait(Root());
    Click(RowOf(late));
    const HWND date = Control(kEdt5);
    ASSERT_EQ(Text(kEdt5), L" 23:59:59 31.12.2025");
    // The text, the edit's margins and its border fit the field.
    const HDC context = GetDC(date);
    // A fresh device context has the system's default font. Without the control's own one the
    // width would be measured for other letters than those shown.
    SelectObject(context, reinterpret_cast<HFONT>(SendMessageW(date, WM_GETFONT, 0, 0)));
    SIZE extent{};
    const std::wstring text = Text(kEdt5);
    GetTextExtentPoint32W(context, text.c_str(), static_cast<int>(text.size()), &extent);
    ReleaseDC(date, context);
    // The left margin is in the low word and the right one in the high word.
    const auto margins = static_cast<DWORD>(SendMessageW(date, EM_GETMARGINS, 0, 0));
    RECT inside;
    GetClientRect(date, &inside);
    EXPECT_GE(inside.right - LOWORD(margins) - HIWORD(margins), extent.cx);

    SearchAndWait(L"поздно");
    ASSERT_EQ(Text(kLblMatches), L"1 из 2");
    const RECT count = Place(kLblMatches);
    const RECT field = Place(kEdtSearch);
    // The count is drawn over the search field, so its box has to lie within the field's on all
    // four sides.
    EXPECT_TRUE(count.left > field.left && count.right < field.right && count.top >= field.top &&
                count.bottom <= field.bottom)
        << count;
}

TEST_F(Win32WindowTest, WiderAndTallerWindowGrowsTheTreeListAndMessage) {
    using namespace varnok::win32;
    // The starting inner size with 100 added across and 108 down.
    RECT frame{0, 0, 754 + 100, 584 + 108};
    AdjustWindowRectEx(&frame, GetWindowLongW(window_.Handle(), GWL_STYLE), TRUE,
                       GetWindowLongW(window_.Handle(), GWL_EXSTYLE));
    SetWindowPos(window_.Handle(), nullptr, 0, 0, frame.right - frame.left,
                 frame.bottom - frame.top, SWP_NOMOVE | SWP_NOZORDER);
    // The column widens by 385 * 854 / 754 - 385 = 51; the tree takes 420 / 541 of the height
    // gained, the list the rest.
    EXPECT_EQ(Place(kTv1), (RECT{8, 8, 444, 8 + 420 + 83 - 24}));
    // Worked through with whole numbers: 108 * 420 / 541 gives 83, so the list begins at 539 and
    // the tree ends at 487. Everything right of the column moves by 51 and keeps its distance from
    // the right and lower edges.
    EXPECT_EQ(Place(kLst2), (RECT{8, 456 + 83, 444, 692 - 7}));
    EXPECT_EQ(Place(kEdt1), (RECT{448 + 51, 8, 569 + 51, 29}));
    EXPECT_EQ(Place(kMmo1), (RECT{408 + 51, 112, 854 - 9, 692 - 7}));
}

TEST_F(Win32WindowTest, ALongPathLosesItsMiddleInAColumnAsWideAsTheListAfterItsScrollBar) {
    // More rows than the list shows, so that its vertical scroll bar takes some of its width.
    const std::string folder =
        "a folder whose name alone is wider than the list/and another folder as long as it/";
    std::vector<std::string> paths;
    // Twelve files, numbered from 10 so that the order by name is also the numeric one.
    for (int file = 10; file < 22; ++file)
        paths.push_back(Write(folder + "inbox " + std::to_string(file) + ".sms", RussianSms()));
    OpenAndWait(Root());
    ASSERT_EQ(ListRows(), paths);
    const HWND list = Control(varnok::win32::kLst2);
    // Once at the starting width and once 300 wider, as the column has to follow the list's new
    // width. The path is meant to be too long for both.
    for (const int wider : {0, 300}) {
        RECT frame{0, 0, 754 + wider, 584};
        AdjustWindowRectEx(&frame, GetWindowLongW(window_.Handle(), GWL_STYLE), TRUE,
                           GetWindowLongW(window_.Handle(), GWL_EXSTYLE));
        SetWindowPos(window_.Handle(), nullptr, 0, 0, frame.right - frame.left,
                     frame.bottom - frame.top, SWP_NOMOVE | SWP_NOZORDER);
        const LONG style = GetWindowLongW(list, GWL_STYLE);
        EXPECT_TRUE(style & WS_VSCROLL);
        EXPECT_FALSE(style & WS_HSCROLL);
        RECT outer;
        GetWindowRect(list, &outer);
        // The outer width less a border on each side and the scroll bar. A column any wider would
        // bring up the horizontal scroll bar ruled out above.
        EXPECT_EQ(ListView_GetColumnWidth(list, 0), outer.right - outer.left -
                                                        2 * GetSystemMetrics(SM_CXBORDER) -
                                                        GetSystemMetrics(SM_CXVSCROLL));

        const std::wstring full = WideFromUtf8(paths.front());
        const std::vector<std::wstring> drawn = DrawnTexts(list);
        // The list draws other texts too, so the first row is recognised by the file's name at the
        // end, the part that has to survive the shortening.
        const auto row = std::find_if(drawn.begin(), drawn.end(), [](const std::wstring& text) {
            return text.ends_with(L"\\inbox 10.sms");
        });
        ASSERT_NE(row, drawn.end()) << "the first row's file name is not drawn";
        EXPECT_NE(row->find(L'\u2026'), std::wstring::npos) << varnok::Utf8FromWide(*row);
        // Three characters are enough to show that the start of the path is kept, such as a drive
        // with its colon and separator.
        EXPECT_TRUE(row->starts_with(full.substr(0, 3))) << varnok::Utf8FromWide(*row);
        EXPECT_LT(row->size(), full.size());
        // The row keeps the whole path for what is done with it and for a screen reader.
        EXPECT_EQ(ListRows().front(), paths.front());
    }
}

TEST_F(Win32WindowTest, FileAddedToTheChosenFolderIsListedAfterTheChangeNotice) {
    const std::string first = Write("1.sms", RussianSms());
    OpenAndWait(Root());
    ASSERT_EQ(ListRows(), std::vector{first});
    const std::string added = Write("2.sms", RussianSms());
    // Waits for a look that filled the list again, not for just any look, and then for the work it
    // began to end. The file was written after the folder was opened, so only the folder watch can
    // bring it in.
    ASSERT_TRUE(RunUntil([this] {
        return std::find(looks_.begin(), looks_.end(), true) != looks_.end() && !window_.Busy();
    }));
    EXPECT_EQ(ListRows(), (std::vector{first, added}));
}

TEST_F(Win32WindowTest, SearchFieldNarrowsTheListAndEscapeEmptiesIt) {
    using namespace varnok::win32;
    const std::string greeting = Write("1.sms", Sms(u"Привет!"));
    const std::string other = Write("2.sms", Sms(u"Пока"));
    OpenAndWait(Root());
    // Written in small letters while the message has a capital: the search does not mind the
    // difference.
    SearchAndWait(L"привет");
    EXPECT_EQ(ListRows(), std::vector{greeting});
    EXPECT_TRUE(IsWindowVisible(Control(kLblMatches)));
    EXPECT_EQ(Text(kLblMatches), L"1 из 2");

    // Handed straight to PreTranslate to see its answer: true means the window has dealt with the
    // key and it must not be dispatched as well.
    MSG escape{Control(kEdtSearch), WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
    EXPECT_TRUE(window_.PreTranslate(escape));
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(Text(kEdtSearch), L"");
    EXPECT_EQ(ListRows(), (std::vector{greeting, other}));
    // With no search there is nothing to count, so the count is hidden and not merely emptied.
    EXPECT_FALSE(IsWindowVisible(Control(kLblMatches)));
}

// The files are named in the opposite order to the one expected by date, so a list left as it was
// found cannot pass.
TEST_F(Win32WindowTest, OrderBoxOrdersTheList) {
    using namespace varnok::win32;
    const std::string older = Write("1.sms", Sms(u"старое", 1199145600000));
    const std::string newer = Write("2.sms", Sms(u"новое", 1199145600000 + 86400000));
    OpenAndWait(Root());
    ASSERT_EQ(ListRows(), (std::vector{older, newer}));
    const HWND orderBox = Control(kCboOrder);
    ASSERT_EQ(SendMessageW(orderBox, CB_GETCOUNT, 0, 0), 3);
    // The user picks "by date", newest first; the box tells its window so.
    SendMessageW(orderBox, CB_SETCURSEL, 2, 0);
    SendMessageW(window_.Handle(), WM_COMMAND, MAKEWPARAM(kCboOrder, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(orderBox));
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(window_.Session().Order(), varnok::ListOrder::ByDate);
    EXPECT_EQ(ListRows(), (std::vector{newer, older}));
}

/// What the window shows in one language.
struct WindowTexts {
    const char* name;
    InterfaceLanguage language;
    std::vector<std::wstring> labels;  // the fields' and the status before any message
    std::wstring notRead;              // the status of a message not read, not locked
    std::vector<std::wstring> orders;
    std::wstring searchCue;
    std::vector<std::wstring> menu;
    std::wstring fileMenu;                // the menu bar's File menu
    std::vector<std::wstring> fileItems;  // its items, without their keys
    std::wstring viewMenu;                // the menu bar's View menu
    std::vector<std::wstring> views;      // the switch's tabs and the View menu's items
    std::vector<std::wstring> headers;    // the table of messages'
    std::wstring matchCount;              // of one file matching out of three
    std::wstring moreText;                // with 123 characters after the part shown
    std::wstring cannotOpen;              // a path that does not exist, up to the path
    std::wstring cannotShow;              // a file that cannot be shown, up to the path
    std::wstring timeStamp;               // the reason a time stamp cannot be read
    std::vector<std::wstring> names;  // the controls' for screen readers, in kNamedControls' order
};

// GoogleTest finds this by name to print a test's parameter; without it a failure would show the
// structure's bytes.
void PrintTo(const WindowTexts& texts, std::ostream* out) {
    *out << texts.name;
}

// The values are matched to WindowTexts' members by position alone. A member added in the middle
// of the structure needs its value at the same place in both languages, and neighbours of the same
// type could change places without an error from the compiler.
const WindowTexts kRussian{
    "Russian",
    InterfaceLanguage::Russian,
    {L"Папка:", L"Тип:", L"От:", L"Кому:", L"Дата и время:", L"Прочитано, не заблокировано"},
    L"Не прочитано, не заблокировано",
    {L"Как найдены", L"По имени", L"По дате"},
    L"Поиск",
    {L"Сохранить как текст...", L"Открыть папку с файлом...", L"Экспорт\u2026"},
    L"Файл",
    {L"Экспорт\u2026", L"Адресная книга\u2026", L"Не использовать адресную книгу"},
    L"Вид",
    {L"Файлы", L"Сообщения", L"Беседы"},
    {L"Дата", L"Контакт", L"Папка", L"Тип", L"Текст"},
    L"1 из 3",
    L"… ещё знаков: 123 — показать следующую часть",
    L"Не удалось открыть",
    L"Не удалось показать",
    L"время за пределами допустимого",
    {L"Папки", L"Поменять высоты папок и списка", L"Поиск", L"Порядок", L"Найденные файлы",
     L"Папка", L"Тип", L"От", L"Кому", L"Дата и время", L"Текст сообщения", L"Вид", L"Сообщения",
     L"Беседы", L"Текст сообщения"},
};

// The texts are held whole instead of being put together from words, as the languages order them
// differently: here the number of characters comes before the noun, in Russian after it.
const WindowTexts kEnglish{
    "English",
    InterfaceLanguage::English,
    {L"Folder:", L"Type:", L"From:", L"To:", L"Date and time:", L"Read, not locked"},
    L"Not read, not locked",
    {L"As found", L"By name", L"By date"},
    L"Search",
    {L"Save as text...", L"Open the file's folder...", L"Export\u2026"},
    L"File",
    {L"Export\u2026", L"Address book\u2026", L"Stop using the address book"},
    L"View",
    {L"Files", L"Messages", L"Conversations"},
    {L"Date", L"Contact", L"Folder", L"Kind", L"Text"},
    L"1 of 3",
    L"… 123 more characters — show the next part",
    L"Cannot open",
    L"Cannot show",
    L"time stamp out of range",
    {L"Folders", L"Swap the heights of the folders and the list", L"Search", L"Order",
     L"Found files", L"Folder", L"Type", L"From", L"To", L"Date and time", L"Message text", L"View",
     L"Messages", L"Conversations", L"Message text"},
};

class Win32WindowLanguageTest : public Win32WindowTest,
                                public ::testing::WithParamInterface<WindowTexts> {
  protected:
    // The fixture's base needs the language while it is being constructed. That works because
    // GetParam is static and GoogleTest sets the parameter before it creates the fixture.
    Win32WindowLanguageTest() : Win32WindowTest(GetParam().language) {}
};

TEST_P(Win32WindowLanguageTest, ShowsItsTextsAndFailuresInTheChosenLanguage) {
    using namespace varnok::win32;
    const WindowTexts& texts = GetParam();
    std::vector<std::wstring> labels;
    // The status is last, matching the order of the labels in WindowTexts, not that of the ids.
    for (const int id : {kLbl1, kLbl2, kLbl3, kLbl4, kLbl6, kLbl5})
        labels.push_back(Text(id));
    EXPECT_EQ(labels, texts.labels);
    const HWND orderBox = Control(kCboOrder);
    std::vector<std::wstring> orders;
    for (LRESULT item = 0; item < SendMessageW(orderBox, CB_GETCOUNT, 0, 0); ++item) {
        std::array<wchar_t, 64> text{};
        SendMessageW(orderBox, CB_GETLBTEXT, static_cast<WPARAM>(item),
                     reinterpret_cast<LPARAM>(text.data()));
        orders.emplace_back(text.data());
    }
    EXPECT_EQ(orders, texts.orders);
    std::array<wchar_t, 64> cue{};
    Edit_GetCueBannerText(Control(kEdtSearch), cue.data(), static_cast<int>(cue.size()));
    EXPECT_EQ(std::wstring(cue.data()), texts.searchCue);
    EXPECT_EQ(ViewTabs(), texts.views);
    EXPECT_EQ(MenuTexts(GetMenu(window_.Handle())),
              (std::vector<std::wstring>{texts.fileMenu, texts.viewMenu}));
    // A menu's text may hold a tab and then the shortcut. Without a tab, find gives npos and
    // substr keeps the whole text.
    const auto withoutKeys = [](const std::vector<std::wstring>& items) {
        std::vector<std::wstring> bare;
        for (const std::wstring& item : items)
            bare.push_back(item.substr(0, item.find(L'\t')));
        return bare;
    };
    EXPECT_EQ(withoutKeys(MenuTexts(GetSubMenu(GetMenu(window_.Handle()), 0))), texts.fileItems);
    EXPECT_EQ(withoutKeys(MenuTexts(GetSubMenu(GetMenu(window_.Handle()), 1))), texts.views);
    EXPECT_EQ(TableHeaders(), texts.headers);

    // Three files for the parts that depend on a message: one not read, one whose time cannot be
    // shown, and one 123 characters longer than a part.
    BackupSpec notRead;
    notRead.readFlag = 0;
    const std::string greeting = Write("1.sms", notRead.Build());
    BackupSpec outOfRange;
    outOfRange.timeStampMs = 0x8000000000000000u;
    const std::string unreadable = Write("2.sms", outOfRange.Build());
    constexpr std::size_t kPart = varnok::TextPartSize{}.lineCharacters;
    const std::string longMessage = Write("3.sms", MmsWithText(LongText(kPart + 123)).Build());
    OpenAndWait(Root());
    SearchAndWait(L"привет");
    // The second file holds the same greeting, but its time stamp keeps it from being read, so one
    // file of three matches.
    EXPECT_EQ(Text(kLblMatches), texts.matchCount);
    // The search is emptied so that all three rows are back for the clicks below.
    SearchAndWait(L"");

    Click(RowOf(greeting));
    EXPECT_EQ(Text(kLbl5), texts.notRead);
    EXPECT_EQ(ListMenuItems(),
              (std::vector<std::pair<std::wstring, bool>>{
                  {texts.menu[0], true}, {texts.menu[1], true}, {texts.menu[2], true}}));
    Click(RowOf(longMessage));
    EXPECT_EQ(Text(kBtnMoreText), texts.moreText);

    // The action and the core's own reason in the language, inside the sentence; the path and
    // the system's reason as they are.
    ASSERT_TRUE(failures_.empty());
    Click(RowOf(unreadable));
    const std::string missing = Path("missing.sms");
    // Opening a path that does not exist is refused at once, so the second failure is there
    // without running the loop.
    EXPECT_FALSE(window_.Open(missing));
    // The reason names the stored time stamp in hexadecimal, 2 to the power of 63 here, and that
    // part is the same in both languages.
    EXPECT_EQ(failures_,
              (std::vector<std::wstring>{texts.cannotShow + L" \"" + WideFromUtf8(unreadable) +
                                             L"\": " + texts.timeStamp + L": 8000000000000000",
                                         texts.cannotOpen + L" \"" + WideFromUtf8(missing) +
                                             L"\": " + WideFromUtf8(kNoSuchFile)}));
}

TEST_P(Win32WindowLanguageTest, NamesItsControlsForScreenReadersInTheChosenLanguage) {
    using namespace varnok::win32;
    // The fields and the search field hold texts of their own, which are not their names.
    const std::string shown = Write("1.sms", Sms(u"Привет!"));
    OpenAndWait(Root());
    Click(RowOf(shown));
    SearchAndWait(L"привет");
    // Makes sure that a field really holds a text of its own before its name is asked for.
    ASSERT_EQ(Text(kEdt3), L" +79001234567");

    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // In step with the names in WindowTexts. Hidden controls are asked too, and the text and the
    // thread, which share a place, share a name.
    constexpr int kNamedControls[] = {
        kTv1,       kBtn3, kEdtSearch, kCboOrder, kLst2,    kEdt1,        kEdt2,
        kEdt3,      kEdt4, kEdt5,      kMmo1,     kTabView, kLstMessages, kLstConversations,
        kLstThread,
    };
    std::vector<std::wstring> names;
    for (const int id : kNamedControls)
        names.push_back(AccessibleName(id));
    EXPECT_EQ(names, GetParam().names);
    // CoInitializeEx also succeeds with S_FALSE when the thread was initialised before, and such a
    // call must be balanced as well. When it fails there is nothing to undo.
    if (SUCCEEDED(com))
        CoUninitialize();
}

// The empty prefix leaves the tests named by fixture and language alone.
INSTANTIATE_TEST_SUITE_P(, Win32WindowLanguageTest, ::testing::Values(kRussian, kEnglish),
                         [](const ::testing::TestParamInfo<WindowTexts>& info) {
                             // The name becomes part of the test's name, so it has to be unique
                             // and made of letters and digits.
                             return std::string(info.param.name);
                         });

TEST(FailureText, PutsTheFailureInTheWindowsLanguageFromTheTextTable) {
    // Shows which parts are translated. The action and a reason that is the program's own are; a
    // reason from the system and the value after a reason's colon stay as they are. Without a path
    // the quotation marks go too.
    const struct {
        varnok::Failure failure;
        InterfaceLanguage language;
        std::wstring text;
    } cases[] = {
        {{"cannot open", "C:\\a\\1.sms", "Access is denied"},
         InterfaceLanguage::Russian,
         L"Не удалось открыть \"C:\\a\\1.sms\": Access is denied"},
        {{"cannot write", "C:\\a\\1.txt", "Larger than 64 KiB"},
         InterfaceLanguage::Russian,
         L"Не удалось записать \"C:\\a\\1.txt\": Больше 64 КиБ"},
        {{"cannot show", "", "time stamp out of range: 1"},
         InterfaceLanguage::Russian,
         L"Не удалось показать: время за пределами допустимого: 1"},
        {{"cannot show", "", "time stamp out of range: 1"},
         InterfaceLanguage::English,
         L"Cannot show: time stamp out of range: 1"},
    };
    for (const auto& [failure, language, text] : cases)
        EXPECT_EQ(varnok::win32::FailureText(failure, language), text) << failure.Text();
}

// The language wine takes from LC_ALL, which CTest sets for this test alone, with the language
// the window is then to speak in VARNOK_SYSTEM_LANGUAGE (win32_window.system_language_*).
TEST(Win32WindowSystemLanguage, WindowSpeaksTheLanguageOfTheUsersSystem) {
    const char* expected = std::getenv("VARNOK_SYSTEM_LANGUAGE");
    if (!expected)
        GTEST_SKIP() << "run by CTest with LC_ALL set";
    // Any other value than "Russian" stands for English, the language expected for all other
    // systems.
    const bool russian = std::string(expected) == "Russian";
    EXPECT_EQ(varnok::win32::SystemInterfaceLanguage(),
              russian ? InterfaceLanguage::Russian : InterfaceLanguage::English);
    // The window is not shown; its controls and their texts exist as soon as it is constructed. No
    // language is passed, so it has to take the system's.
    const MainWindow window(GetModuleHandleW(nullptr), std::nullopt);
    EXPECT_EQ(TextOf(GetDlgItem(window.Handle(), varnok::win32::kLbl1)),
              russian ? L"Папка:" : L"Folder:");
}

// Tasks handed over from another thread must wait for the window's message loop. First three are
// run, then two are left waiting while the window is destroyed.
TEST(Win32WindowTasks, RunOnTheWindowsThreadInTurnAndAreDroppedWithTheWindow) {
    auto window = std::make_unique<MainWindow>(GetModuleHandleW(nullptr), std::nullopt);
    varnok::ViewerWindow& asSession = *window;
    std::vector<int> ran;
    std::vector<std::thread::id> threads;
    // Joined before any message is handled, so all three tasks are waiting by then. The task's
    // number is captured by value, as the loop's variable is gone when the task runs.
    std::thread([&] {
        for (int task = 0; task < 3; ++task) {
            asSession.RunOnWindowThread(
                [&, task] {
                    ran.push_back(task);
                    threads.push_back(std::this_thread::get_id());
                },
                std::chrono::milliseconds(0));
        }
    }).join();
    MSG message;
    // A plain loop without PreTranslate is enough, since the tasks arrive as messages of the
    // thread's queue.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&message);
    EXPECT_EQ(ran, (std::vector{0, 1, 2}));
    // Three times this thread's id: the thread that handed the tasks over ran none of them.
    EXPECT_EQ(threads, std::vector<std::thread::id>(3, std::this_thread::get_id()));

    // Left waiting, with and without a delay: freed with the window, never run.
    const auto waiting = std::make_shared<int>(0);
    // The pointer counts the tasks' copies of their captures, which shows whether a task that did
    // not run was freed.
    bool leftRan = false;
    asSession.RunOnWindowThread([waiting, &leftRan] { leftRan = true; },
                                std::chrono::milliseconds(0));
    asSession.RunOnWindowThread([waiting, &leftRan] { leftRan = true; }, std::chrono::hours(1));
    // The test's own pointer and one in each waiting task.
    EXPECT_EQ(waiting.use_count(), 3);
    // After this the count is back to 1, so both tasks were freed with the window, including the
    // one whose hour has not passed.
    window.reset();
    EXPECT_EQ(waiting.use_count(), 1);
    // A message posted for a task may still be in the queue. Running the queue once more shows
    // that it no longer leads to the task.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&message);
    EXPECT_FALSE(leftRan);
}

}  // namespace

namespace {

/// A stop of the tab order (the fixture's Control finds a control by its id).
using Stop = varnok::Control;
using varnok::Key;
using varnok::testing::InteractionCase;
using varnok::testing::kBelowRows;
using varnok::testing::MenuShown;
using varnok::testing::UserStep;

/// The table of mouse and key cases every window passes, driven by the messages the system sends
/// the controls for the user's clicks and keys, so that the list view's own handling runs.
class Win32InteractionTest : public Win32WindowTest,
                             public ::testing::WithParamInterface<InteractionCase> {
  protected:
    HWND Of(Stop control) const { return Control(varnok::win32::ControlIdOf(control)); }
    std::optional<Stop> Focused() const {
        // Compares the focus with the stops of the tab order. Focus on anything else, or none at
        // all, gives no value, which Case treats as a failure.
        for (const Stop control : varnok::kTabOrder) {
            if (Of(control) == GetFocus())
                return control;
        }
        return std::nullopt;
    }
    /// Where the case's click on `row` lands in the list's client area.
    POINT RowPoint(int row) const {
        const HWND list = Of(Stop::FoundList);
        RECT area;
        if (row == kBelowRows) {
            GetClientRect(list, &area);
            // Five pixels above the lower edge. That is empty space only while the rows do not
            // fill the list, so a case that uses kBelowRows needs few files.
            return {20, area.bottom - 5};
        }
        ListView_GetItemRect(list, row, &area, LVIR_BOUNDS);
        return {(area.left + area.right) / 2, (area.top + area.bottom) / 2};
    }
};

// Runs in three stages: bring the window into the case's starting state, carry out the steps while
// noting the focus after each, then compare the selection, the menu, the files written and the
// search field with what the case expects.
TEST_P(Win32InteractionTest, Case) {
    const InteractionCase& test = GetParam();
    std::vector<std::string> files;
    for (int file = 0; file < test.files; ++file)
        files.push_back(
            Write(std::string(1, static_cast<char>('a' + file)) + ".sms", RussianSms()));
    OpenAndWait(Root());
    ASSERT_EQ(ListRows(), files);
    const HWND list = Of(Stop::FoundList);
    std::vector<POINT> menus;
    // Notes where the menu would open and answers in the user's place: with "save as text" when
    // the case expects a saved file, otherwise with 0, which is no choice.
    window_.SetMenuPicker([&](HMENU, POINT at) {
        menus.push_back(at);
        return test.savedRow ? varnok::win32::kN1 : 0;
    });
    // The order of these three matters: a click moves the focus to the list, so the case's own
    // focus is set last.
    if (test.selectFirst)
        ClickRow(*test.selectFirst);
    if (*test.searchText != '\0')
        SearchAndWait(WideFromUtf8(test.searchText));
    if (test.focusFirst)
        SetFocus(Of(*test.focusFirst));
    int exportDialogs = 0;
    // Answers as a user who closes the dialog without exporting, so a case can count the dialogs
    // and no export runs.
    window_.SetExportDialog([&exportDialogs](HWND) {
        ++exportDialogs;
        return std::optional<varnok::ExportRequest>();
    });

    std::vector<Stop> focusAfterEach;
    std::optional<POINT> pointer;
    for (const UserStep& step : test.steps) {
        if (step.kind == UserStep::Press) {
            Press(step.key, step.modifiers);
        } else {
            const POINT at = RowPoint(step.row);
            const LPARAM where = MAKELPARAM(at.x, at.y);
            if (step.kind == UserStep::LeftClick) {
                LeftClick(list, at, step.modifiers);
            } else {
                // The release waits in the queue, as the user's does, for the list view that
                // watches for it while it handles the press.
                PostMessageW(list, WM_RBUTTONUP, 0, where);
                SendMessageW(list, WM_RBUTTONDOWN, MK_RBUTTON, where);
            }
            pointer = at;
            // The pointer is kept in screen coordinates, the ones in which the menu's place is
            // told.
            ClientToScreen(list, &*pointer);
        }
        // Each step is finished before the next one begins, so the steps do not overlap as a quick
        // user's might.
        ASSERT_TRUE(RunUntilIdle());
        const std::optional<Stop> focused = Focused();
        ASSERT_TRUE(focused);
        focusAfterEach.push_back(*focused);
    }

    // Most cases name one row at most. Only those with several selected rows fill selectedRows,
    // and for them `selected` is the row with the list's focus.
    if (test.selectedRows.empty()) {
        EXPECT_EQ(SelectedRow(), test.selected);
    } else {
        std::vector<std::size_t> selected;
        for (int row = ListView_GetNextItem(list, -1, LVNI_SELECTED); row >= 0;
             row = ListView_GetNextItem(list, row, LVNI_SELECTED)) {
            selected.push_back(static_cast<std::size_t>(row));
        }
        EXPECT_EQ(selected, test.selectedRows);
        EXPECT_EQ(ListView_GetNextItem(list, -1, LVNI_FOCUSED), test.selected.value_or(-1));
        // The session keeps its own record of the selection, which must agree with the control's.
        EXPECT_EQ(window_.Session().SelectedRows(), test.selectedRows);
    }
    EXPECT_EQ(exportDialogs, test.exportDialog ? 1 : 0);
    // Exactly one menu, or none: a menu opened twice for one click would fail here.
    ASSERT_EQ(menus.size(), test.menu == MenuShown::No ? 0u : 1u);
    if (test.menu != MenuShown::No) {
        POINT corner{0, 0};
        ClientToScreen(list, &corner);
        // A menu opened by a click belongs at the pointer, and one opened with the keyboard at the
        // list's corner. A case that expects the pointer must contain a click, or value() throws.
        const POINT expected = test.menu == MenuShown::AtListCorner ? corner : pointer.value();
        EXPECT_EQ(menus.front().x, expected.x);
        EXPECT_EQ(menus.front().y, expected.y);
    }
    for (int file = 0; file < test.files; ++file) {
        const std::string written = Path(std::string(1, static_cast<char>('a' + file)) + ".txt");
        // Every file is looked at, so a text written for the wrong row is noticed too. When
        // nothing is to be saved, savedRow is empty and equals no number, so no text may exist.
        EXPECT_EQ(fs::exists(varnok::PathFromUtf8(written)), test.savedRow == file) << written;
    }
    if (!test.focusAfterEach.empty()) {
        EXPECT_EQ(focusAfterEach, test.focusAfterEach);
    }
    if (test.searchTextAfter) {
        const HWND search = Of(Stop::SearchField);
        EXPECT_EQ(TextOf(search), WideFromUtf8(test.searchTextAfter));
        DWORD start = 0;
        DWORD end = 0;
        SendMessageW(search, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                     reinterpret_cast<LPARAM>(&end));
        // Fully selected means from 0 to the text's length. An empty field also has its selection
        // at 0 and its length, so the last condition rules it out.
        EXPECT_EQ(start == 0 && end == TextOf(search).size() && end > 0, test.searchTextSelected);
    }
    EXPECT_TRUE(failures_.empty());
}

// Each case of the shared table becomes a test with the case's name.
INSTANTIATE_TEST_SUITE_P(Table, Win32InteractionTest,
                         ::testing::ValuesIn(varnok::testing::InteractionCases()),
                         [](const auto& info) { return std::string(info.param.name); });

/// The export from the native window, with Ctrl+E sent as the system sends it and the dialogs
/// answered by the seams.
class Win32ExportTest : public Win32InteractionTest {
  protected:
    /// Chooses the folder of `files`, clicks the first row and answers the export's dialog with
    /// `format` into `target`.
    void Prepare(const std::vector<std::pair<std::string, Bytes>>& files,
                 varnok::ExportFormat format, const std::string& target) {
        // Written before the folder is opened, so the search finds them all and row 0 is the first
        // by name.
        for (const auto& [name, bytes] : files)
            Write(name, bytes);
        OpenAndWait(Root());
        ClickRow(0);
        // Captured by value, since the dialog is opened long after Prepare has returned.
        window_.SetExportDialog([format, target](HWND) {
            varnok::ExportRequest request;
            request.format = format;
            request.target = target;
            return std::optional(request);
        });
        // Takes the summary's text in place of a dialog that would wait for a user, and closes it.
        // A filled summaries_ is also the tests' sign that the export has ended.
        window_.SetExportSummaryDisplay(
            [this](const std::wstring& text, const std::wstring&, bool offerFile) {
                summaries_.push_back(text);
                offersFile_ = offerFile;
                return varnok::win32::SummaryChoice::Close;
            });
    }
    std::vector<std::wstring> summaries_;
    bool offersFile_ = false;
};

TEST_F(Win32ExportTest, CtrlEExportsWithProgressAndASummaryThatOffersTheFile) {
    const std::string target = Path("messages.html");
    // Files 1 and 2 are identical, so the second is left out as a duplicate: three files, two
    // messages written and one repeat.
    Prepare({{"1.sms", RussianSms()}, {"2.sms", RussianSms()}, {"3.sms", Sms(u"other")}},
            varnok::ExportFormat::ConversationPage, target);
    SetFocus(Control(varnok::win32::kLst2));
    Press(Key::E, {.control = true});
    ASSERT_TRUE(RunUntil([this] { return !summaries_.empty(); }));
    // The progress window must be gone when the summary shows.
    EXPECT_FALSE(window_.ExportProgressHandle());
    // "2 messages written to messages.html; 1 duplicates left out", in Russian.
    EXPECT_EQ(summaries_.front(),
              L"\u0421\u043E\u043E\u0431\u0449\u0435\u043D\u0438\u0439 "
              L"\u0437\u0430\u043F\u0438\u0441\u0430\u043D\u043E \u0432 messages.html: 2; "
              L"\u043F\u043E\u0432\u0442\u043E\u0440\u043E\u0432 "
              L"\u043F\u0440\u043E\u043F\u0443\u0449\u0435\u043D\u043E: 1");
    EXPECT_TRUE(offersFile_);
    EXPECT_TRUE(fs::exists(varnok::PathFromUtf8(target)));
    EXPECT_TRUE(failures_.empty());
}

TEST_F(Win32ExportTest, CancelInTheProgressWindowLeavesNoFile) {
    const std::string target = Path("messages.csv");
    Prepare({{"1.sms", RussianSms()}, {"2.sms", Sms(u"other")}}, varnok::ExportFormat::Csv, target);
    // The export waits after its first message until Cancel has been clicked.
    std::promise<void> cancelClicked;
    // A shared future can be copied into the observer, which waits on it in the export's thread
    // while this thread keeps the promise.
    std::shared_future<void> clicked = cancelClicked.get_future().share();
    std::atomic<bool> held = false;
    // Holds the export after the first of two messages. Without this, so short an export could
    // finish before the click, and there would be nothing left to cancel.
    window_.Session().SetExportObserver([clicked, &held](std::size_t done) {
        if (done == 1) {
            held = true;
            clicked.wait();
        }
    });
    SetFocus(Control(varnok::win32::kLst2));
    Press(Key::E, {.control = true});
    // The progress window exists as soon as the key is handled, so it is looked for without
    // waiting.
    const HWND progress = window_.ExportProgressHandle();
    ASSERT_TRUE(progress);
    // The loop keeps running here, since the export's thread sets the flag without sending a
    // message; RunUntil's regular wake notices it.
    ASSERT_TRUE(RunUntil([&held] { return held.load(); }));
    const HWND cancel = GetDlgItem(progress, IDCANCEL);
    ASSERT_TRUE(cancel);
    SendMessageW(cancel, BM_CLICK, 0, 0);
    // Released only after the click has been handled, so the export is already cancelled when it
    // goes on to the second message.
    cancelClicked.set_value();
    ASSERT_TRUE(RunUntil([this] { return !summaries_.empty(); }));
    // "The export was cancelled; no file was left half-written.", in Russian.
    EXPECT_EQ(summaries_.front(),
              L"\u042D\u043A\u0441\u043F\u043E\u0440\u0442 "
              L"\u043E\u0442\u043C\u0435\u043D\u0451\u043D; "
              L"\u043D\u0435\u0434\u043E\u043F\u0438\u0441\u0430\u043D\u043D\u044B\u0445 "
              L"\u0444\u0430\u0439\u043B\u043E\u0432 \u043D\u0435 "
              L"\u043E\u0441\u0442\u0430\u043B\u043E\u0441\u044C.");
    EXPECT_FALSE(offersFile_);
    EXPECT_FALSE(fs::exists(varnok::PathFromUtf8(target)));
    // The target itself is missing, and no temporary file that it was being written to may be left
    // beside it either.
    for (const auto& entry : fs::directory_iterator(dir_.Path()))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
}

/// The colours of `control`'s client area as it paints itself, row by row; `size` is its size.
std::vector<COLORREF> PaintedPicture(HWND control, SIZE& size) {
    RECT client;
    GetClientRect(control, &client);
    size = {client.right, client.bottom};
    const HDC screen = GetDC(control);
    const HDC memory = CreateCompatibleDC(screen);
    // Made for the screen's context, not the memory one: a new memory context holds a monochrome
    // bitmap, and one compatible with that would have no colours.
    const HBITMAP picture = CreateCompatibleBitmap(screen, client.right, client.bottom);
    const HGDIOBJ previous = SelectObject(memory, picture);
    SendMessageW(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory),
                 PRF_CLIENT | PRF_ERASEBKGND);
    // The picture has to be taken out of the context before GetDIBits may read it and before it
    // may be deleted.
    SelectObject(memory, previous);
    const std::vector<std::uint32_t> pixels = PixelsOf(picture, size);
    DeleteObject(picture);
    DeleteDC(memory);
    ReleaseDC(control, screen);
    std::vector<COLORREF> colours;
    colours.reserve(pixels.size());
    // A pixel read as a number is 0xAARRGGBB, while a COLORREF is 0x00BBGGRR. RGB puts the
    // channels in the order GetSysColor and kMatchColour use.
    for (const std::uint32_t pixel : pixels)
        colours.push_back(RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF));
    return colours;
}

/// The colour of `control` at `point` of its client area, as it paints itself.
COLORREF PaintedColour(HWND control, POINT point) {
    SIZE size{};
    const std::vector<COLORREF> picture = PaintedPicture(control, size);
    // The point has to lie within the client area, since the index is not checked. The whole
    // control is painted for each call.
    return picture[static_cast<std::size_t>(point.y * size.cx + point.x)];
}

TEST_F(Win32ViewsTest, TheSearchFieldNarrowsTheConversationsAndMarksItsMatchesInTheThread) {
    using namespace varnok::win32;
    Press(varnok::Key::Digit3, {.control = true});
    ASSERT_TRUE(RunUntilIdle());
    ClickRowOf(kLstConversations, 1);
    ASSERT_TRUE(RunUntilIdle());
    const HWND thread = Control(kLstThread);
    // The pixels of the matches' colour in each item of the thread.
    const auto marked = [&] {
        SIZE size{};
        const std::vector<COLORREF> picture = PaintedPicture(thread, size);
        std::vector<int> counts;
        for (LRESULT item = 0; item < SendMessageW(thread, LB_GETCOUNT, 0, 0); ++item) {
            RECT place;
            SendMessageW(thread, LB_GETITEMRECT, static_cast<WPARAM>(item),
                         reinterpret_cast<LPARAM>(&place));
            int count = 0;
            // An item can lie partly outside the visible area, so its rows are limited to those in
            // the picture.
            for (LONG y = std::max(place.top, LONG{0}); y < std::min(place.bottom, size.cy); ++y) {
                for (LONG x = 0; x < size.cx; ++x)
                    count += picture[static_cast<std::size_t>(y * size.cx + x)] == kMatchColour;
            }
            counts.push_back(count);
        }
        return counts;
    };
    EXPECT_EQ(marked(), (std::vector<int>{0, 0, 0, 0, 0}));

    SearchAndWait(L"дела");
    // Only "Как дела?" contains the word. The other person's conversation disappears, the
    // remaining one counts one message, and its thread keeps that message with its day.
    EXPECT_EQ(Cells(kLstConversations, 1), std::vector<std::wstring>{L"1"});
    EXPECT_EQ(ThreadItems(), (std::vector<std::wstring>{L"1.1.2008", L"Как дела?  11:00 \u221A"}));
    const std::vector<int> counts = marked();
    ASSERT_EQ(counts.size(), 2u);
    EXPECT_EQ(counts[0], 0);
    // The number of marked pixels depends on the font, so it is enough that there are some.
    EXPECT_GT(counts[1], 0);
    SearchAndWait(L"");
    // Five zeros: the whole conversation is back, and nothing is marked any longer.
    EXPECT_EQ(marked(), (std::vector<int>{0, 0, 0, 0, 0}));
    EXPECT_TRUE(failures_.empty());
}

/// How far apart two colours are, channel by channel.
int ColourDistance(COLORREF a, COLORREF b) {
    // The sum over red, green and blue, from 0 for equal colours to 765 between black and white.
    // The channels are widened to int before subtracting, so the differences can be negative for
    // abs.
    return std::abs(GetRValue(a) - GetRValue(b)) + std::abs(GetGValue(a) - GetGValue(b)) +
           std::abs(GetBValue(a) - GetBValue(b));
}

TEST_F(Win32WindowTest, SelectedRowAndFolderStayMarkedWithoutTheFocus) {
    using namespace varnok::win32;
    Write("1.sms", RussianSms());
    OpenAndWait(Root());
    ClickRow(0);
    const HWND list = Control(kLst2);
    const HWND tree = Control(kTv1);
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    const COLORREF buttonFace = GetSysColor(COLOR_BTNFACE);

    // The focus goes to the tree, so the list is painted as it looks while the user is elsewhere.
    SetFocus(tree);
    RECT row;
    ASSERT_TRUE(ListView_GetItemRect(list, 0, &row, LVIR_BOUNDS));
    // The row's right end, past its text.
    const COLORREF rowColour = PaintedColour(list, {row.right - 3, (row.top + row.bottom) / 2});
    // A distance of 60 asks for a mark that can be seen, not for a certain colour. The next check
    // rules out the button's grey, with which the common controls usually paint a selection that
    // has lost the focus.
    EXPECT_GE(ColourDistance(rowColour, window), 60) << std::hex << rowColour;
    EXPECT_NE(rowColour, buttonFace);

    SetFocus(list);
    // The folders of the folders above the chosen one join the tree from their listings' threads
    // and move its items, out of view too (the temporary folder holds other tests' folders), so
    // the chosen folder is brought into view and looked at until the tree paints it marked.
    COLORREF folderColour = window;
    EXPECT_TRUE(RunUntil([&] {
        const HTREEITEM chosen = TreeView_GetSelection(tree);
        RECT item;
        if (!chosen)
            return false;
        TreeView_EnsureVisible(tree, chosen);
        // TRUE asks for the box around the name alone. The call fails while the item is not
        // visible, and then the next round tries again.
        if (!TreeView_GetItemRect(tree, chosen, &item, TRUE))
            return false;
        // The name's background, at its left end before the text.
        folderColour = PaintedColour(tree, {item.left + 1, item.top + 1});
        return ColourDistance(folderColour, window) >= 60;
    })) << std::hex
        << folderColour;
    EXPECT_NE(folderColour, buttonFace);
}

TEST_F(Win32ViewsTest, TheTablesAndTheConversationsSelectedRowsStayMarkedWithoutTheFocus) {
    using namespace varnok::win32;
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    const COLORREF buttonFace = GetSysColor(COLOR_BTNFACE);
    for (const auto& [key, id] : {std::pair{varnok::Key::Digit2, kLstMessages},
                                  std::pair{varnok::Key::Digit3, kLstConversations}}) {
        // The view is changed with its key and a row clicked, then the focus goes to the tree, so
        // each list is painted without it.
        Press(key, {.control = true});
        ASSERT_TRUE(RunUntilIdle());
        ClickRowOf(id, 0);
        SetFocus(Control(kTv1));
        const HWND list = Control(id);
        RECT row;
        ASSERT_TRUE(ListView_GetItemRect(list, 0, &row, LVIR_BOUNDS));
        RECT client;
        GetClientRect(list, &client);
        // The row's right end, past its texts.
        const COLORREF rowColour = PaintedColour(
            list, {std::min(row.right, client.right) - 3, (row.top + row.bottom) / 2});
        // The row can be wider than the list, so the point was taken at the nearer of the two
        // right edges. Otherwise it would lie outside the picture.
        EXPECT_GE(ColourDistance(rowColour, window), 60) << std::hex << rowColour << " " << id;
        EXPECT_NE(rowColour, buttonFace) << id;
    }
}

TEST_F(Win32WindowTest, TitleNamesTheChosenFolder) {
    Write("a/1.sms", RussianSms());
    OpenAndWait(Path("a"));
    EXPECT_EQ(TextOf(window_.Handle()),
              WideFromUtf8(Path("a")) + L" — Varnok...     by Tolm & Orvo");
    // Another folder replaces the first in the title instead of being added to it.
    OpenAndWait(Root());
    EXPECT_EQ(TextOf(window_.Handle()), WideFromUtf8(Root()) + L" — Varnok...     by Tolm & Orvo");
}

/// The File menu's Export… and the table's many rows: Ctrl and Shift clicks and Ctrl+A select
/// them, and the export takes them; in the conversations, the chosen one's messages.
class Win32ViewsExportTest : public Win32ViewsTest {
  protected:
    void SetUp() override {
        // The base class opens the folder first; the answers set afterwards apply to the exports
        // that the tests start.
        Win32ViewsTest::SetUp();
        // Answers with a CSV written to target_, whichever rows the window is about to export. The
        // choice of rows is therefore the window's alone.
        window_.SetExportDialog([this](HWND) {
            varnok::ExportRequest request;
            request.format = varnok::ExportFormat::Csv;
            request.target = target_;
            return std::optional(request);
        });
        window_.SetExportSummaryDisplay([this](const std::wstring&, const std::wstring&, bool) {
            ++summaries_;
            return varnok::win32::SummaryChoice::Close;
        });
    }
    /// File > Export…, as the menu sends it once the File menu has opened; the CSV written.
    std::string ExportFromTheFileMenu() {
        const HMENU file = GetSubMenu(GetMenu(window_.Handle()), 0);
        // The system sends this just before a menu drops down, and the window brings the items'
        // states up to date in answer. Without it the greyed state read below could be an old one.
        SendMessageW(window_.Handle(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
        EXPECT_FALSE(GetMenuState(file, varnok::win32::kN3, MF_BYCOMMAND) & MF_GRAYED);
        SendMessageW(window_.Handle(), WM_COMMAND, MAKEWPARAM(varnok::win32::kN3, 0), 0);
        EXPECT_TRUE(RunUntil([this] { return summaries_ > 0; }));
        // Set back so that the next export in the same test is waited for as well.
        summaries_ = 0;
        const std::string written = ReadFile(target_);
        std::error_code ignored;
        // Removed so that a second export has to write the file itself and cannot pass with the
        // first one's text.
        fs::remove(varnok::PathFromUtf8(target_), ignored);
        return written;
    }
    // Set when the fixture is constructed. The base class, with its folder, exists by then, so
    // Path can be used.
    const std::string target_ = Path("messages.csv");
    int summaries_ = 0;
};

TEST_F(Win32ViewsExportTest, TheTableSelectsManyRowsAndTheExportTakesThem) {
    using namespace varnok::win32;
    Press(varnok::Key::Digit2, {.control = true});
    ASSERT_TRUE(RunUntilIdle());
    // By date: Привет, Как дела?, Хорошо, Другой.
    const HWND header = ListView_GetHeader(Control(kLstMessages));
    RECT place;
    ASSERT_TRUE(Header_GetItemRect(header, 0, &place));
    // Sorted by date, so the row numbers used below stand for known messages.
    LeftClick(header, {(place.left + place.right) / 2, (place.top + place.bottom) / 2});
    ASSERT_EQ(Cells(kLstMessages, 4),
              (std::vector<std::wstring>{L"Привет", L"Как дела?", L"Хорошо", L"Другой"}));
    ClickRowOf(kLstMessages, 0);
    const HWND table = Control(kLstMessages);
    RECT row;
    ASSERT_TRUE(ListView_GetItemRect(table, 3, &row, LVIR_BOUNDS));
    // With Ctrl the click adds row 3 to row 0 and leaves the two between unselected, so the export
    // must contain the first and last texts and not "Хорошо".
    LeftClick(table, {(row.left + row.right) / 2, (row.top + row.bottom) / 2}, {.control = true});
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(ListView_GetSelectedCount(table), 2u);
    // The row clicked last shows.
    EXPECT_EQ(Text(kMmo1), L"Другой");
    std::string written = ExportFromTheFileMenu();
    EXPECT_NE(written.find("Привет"), std::string::npos) << written;
    EXPECT_NE(written.find("Другой"), std::string::npos) << written;
    EXPECT_EQ(written.find("Хорошо"), std::string::npos) << written;

    // Shift takes the rows between; Ctrl+A every row.
    ClickRowOf(kLstMessages, 1);
    ASSERT_TRUE(ListView_GetItemRect(table, 2, &row, LVIR_BOUNDS));
    LeftClick(table, {(row.left + row.right) / 2, (row.top + row.bottom) / 2}, {.shift = true});
    EXPECT_EQ(ListView_GetSelectedCount(table), 2u);
    // The session's paths are compared in number with the table's selection, since the export
    // takes its files from them.
    EXPECT_EQ(window_.Session().ExportPaths().size(), 2u);
    written = ExportFromTheFileMenu();
    EXPECT_NE(written.find("Как дела?"), std::string::npos) << written;
    EXPECT_NE(written.find("Хорошо"), std::string::npos) << written;
    EXPECT_EQ(written.find("Привет"), std::string::npos) << written;
    // The key goes to the control with the focus, so the table gets it before Ctrl+A.
    SetFocus(table);
    Press(varnok::Key::A, {.control = true});
    EXPECT_EQ(ListView_GetSelectedCount(table), 4u);
    EXPECT_EQ(window_.Session().ExportPaths().size(), 4u);
    EXPECT_TRUE(failures_.empty());
}

TEST_F(Win32ViewsExportTest, TheExportTakesTheChosenConversation) {
    using namespace varnok::win32;
    Press(varnok::Key::Digit3, {.control = true});
    ASSERT_TRUE(RunUntilIdle());
    // Row 1 is the older conversation with three messages. No single message is chosen, so the
    // export takes the whole conversation and leaves out the other person's.
    ClickRowOf(kLstConversations, 1);
    ASSERT_TRUE(RunUntilIdle());
    const std::string written = ExportFromTheFileMenu();
    EXPECT_NE(written.find("Привет"), std::string::npos) << written;
    EXPECT_NE(written.find("Хорошо"), std::string::npos) << written;
    EXPECT_EQ(written.find("Другой"), std::string::npos) << written;
    EXPECT_TRUE(failures_.empty());
}

TEST_F(Win32ViewsExportTest, TheFileMenuSetsTheAddressBookAndStopsUsingIt) {
    using namespace varnok::win32;
    // The number is written with spaces and hyphens, while the message has +79001111111. The name
    // appears only if the two are compared without the punctuation.
    const std::string card =
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ivan\r\nTEL:+7 900 111-11-11\r\nEND:VCARD\r\n";
    const std::string book = Write("contacts.vcf", Bytes(card.begin(), card.end()));
    window_.SetAddressBookDialog([book](HWND) { return std::optional(book); });
    const HMENU file = GetSubMenu(GetMenu(window_.Handle()), 0);
    SendMessageW(window_.Handle(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
    // With no address book set there is nothing to stop using, so the item is grey until one is
    // chosen.
    EXPECT_TRUE(GetMenuState(file, kFileNoAddressBook, MF_BYCOMMAND) & MF_GRAYED);
    SendMessageW(window_.Handle(), WM_COMMAND, MAKEWPARAM(kFileAddressBook, 0), 0);
    EXPECT_EQ(window_.Session().AddressBookPath(), book);
    ClickRow(RowOf(hello_));
    EXPECT_NE(Text(kEdt3).find(L"Ivan"), std::wstring::npos) << Text(kEdt3);
    SendMessageW(window_.Handle(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
    EXPECT_FALSE(GetMenuState(file, kFileNoAddressBook, MF_BYCOMMAND) & MF_GRAYED);
    SendMessageW(window_.Handle(), WM_COMMAND, MAKEWPARAM(kFileNoAddressBook, 0), 0);
    EXPECT_FALSE(window_.Session().AddressBookPath());
    // The name is gone from the field without a new click, so the message shown is brought up to
    // date when the address book is dropped.
    EXPECT_EQ(Text(kEdt3).find(L"Ivan"), std::wstring::npos) << Text(kEdt3);
    EXPECT_TRUE(failures_.empty());
}

}  // namespace
