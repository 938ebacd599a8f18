/*
 * Keeps one line of a run's progress on a stream, rewriting it in place after a carriage return.
 * Reported counts are stored and go through Update, which limits how often Draw runs. Erase and
 * Restore go around other output on the same stream, and End clears the line and gives the run's
 * length.
 */
#include "cli/progress_line.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "cli/help_layout.h"
#include "cli/translation.h"

namespace varnok::cli {

namespace {

double SecondsBetween(std::chrono::steady_clock::time_point from,
                      std::chrono::steady_clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

}  // namespace

std::string WithThousands(std::size_t number) {
    std::string digits = std::to_string(number);
    const std::string separator = TrIn("thousands separator", ",");
    // Goes from the right, so the places still to come do not shift: "1234567" becomes "1234,567",
    // then "1,234,567".
    for (std::size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, separator);
    return digits;
}

std::string Counted(std::size_t count, const char* one, const char* many) {
    return Filled(TrPlural(one, many, count), {WithThousands(count)});
}

ProgressLine::ProgressLine(std::ostream& err, Clock clock, TerminalColumns columns)
    : err_(err), clock_(std::move(clock)), columns_(std::move(columns)), start_(clock_()) {}

std::size_t ProgressLine::Room() const {
    const std::size_t columns = columns_ ? columns_() : 0;
    // One column stays free, as a full line could wrap and "\r" would then return only to the
    // start of its last row. A width of 0 sets no limit.
    return columns == 0 ? std::numeric_limits<std::size_t>::max() : columns - 1;
}

void ProgressLine::Found(std::size_t found) {
    found_ = found;
    Update();
}

void ProgressLine::HandlingAsFound() {
    handling_ = true;
    handlingStart_ = clock_();
}

void ProgressLine::Handling(std::size_t total) {
    total_ = total;
    // Keeps the start time of an earlier HandlingAsFound, so that the rate covers all the
    // handling.
    if (!handling_)
        HandlingAsFound();
}

void ProgressLine::Handled(std::size_t done) {
    done_ = done;
    Update();
}

void ProgressLine::Handled(std::size_t done, std::size_t found) {
    found_ = found;
    Handled(done);
}

void ProgressLine::Update() {
    const auto now = clock_();
    if (now - start_ < kFirstDrawnAfter || (shown_ && now - lastDrawn_ < kRedrawnEvery))
        return;
    // Set before Draw, which takes the rate up to this time.
    lastDrawn_ = now;
    Draw();
}

void ProgressLine::Draw() {
    const std::size_t room = Room();
    // Digits, commas and words without wide characters: a column for each code point.
    std::string line;
    if (handling_) {
        const double seconds = SecondsBetween(handlingStart_, lastDrawn_);
        const auto perSecond = static_cast<std::size_t>(seconds > 0 ? done_ / seconds : 0);
        line = total_ ? Filled(TrPlural("%1 of %2 file", "%1 of %2 files", *total_),
                               {WithThousands(done_), WithThousands(*total_)})
                      : Counted(found_, "%1 file found", "%1 files found") +
                            Filled(Tr(", %1 done"), {WithThousands(done_)});
        const std::string rate = Filled(Tr(", %1 files/s"), {WithThousands(perSecond)});
        // The rate is left out whole when it does not fit, rather than cut.
        if (CodePointsOf(line) + CodePointsOf(rate) <= room)
            line += rate;
    } else {
        line = Counted(found_, "%1 file found", "%1 files found");
    }
    line = FirstCodePoints(line, room);
    // The first min is never below the second, as `width` is at most `room`. After 30 columns, a
    // line of 24 gets 6 blanks.
    const std::size_t width = CodePointsOf(line);
    // Over what the longer line before left, as far as it can still be on this line.
    line.append(std::min(drawnWidth_, room) - std::min(width, drawnWidth_), ' ');
    err_ << '\r' << line << std::flush;
    drawnWidth_ = std::max(width, drawnWidth_);
    shown_ = true;
}

void ProgressLine::Erase() {
    if (!shown_)
        return;
    err_ << '\r' << std::string(std::min(drawnWidth_, Room()), ' ') << '\r' << std::flush;
    drawnWidth_ = 0;
    shown_ = false;
    // Tells Restore that a line was taken away, so it draws none that was not there before.
    erasedForNote_ = true;
}

void ProgressLine::Restore() {
    if (!erasedForNote_)
        return;
    erasedForNote_ = false;
    Draw();
}

std::optional<double> ProgressLine::End() {
    Erase();
    // The line is gone for good: a later Restore must not draw it again.
    erasedForNote_ = false;
    const auto now = clock_();
    if (now - start_ < kFirstDrawnAfter)
        return std::nullopt;
    return SecondsBetween(start_, now);
}

}  // namespace varnok::cli
