/*
 * Serves a list of file paths to Qt's item views, making the display text only when a view asks
 * for it. Each change to the list happens between the model's begin and end notifications, so
 * attached views stay in step.
 */
#include "window/found_files_model.h"

#include <QSize>
#include <iterator>

#include "window/path_text.h"

namespace varnok {

int FoundFilesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(paths_.size());
}

QVariant FoundFilesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole: {
            return PathToQt(Path(index.row()));
        }
        case Qt::SizeHintRole:
            return QSize(0, RowHeight);
        default:
            return {};
    }
}

void FoundFilesModel::Append(std::vector<std::string> paths) {
    if (paths.empty())
        return;
    const int first = rowCount();
    // Qt counts the last row in: 3 paths added to 5 are announced as rows 5 to 7.
    beginInsertRows({}, first, first + static_cast<int>(paths.size()) - 1);
    if (paths_.empty()) {
        paths_ = std::move(paths);
    } else {
        paths_.insert(paths_.end(), std::make_move_iterator(paths.begin()),
                      std::make_move_iterator(paths.end()));
    }
    endInsertRows();
}

void FoundFilesModel::Clear() {
    beginResetModel();
    paths_.clear();
    // clear() alone would keep the capacity.
    paths_.shrink_to_fit();
    endResetModel();
}

}  // namespace varnok
