#pragma once
// Runs the backup file search beneath a folder on a thread of its own.

#include <QObject>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace varnok {

/// One search at a time: starting a search stops the one before it, whose finds are then never
/// reported. Finds are reported in the search's order, in batches, on the owner's thread.
class FolderSearch : public QObject {
    Q_OBJECT

  public:
    using QObject::QObject;
    ~FolderSearch() override;

    /// Searches `folder` and every folder beneath it for ".sms" files.
    void Start(const std::string& folder);
    bool Running() const { return running_; }

  signals:
    void Found(std::vector<std::string>& paths);
    void Finished();

  private:
    class Progress;

    void StopWorker();

    std::atomic<unsigned> generation_{0};
    std::thread worker_;
    bool running_ = false;
};

}  // namespace varnok
