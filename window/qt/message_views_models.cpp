/*
 * Feeds a message table, a conversation list and a thread of bubbles to Qt's views. Each model
 * reads its content from views_ on demand but keeps its own row count, which Reset refreshes, so
 * Reset has to follow a change in the content. ThreadModel hands out rich text and the day and
 * sent marks through roles of its own; ThreadDelegate lays that text out through Prepare both to
 * measure and to paint, so a row's height matches what is drawn in it.
 */
#include "window/qt/message_views_models.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QPainter>
#include <QTextDocument>
#include <string_view>

#include "viewer/interface_texts.h"
#include "window/qt/interface_language.h"

namespace varnok {

namespace {

/// How wide a message's bubble is at most, of the thread's width.
constexpr double kBubbleShare = 0.8;
constexpr int kBubblePadding = 6;
// sizeHint adds the whole gap to the height and paint puts half of it above the bubble, which
// leaves the other half below.
constexpr int kItemGap = 4;
/// The mark of the search field's matches.
constexpr char kMatchStyle[] = "background-color:#ffe066";

// Escaping comes before the line breaks are replaced; the other way round, the break tags would be
// escaped too and show up as text.
QString HtmlOf(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()))
        .toHtmlEscaped()
        .replace(QLatin1Char('\n'), QStringLiteral("<br>"));
}

/// The item's text with its matches marked, and its marks below, as rich text.
QString RichText(const ThreadItem& item) {
    if (item.kind == ThreadItem::Kind::Day)
        return QStringLiteral("<p align=\"center\"><b>%1</b></p>").arg(HtmlOf(item.when));
    QString html = QStringLiteral("<p>");
    std::size_t from = 0;
    const std::string_view text = item.text;
    // Matches have to be in ascending order without overlap: a begin before from would wrap the
    // unsigned length and copy all the rest. The offsets count UTF-8 bytes and each piece is
    // decoded alone, so they must not split a character. In "one two" with a match from 4 to 7,
    // "one " goes out plain, "two" marked, and the piece after the loop is empty.
    for (const TextRange& match : item.matches) {
        html += HtmlOf(text.substr(from, match.begin - from));
        html += QStringLiteral("<span style=\"%1\">").arg(QLatin1String(kMatchStyle));
        html += HtmlOf(text.substr(match.begin, match.end - match.begin));
        html += QStringLiteral("</span>");
        from = match.end;
    }
    html += HtmlOf(text.substr(from));
    html += QStringLiteral("</p><p><small>");
    if (!item.note.empty())
        html += HtmlOf(item.note) + QStringLiteral(" \u00b7 ");
    html += HtmlOf(item.when) + QStringLiteral(" \u00b7 ") +
            Translated(StatusText(item.state)).toHtmlEscaped();
    html += QStringLiteral("</small></p>");
    return html;
}

// Gives the same parts in the same order as RichText, without markup or match marks, for the
// display and accessible texts.
QString PlainText(const ThreadItem& item) {
    if (item.kind == ThreadItem::Kind::Day)
        return QString::fromStdString(item.when);
    QString text = QString::fromStdString(item.text) + QLatin1Char('\n');
    if (!item.note.empty())
        text += QString::fromStdString(item.note) + QStringLiteral(" \u00b7 ");
    return text + QString::fromStdString(item.when) + QStringLiteral(" \u00b7 ") +
           Translated(StatusText(item.state));
}

void Prepare(QTextDocument& document, const QStyleOptionViewItem& option,
             const QModelIndex& index) {
    document.setDefaultFont(option.font);
    document.setDocumentMargin(kBubblePadding);
    document.setHtml(index.data(ThreadModel::kRichTextRole).toString());
    const bool day = index.data(ThreadModel::kDayRole).toBool();
    // A row narrower than 100 pixels, or without a width yet, is laid out as if it had 100. In a
    // row of 500 pixels a bubble's text gets 400 and a day's the full 500, across which it is
    // centred.
    const int width = std::max(option.rect.width(), 100);
    document.setTextWidth(day ? width : width * kBubbleShare);
}

}  // namespace

int MessagesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int MessagesModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(kMessageColumns.size());
}

QVariant MessagesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_ || role != Qt::DisplayRole)
        return {};
    return QString::fromStdString(
        views_.MessageCell(static_cast<std::size_t>(index.row()),
                           kMessageColumns.at(static_cast<std::size_t>(index.column()))));
}

QVariant MessagesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= columnCount()) {
        return {};
    }
    return Translated(HeaderText(kMessageColumns.at(static_cast<std::size_t>(section))));
}

void MessagesModel::Reset() {
    beginResetModel();
    // The count moves only inside the reset, while the views drop what they knew of the old rows.
    rows_ = static_cast<int>(views_.MessageRowCount());
    endResetModel();
}

int ConversationsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

QVariant ConversationsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_ || role != Qt::DisplayRole)
        return {};
    const ConversationRow row = views_.ConversationAt(static_cast<std::size_t>(index.row()));
    // One arg call fills all three places in a single pass, so a contact containing "%2" stays as
    // it is; chained calls would replace it.
    return QStringLiteral("%1 (%2) \u00b7 %3")
        .arg(QString::fromStdString(row.contact), QString::number(row.messages),
             QString::fromStdString(row.lastDate));
}

void ConversationsModel::Reset() {
    beginResetModel();
    rows_ = static_cast<int>(views_.ConversationCount());
    endResetModel();
}

int ThreadModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

QVariant ThreadModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_)
        return {};
    const ThreadItem& item = views_.Thread().at(static_cast<std::size_t>(index.row()));
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return PlainText(item);
        case kRichTextRole:
            return RichText(item);
        case kSentRole:
            return item.sent;
        case kDayRole:
            return item.kind == ThreadItem::Kind::Day;
        default:
            return {};
    }
}

// Without the selectable flag a day row cannot be chosen, only messages can.
Qt::ItemFlags ThreadModel::flags(const QModelIndex& index) const {
    if (index.data(kDayRole).toBool())
        return Qt::ItemIsEnabled;
    return QAbstractListModel::flags(index);
}

void ThreadModel::Reset() {
    beginResetModel();
    rows_ = static_cast<int>(views_.Thread().size());
    endResetModel();
}

void ThreadDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
    QTextDocument document;
    Prepare(document, option, index);
    const bool day = index.data(ThreadModel::kDayRole).toBool();
    const bool sent = index.data(ThreadModel::kSentRole).toBool();
    const QSizeF size = document.size();
    // A sent message is pushed to the right edge; days and received ones start at the left. In a
    // row spanning 0 to 499, a sent bubble 400 wide starts at 99.
    const int left =
        day || !sent ? option.rect.left() : option.rect.right() - static_cast<int>(size.width());
    const QRectF bubble(left, option.rect.top() + kItemGap / 2.0, size.width(), size.height());
    painter->save();
    if (!day) {
        const bool chosen = option.state.testFlag(QStyle::State_Selected);
        painter->setPen(QColor(chosen ? 0x30'60'c0 : 0xc7'cc'd1));
        painter->setBrush(QColor(sent ? 0xd7'f0'd2 : 0xf4'f5'f7));
        painter->drawRoundedRect(bubble, 8, 8);
    }
    // The document draws from its own origin, so the painter is moved to the bubble; restore()
    // undoes this before the next row is painted.
    painter->translate(bubble.topLeft());
    QAbstractTextDocumentLayout::PaintContext context;
    // The layout takes its text colour from this palette. A selected message keeps the normal one,
    // as its border alone shows the selection.
    context.palette.setColor(QPalette::Text, option.palette.color(QPalette::Text));
    document.documentLayout()->draw(painter, context);
    painter->restore();
}

// The height holds only for the width in option, because the text wraps to it.
QSize ThreadDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QTextDocument document;
    Prepare(document, option, index);
    return {option.rect.width(), static_cast<int>(document.size().height()) + kItemGap};
}

}  // namespace varnok
