#pragma once
// The list's views of the messages (viewer/message_views.h) as Qt's views show them: each model
// asks the session for the rows it shows, and copies nothing.

#include <QAbstractListModel>
#include <QAbstractTableModel>
#include <QStyledItemDelegate>

#include "viewer/message_views.h"

namespace varnok {

/// The table of messages: a row for each of MessageViews::MessageRowCount(), a column for each of
/// kMessageColumns.
class MessagesModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    explicit MessagesModel(const MessageViews& views) : views_(views) {}

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    /// The rows changed as a whole; the headers' texts too, in another language.
    void Reset();

  private:
    const MessageViews& views_;
    /// The rows the views know of: the session's change before the model tells the views.
    int rows_ = 0;
};

/// The conversations, the newest first.
class ConversationsModel : public QAbstractListModel {
    Q_OBJECT

  public:
    explicit ConversationsModel(const MessageViews& views) : views_(views) {}

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    void Reset();

  private:
    const MessageViews& views_;
    int rows_ = 0;
};

/// The chosen conversation's thread: day headings and messages. Its rows give their text as
/// DisplayRole and, for ThreadDelegate, as rich text (kRichTextRole) with the search field's
/// matches marked; a message is on the right when SentRole is true.
class ThreadModel : public QAbstractListModel {
    Q_OBJECT

  public:
    static constexpr int kRichTextRole = Qt::UserRole + 1;
    static constexpr int kSentRole = Qt::UserRole + 2;
    static constexpr int kDayRole = Qt::UserRole + 3;

    explicit ThreadModel(const MessageViews& views) : views_(views) {}

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    /// A day heading cannot be chosen.
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void Reset();

  private:
    const MessageViews& views_;
    int rows_ = 0;
};

/// Draws a thread's item: a day heading centred, a message as a bubble on its side with the
/// matches marked and its marks below.
class ThreadDelegate : public QStyledItemDelegate {
    Q_OBJECT

  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace varnok
