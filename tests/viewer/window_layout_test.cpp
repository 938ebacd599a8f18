// Where the window's controls stand, for every window that shows the session.

#include "viewer/window_layout.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace varnok {

// Lets GoogleTest print a failed comparison as numbers. It has to stand in the namespace of
// PixelRect, since GoogleTest finds the operator through the argument's type.
std::ostream& operator<<(std::ostream& out, const PixelRect& rect) {
    return out << "{" << rect.left << ", " << rect.top << ", " << rect.width << ", " << rect.height
               << "}";
}

}  // namespace varnok

namespace {

using varnok::LayoutInput;
using varnok::LayOutWindow;
using varnok::PixelRect;
using varnok::WindowLayout;

/// Each control's place by its name; a label's as a rectangle of no size.
std::map<std::string, PixelRect> Places(const WindowLayout& layout) {
    // The keys are the names the table's rows use, so a control added to WindowLayout can be
    // checked only once it is listed here too.
    std::map<std::string, PixelRect> places = {
        {"tv1", layout.tv1},
        {"viewSwitch", layout.viewSwitch},
        {"btn3", layout.btn3},
        {"edtSearch", layout.edtSearch},
        {"cboOrder", layout.cboOrder},
        {"lst2", layout.lst2},
        {"edt1", layout.edt1},
        {"edt2", layout.edt2},
        {"edt3", layout.edt3},
        {"edt4", layout.edt4},
        {"edt5", layout.edt5},
        {"mmo1", layout.mmo1},
        {"btnMoreText", layout.btnMoreText},
        {"lblMatches", layout.lblMatches},
    };
    // The labels carry a point instead of a rectangle, so they are kept apart and widened below.
    const std::pair<const char*, varnok::PixelPoint> labels[] = {
        {"lbl1", layout.lbl1}, {"lbl2", layout.lbl2}, {"lbl3", layout.lbl3},
        {"lbl4", layout.lbl4}, {"lbl5", layout.lbl5}, {"lbl6", layout.lbl6},
    };
    // Width and height become 0, so a row's {400, 12, 0, 0} checks a label's left and top and
    // nothing about its size.
    for (const auto& [name, place] : labels)
        places[name] = {place.left, place.top, 0, 0};
    return places;
}

// Fields not set here keep the defaults of LayoutInput; a row that needs another input sets it on
// the result.
LayoutInput Sized(int width, int height, double scale = 1) {
    LayoutInput input;
    input.client = {width, height};
    input.scale = scale;
    return input;
}

// Gives the input as it stands after that many toggles. An odd count means the short tree and an
// even one the tall tree: 1 gives toggled and not tall, 2 gives toggled and tall. Two toggles
// therefore differ from none by layoutToggled alone.
LayoutInput Toggled(LayoutInput input, int times) {
    input.layoutToggled = times > 0;
    input.tallTreeLayout = times % 2 == 0;
    return input;
}

// Runs each row's input through LayOutWindow and compares the named controls. The numbers follow
// from one another: edtSearch and cboOrder share the row of btn3 and split it around a gap of 131
// pixels, so a column of 385 gives (385 - 131) / 2 = 127 each, and one of 538 gives 203 each with
// the odd pixel left in the gap.
TEST(WindowLayout, EveryControlStandsWhereTheRulesPutIt) {
    LayoutInput moreText = Sized(754, 584);
    // The button takes its room from the memo: 465 - 24 for the button - 4 for the gap = 437, and
    // the bottom edge stays at 112 + 465 = 553 + 24 = 577.
    moreText.moreTextShown = true;
    LayoutInput longDate = Sized(754, 584);
    longDate.dateFieldWidth = 150;
    LayoutInput longerThanTheWindow = Sized(754, 584);
    // The field is cut at the right edge it shares with the memo: 408 + 337 = 745, and 745 - 480
    // leaves 265 of the 1000 pixels.
    longerThanTheWindow.dateFieldWidth = 1000;
    LayoutInput counted = Sized(754, 584);
    // The count stands inside the search field, 3 pixels before its right edge: 8 + 127 - 3 - 60 =
    // 72.
    counted.matchCountText = {60, 15};
    // The starting size times 1.5, so the places are those of a scaled window and not of an
    // enlarged one.
    LayoutInput countedLarger = Sized(1131, 876, 1.5);
    countedLarger.matchCountText = {90, 22};

    const struct {
        const char* name;
        LayoutInput input;
        // A row names just the controls it is about; one left out is not compared.
        std::map<std::string, PixelRect> places;
        // The room kept free for the count: its width and the gap, 60 + 3 = 63, or 90 + 5 = 95 at
        // 150 %. It is compared in every row, so a row that leaves it out demands 0.
        int searchRightMargin = 0;
    } table[] = {
        {"the starting size",
         Sized(754, 584),
         {{"tv1", {8, 8, 385, 396}},
          {"viewSwitch", {8, 406, 385, 18}},
          {"btn3", {8, 432, 385, 22}},
          {"edtSearch", {8, 432, 127, 22}},
          {"cboOrder", {266, 432, 127, 22}},
          {"lst2", {8, 456, 385, 121}},
          {"lbl1", {400, 12, 0, 0}},
          {"lbl2", {584, 12, 0, 0}},
          {"lbl3", {400, 36, 0, 0}},
          {"lbl4", {584, 36, 0, 0}},
          {"lbl5", {400, 84, 0, 0}},
          {"lbl6", {397, 60, 0, 0}},
          {"edt1", {448, 8, 121, 21}},
          {"edt2", {624, 8, 121, 21}},
          {"edt3", {448, 32, 121, 21}},
          {"edt4", {624, 32, 121, 21}},
          {"edt5", {480, 56, 121, 21}},
          {"mmo1", {408, 112, 337, 465}},
          {"lblMatches", {0, 0, 0, 0}}}},
        {"toggled once: short tree, tall list",
         Toggled(Sized(754, 584), 1),
         {{"tv1", {8, 8, 385, 126}},
          {"viewSwitch", {8, 136, 385, 18}},
          {"btn3", {8, 160, 385, 22}},
          {"edtSearch", {8, 160, 127, 22}},
          {"cboOrder", {266, 160, 127, 22}},
          {"lst2", {8, 184, 385, 393}},
          {"mmo1", {408, 112, 337, 465}}}},
        // The toggle's tall layout puts btn3 8 pixels above its starting place.
        {"toggled twice: tall tree again",
         Toggled(Sized(754, 584), 2),
         {{"tv1", {8, 8, 385, 396}},
          {"viewSwitch", {8, 406, 385, 18}},
          {"btn3", {8, 424, 385, 22}},
          {"lst2", {8, 456, 385, 121}}}},
        // 385 * 1054 / 754 = 538: the column widens by 153; the tree takes 420 / 541 of the
        // 200 pixels gained.
        {"larger",
         Sized(1054, 784),
         {{"tv1", {8, 8, 538, 551}},
          {"btn3", {8, 587, 538, 22}},
          {"edtSearch", {8, 587, 203, 22}},
          {"cboOrder", {343, 587, 203, 22}},
          {"lst2", {8, 611, 538, 166}},
          {"lbl1", {553, 12, 0, 0}},
          {"edt2", {777, 8, 121, 21}},
          {"mmo1", {561, 112, 484, 665}}}},
        {"larger, toggled once",
         Toggled(Sized(1054, 784), 1),
         {{"tv1", {8, 8, 538, 181}}, {"btn3", {8, 215, 538, 22}}, {"lst2", {8, 239, 538, 538}}}},
        {"at 125 %",
         Sized(943, 730, 1.25),
         {{"tv1", {10, 10, 481, 495}},
          {"btn3", {10, 540, 481, 28}},
          {"lst2", {10, 570, 481, 151}},
          {"lbl1", {500, 15, 0, 0}},
          {"edt1", {560, 10, 151, 26}},
          {"mmo1", {510, 140, 422, 581}}}},
        {"at 150 %",
         Sized(1131, 876, 1.5),
         {{"tv1", {12, 12, 578, 594}},
          {"btn3", {12, 648, 578, 33}},
          {"lst2", {12, 684, 578, 182}},
          {"edt5", {720, 84, 182, 32}},
          {"mmo1", {612, 168, 506, 698}}}},
        // Narrower than at the start, the left column alone narrows: the fields keep their size
        // and stay within the window.
        {"the least size",
         Sized(700, 400),
         {{"tv1", {8, 8, 331, 254}},
          {"btn3", {8, 290, 331, 22}},
          {"edtSearch", {8, 290, 100, 22}},
          {"cboOrder", {239, 290, 100, 22}},
          {"lst2", {8, 314, 331, 79}},
          {"edt2", {570, 8, 121, 21}},
          {"mmo1", {354, 112, 337, 281}}}},
        {"below the least size", Sized(300, 200), {{"tv1", {8, 8, 331, 254}}}},
        {"the least size at 150 %", Sized(1050, 600, 1.5), {{"tv1", {12, 12, 497, 381}}}},
        {"with the next part's button",
         moreText,
         {{"mmo1", {408, 112, 337, 437}}, {"btnMoreText", {408, 553, 337, 24}}}},
        {"a date wider than the field", longDate, {{"edt5", {480, 56, 150, 21}}}},
        {"a date wider than the window", longerThanTheWindow, {{"edt5", {480, 56, 265, 21}}}},
        {"the search field's count", counted, {{"lblMatches", {72, 435, 60, 15}}}, 63},
        {"the count at 150 %",
         countedLarger,
         {{"edtSearch", {12, 648, 191, 33}}, {"lblMatches", {108, 653, 90, 22}}},
         95},
    };
    for (const auto& row : table) {
        // Adds the row's name to failure messages. The checks are EXPECT and not ASSERT, so one
        // wrong control does not hide the others.
        SCOPED_TRACE(row.name);
        const WindowLayout layout = LayOutWindow(row.input);
        const std::map<std::string, PixelRect> places = Places(layout);
        // at() throws for a name Places does not know, so a misspelt control in a row fails the
        // test instead of matching an empty rectangle.
        for (const auto& [control, expected] : row.places)
            EXPECT_EQ(places.at(control), expected) << control;
        EXPECT_EQ(layout.searchRightMargin, row.searchRightMargin);
    }
}

}  // namespace
