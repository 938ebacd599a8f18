#pragma once
// How the list of found files draws a path too long for its row.

#include <QStyledItemDelegate>

namespace varnok {

/// Draws each row's path shortened by the rule both windows follow (ElidedPath) to the width its
/// text has in the row: the row is as wide as the view's viewport, which leaves out the vertical
/// scroll bar, and is measured each time it is drawn, so a resize shortens it anew. The model's
/// own texts (the display role, the tool tip, the accessible text) stay the whole path.
class ElidedPathDelegate : public QStyledItemDelegate {
    Q_OBJECT

  public:
    using QStyledItemDelegate::QStyledItemDelegate;

  protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

}  // namespace varnok
