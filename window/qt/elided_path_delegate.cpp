#include "window/qt/elided_path_delegate.h"

#include <QApplication>
#include <QByteArray>
#include <QFontMetrics>
#include <QStyle>
#include <QWidget>

#include "viewer/path_elision.h"

namespace varnok {

void ElidedPathDelegate::initStyleOption(QStyleOptionViewItem* option,
                                         const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    if (option->rect.width() <= 0)
        return;  // not for a row being drawn
    const QWidget* widget = option->widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    // The style draws the text inside its rectangle less a margin at each end, and shortens it
    // itself at its end if it still does not fit.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const int width =
        style->subElementRect(QStyle::SE_ItemViewItemText, option, widget).width() - 2 * margin;
    const QFontMetrics metrics(option->font);
    const QByteArray path = option->text.toUtf8();
    option->text = QString::fromStdString(
        ElidedPath(std::string_view(path.constData(), static_cast<std::size_t>(path.size())), width,
                   [&metrics](std::string_view text) {
                       return metrics.horizontalAdvance(
                           QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
                   }));
}

}  // namespace varnok
