// Zone rules from the system's tz database, through the date library's tz.h.
#include <date/tz.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>
#include <system_error>

#include "interop/time/zone_rules.h"
#include "platform/errors.h"

namespace varnok::interop {

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// The years the date library can hold; local times beyond take the rules of the last day.
const auto kFirstLocal = date::local_days{date::year{1} / 1 / 1};
const auto kLastLocal = date::local_days{date::year{9999} / 12 / 31};

class DatabaseZoneRules : public ZoneRules {
  public:
    explicit DatabaseZoneRules(const date::time_zone* zone) : zone_(zone) {}

    std::int64_t OffsetAt(std::int64_t localMs) const override {
        const auto local = date::local_time<milliseconds>(milliseconds(localMs));
        const auto clamped =
            std::clamp(date::floor<seconds>(local), date::local_seconds(kFirstLocal),
                       date::local_seconds(kLastLocal));
        // For a unique local time `first` is its only offset; for one that occurs twice, the
        // offset of the earlier moment; for one that never occurs, the offset before the gap.
        const date::local_info info = zone_->get_info(clamped);
        return std::chrono::duration_cast<milliseconds>(info.first.offset).count();
    }

  private:
    const date::time_zone* zone_;
};

class UtcRules : public ZoneRules {
  public:
    std::int64_t OffsetAt(std::int64_t) const override { return 0; }
};

}  // namespace

std::shared_ptr<const ZoneRules> FindZoneRules(const std::string& name) {
    try {
        return std::make_shared<DatabaseZoneRules>(date::locate_zone(name));
    } catch (const std::exception& error) {
        throw Error("unknown time zone \"" + name + "\" (" + error.what() +
                    "); give an IANA name such as Europe/Moscow, UTC or an offset such as +03:00");
    }
}

std::shared_ptr<const ZoneRules> TzZoneFileRules(const std::string& path) {
    // The date library reads the zones of kZoneFileFolder by their names there.
    const std::filesystem::path name =
        std::filesystem::path(path).lexically_normal().lexically_relative(kZoneFileFolder);
    if (!name.empty() && *name.begin() != "..") {
        try {
            return FindZoneRules(name.generic_string());
        } catch (const Error&) {
            // A file the library does not list as a zone ("posixrules", "right/..."): read by
            // the C runtime like any file elsewhere.
        }
    }
    return CRuntimeZoneRules();
}

std::shared_ptr<const ZoneRules> SystemZoneRules() {
    try {
        return std::make_shared<DatabaseZoneRules>(date::current_zone());
    } catch (const std::exception& error) {
        // A system set to no zone at all keeps UTC, as the C library does.
        std::error_code ignored;
        if (!std::filesystem::exists("/etc/localtime", ignored))
            return std::make_shared<UtcRules>();
        throw Error(std::string("cannot tell the system's time zone (") + error.what() +
                    "); give one with --timezone");
    }
}

}  // namespace varnok::interop
