/*
 * Builds the translated phrases of a run's summary: its length to a tenth of a second, and how
 * many of its files count.
 */
#include "cli/run_summary.h"

#include <iomanip>
#include <sstream>

#include "cli/progress_line.h"
#include "cli/translation.h"

namespace varnok::cli {

std::string InSeconds(double seconds) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(1) << seconds;
    std::string number = text.str();
    number.replace(number.find('.'), 1, TrIn("decimal separator", "."));
    return Filled(Tr("in %1 s"), {number});
}

std::string OfFiles(std::size_t some, std::size_t total) {
    if (some == total)
        return Counted(total, "%1 file", "%1 files");
    // The plural follows `total`, not `some`: "1 of 2 files".
    return Filled(TrPlural("%1 of %2 file", "%1 of %2 files", total),
                  {WithThousands(some), WithThousands(total)});
}

}  // namespace varnok::cli
