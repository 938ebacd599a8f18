#include "cli/run_summary.h"

#include <iomanip>
#include <sstream>

#include "cli/progress_line.h"

namespace varnok::cli {

std::string InSeconds(double seconds) {
    std::ostringstream text;
    text << "in " << std::fixed << std::setprecision(1) << seconds << " s";
    return text.str();
}

std::string OfFiles(std::size_t some, std::size_t total) {
    return some == total ? Counted(total, "file")
                         : WithThousands(some) + " of " + Counted(total, "file");
}

}  // namespace varnok::cli
