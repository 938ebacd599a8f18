#pragma once
// The found backup files as the list shows them.

#include <QAbstractListModel>
#include <cstddef>

#include "viewer/viewer_session.h"

namespace varnok {

/// The full paths of the found backup files that the viewer's session lists, shown without a
/// copy. The paths are as the system gave them, so a name that is not valid in the system's
/// encoding still opens.
class FoundFilesModel : public QAbstractListModel {
    Q_OBJECT

  public:
    /// Every row is this many pixels high.
    static constexpr int RowHeight = 15;

    /// Shows `paths`, which must outlive the model, and is told of each change to them.
    explicit FoundFilesModel(const ListedFiles& paths) : paths_(paths) {}

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    /// `count` paths were appended.
    void Appended(std::size_t count);
    /// The paths changed as a whole.
    void Reset();

  private:
    const ListedFiles& paths_;
    /// The rows the views know of: the paths change before the model tells the views.
    int rows_ = 0;
};

}  // namespace varnok
