#pragma once
// The found backup files as the list shows them.

#include <QAbstractListModel>
#include <string>
#include <vector>

namespace varnok {

/// Full paths of found backup files, in the order they were found. The paths are kept as the
/// system gave them, so a name that is not valid in the system's encoding still opens.
class FoundFilesModel : public QAbstractListModel {
    Q_OBJECT

  public:
    /// Every row is this many pixels high.
    static constexpr int RowHeight = 15;

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    const std::string& Path(int row) const { return paths_[static_cast<std::size_t>(row)]; }
    void Append(std::vector<std::string> paths);
    void Clear();

  private:
    std::vector<std::string> paths_;
};

}  // namespace varnok
