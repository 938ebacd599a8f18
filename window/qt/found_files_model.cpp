/*
 * Shows paths owned elsewhere and keeps its own row count, which moves only between Qt's begin and
 * end notifications. The list changes first, then Appended or Reset tells the views.
 */
#include "window/qt/found_files_model.h"

#include <QSize>

#include "window/qt/path_text.h"

namespace varnok {

int FoundFilesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

QVariant FoundFilesModel::data(const QModelIndex& index, int role) const {
    const auto row = static_cast<std::size_t>(index.row());
    // Until Reset runs, the list may be shorter than rows_; such a row yields no data.
    if (!index.isValid() || index.row() >= rows_ || row >= paths_.size())
        return {};
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole: {
            return PathToQt(paths_[row]);
        }
        case Qt::SizeHintRole:
            return QSize(0, RowHeight);
        default:
            return {};
    }
}

void FoundFilesModel::Appended(std::size_t count) {
    if (count == 0)
        return;
    beginInsertRows({}, rows_, rows_ + static_cast<int>(count) - 1);
    rows_ += static_cast<int>(count);
    endInsertRows();
}

void FoundFilesModel::Reset() {
    beginResetModel();
    rows_ = static_cast<int>(paths_.size());
    endResetModel();
}

}  // namespace varnok
