#pragma once
// Setting an environment variable for one test.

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

/// Sets the environment variable `name` to `value` (removes it, given nullopt) until destroyed,
/// then gives it back the value it had, or removes it again.
class ScopedEnvironmentVariable {
  public:
    ScopedEnvironmentVariable(std::string name, const std::optional<std::string>& value)
        : name_(std::move(name)) {
        if (const char* before = std::getenv(name_.c_str()))
            before_ = before;
        Set(value);
    }
    ~ScopedEnvironmentVariable() { Set(before_); }
    ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

  private:
    void Set(const std::optional<std::string>& value) const {
#ifdef _WIN32
        // Windows keeps no empty variables: an empty value removes it.
        _putenv_s(name_.c_str(), value ? value->c_str() : "");
#else
        if (value)
            setenv(name_.c_str(), value->c_str(), 1);
        else
            unsetenv(name_.c_str());
#endif
    }

    std::string name_;
    std::optional<std::string> before_;
};

}  // namespace varnok::testing
