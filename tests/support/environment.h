#pragma once
// An environment variable set for one test.

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

namespace varnok::testing {

/// The variable through which a process is told its temporary folder.
#ifdef _WIN32
inline constexpr char kTemporaryFolderVariable[] = "TMP";
#else
inline constexpr char kTemporaryFolderVariable[] = "TMPDIR";
#endif

/// Sets the environment variable `name` to `value` while it lives, and then puts back what was
/// there before.
class ScopedVariable {
  public:
    ScopedVariable(std::string name, const std::string& value) : name_(std::move(name)) {
        if (const char* before = std::getenv(name_.c_str()))
            before_ = before;
        Set(value);
    }
    ~ScopedVariable() {
        if (before_) {
            Set(*before_);
        } else {
#ifdef _WIN32
            _putenv_s(name_.c_str(), "");
#else
            unsetenv(name_.c_str());
#endif
        }
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

  private:
    void Set(const std::string& value) const {
#ifdef _WIN32
        _putenv_s(name_.c_str(), value.c_str());
#else
        setenv(name_.c_str(), value.c_str(), 1);
#endif
    }

    std::string name_;
    std::optional<std::string> before_;
};

}  // namespace varnok::testing
