#include "viewer/window_layout.h"

#include <algorithm>
#include <cmath>

namespace varnok {

namespace {

// The left column at the starting size, in pixels at 96 DPI, and its parts.
constexpr int kColumnWidth = 385;
constexpr int kTallTree = 420;
constexpr int kShortList = 121;
constexpr int kShortTree = 150;
constexpr int kTallList = 393;
constexpr int kButtonRowHeight = 22;
/// What the switch of the list's views takes of the tree's height: a gap below the tree, the
/// switch, and 4 pixels the toggle's row may take.
constexpr int kSwitchRoom = 24;
constexpr int kSwitchGap = 2;
constexpr int kSwitchHeight = 18;
/// The width of the toggle's arrows, which the search field and the order box flank.
constexpr int kArrowsWidth = 123;
/// The fields beside the message text, and the text's top corner.
constexpr PixelSize kFieldSize{121, 21};
constexpr PixelPoint kTextPlace{408, 112};
/// The window's margins right of the message text and below the list and the text.
constexpr int kRightMargin = 9;
constexpr int kBottomMargin = 7;
constexpr int kMoreTextHeight = 24;
constexpr int kMoreTextGap = 4;
/// Between the count and the search field's right end.
constexpr int kMatchCountGap = 3;

/// Turns places at 96 DPI, which may fall between pixels at other scales, into the screen's
/// pixels: each edge to its nearest pixel, so that neighbours neither overlap nor part.
class ToScreen {
  public:
    explicit ToScreen(double scale) : scale_(scale) {}

    int operator()(double pixels) const { return static_cast<int>(std::lround(pixels * scale_)); }
    PixelRect operator()(double left, double top, double width, double height) const {
        const int screenLeft = (*this)(left);
        const int screenTop = (*this)(top);
        return {screenLeft, screenTop, (*this)(left + width) - screenLeft,
                (*this)(top + height) - screenTop};
    }
    PixelPoint operator()(PixelPoint place, double widened) const {
        return {(*this)(place.left + widened), (*this)(place.top)};
    }

  private:
    double scale_;
};

}  // namespace

WindowLayout LayOutWindow(const LayoutInput& input) {
    const double scale = input.scale > 0 ? input.scale : 1;
    const ToScreen screen(scale);
    // The inner size at 96 DPI, where every rule below is written.
    const double width = std::max<double>(kLeastClientSize.width, input.client.width / scale);
    const double height = std::max<double>(kLeastClientSize.height, input.client.height / scale);

    const double widened =
        width >= kStartClientSize.width
            ? std::floor(kColumnWidth * width / kStartClientSize.width) - kColumnWidth
            : width - kStartClientSize.width;
    const double columnWidth = kColumnWidth + widened;
    const int startTree = input.tallTreeLayout ? kTallTree : kShortTree;
    const int startList = input.tallTreeLayout ? kShortList : kTallList;
    const double treeHeight = startTree + std::trunc((height - kStartClientSize.height) *
                                                     startTree / (startTree + startList));
    const double treeBottom = 8 + treeHeight;
    const double buttonTop = treeBottom + (!input.tallTreeLayout ? 2
                                           : input.layoutToggled ? -4
                                                                 : 4);
    const double listTop = treeBottom + (input.tallTreeLayout ? 28 : 26);
    const double bottom = height - kBottomMargin;
    const double beside = std::trunc((columnWidth - kArrowsWidth) / 2) - 4;

    // The switch of the list's views stands just above the search field and the order box, which
    // act on the list too; the tree gives it the same room in every layout, above the highest
    // place the toggle's row takes (4 pixels into the tree's place in the toggled tall layout).
    const double switchTop = treeBottom - kSwitchRoom + kSwitchGap;

    WindowLayout layout;
    layout.tv1 = screen(8, 8, columnWidth, treeHeight - kSwitchRoom);
    layout.viewSwitch = screen(8, switchTop, columnWidth, kSwitchHeight);
    layout.btn3 = screen(8, buttonTop, columnWidth, kButtonRowHeight);
    layout.edtSearch = screen(8, buttonTop, beside, kButtonRowHeight);
    layout.cboOrder = screen(8 + columnWidth - beside, buttonTop, beside, kButtonRowHeight);
    layout.lst2 = screen(8, listTop, columnWidth, bottom - listTop);

    // The fields keep to the top and move right as the column widens.
    layout.lbl1 = screen({400, 12}, widened);
    layout.lbl2 = screen({584, 12}, widened);
    layout.lbl3 = screen({400, 36}, widened);
    layout.lbl4 = screen({584, 36}, widened);
    layout.lbl6 = screen({397, 60}, widened);
    layout.lbl5 = screen({400, 84}, widened);
    const auto field = [&](double left, double top) {
        return screen(left + widened, top, kFieldSize.width, kFieldSize.height);
    };
    layout.edt1 = field(448, 8);
    layout.edt2 = field(624, 8);
    layout.edt3 = field(448, 32);
    layout.edt4 = field(624, 32);
    layout.edt5 = field(480, 56);

    const double textLeft = kTextPlace.left + widened;
    const double textWidth = width - kRightMargin - textLeft;
    const double textBottom =
        input.moreTextShown ? bottom - kMoreTextHeight - kMoreTextGap : bottom;
    layout.mmo1 = screen(textLeft, kTextPlace.top, textWidth, textBottom - kTextPlace.top);
    layout.btnMoreText = screen(textLeft, bottom - kMoreTextHeight, textWidth, kMoreTextHeight);

    // The date field widens for a date its width at 96 DPI would cut, as far as the text's edge:
    // nothing stands right of it.
    layout.edt5.width =
        std::clamp(input.dateFieldWidth, layout.edt5.width,
                   std::max(layout.edt5.width, layout.mmo1.Right() - layout.edt5.left));

    if (input.matchCountText.width > 0) {
        const int gap = screen(kMatchCountGap);
        const PixelSize text = input.matchCountText;
        layout.lblMatches = {layout.edtSearch.Right() - gap - text.width,
                             layout.edtSearch.top + (layout.edtSearch.height - text.height) / 2,
                             text.width, text.height};
        layout.searchRightMargin = text.width + gap;
    }
    return layout;
}

}  // namespace varnok
