#pragma once
// Entering a folder for one test.

#include <filesystem>

namespace varnok::testing {

/// Makes `folder` the process's current folder until destroyed, then gives back the one before.
class InFolder {
  public:
    explicit InFolder(const std::filesystem::path& folder)
        : saved_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~InFolder() { std::filesystem::current_path(saved_); }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

  private:
    std::filesystem::path saved_;
};

}  // namespace varnok::testing
