#pragma once
// The line on standard error that tells, on a terminal, how far a long run has come.

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

namespace varnok::cli {

/// The clock that times a run; tests put one in its place that they move themselves.
using Clock = std::function<std::chrono::steady_clock::time_point()>;

/// How many columns the terminal has now, 0 when it cannot tell; asked at each drawing, so that
/// a terminal made narrower meanwhile is followed. Tests put a fixed width in its place.
using TerminalColumns = std::function<std::size_t()>;

/// `number` with its thousands set apart, in English by commas: "100,000".
std::string WithThousands(std::size_t number);

/// "1 file", "2 files": `one` ("%1 file") or `many` ("%1 files"), as the count asks for in the
/// chosen language, with the count for %1.
std::string Counted(std::size_t count, const char* one, const char* many);

/// One line, redrawn in place with "\r", that tells how many files the search has found and then
/// how many of them are done and how fast; while the files are handled as the search finds
/// them, how many it has found so far and how many of those are done. It first appears once the run
/// has taken kFirstDrawnAfter, so that a short run leaves nothing behind, and is redrawn at most
/// once every kRedrawnEvery, so that it costs a long run nothing to speak of. It is erased
/// (overwritten with spaces, which every terminal and console understands) before anything else is
/// written to the same stream, and drawn again afterwards. It is kept within one column fewer than
/// the terminal has, as a line that reached its last column would wrap and leave its start behind
/// at each redrawing: the rate goes first, then the end of the counts. Every call is made by one
/// thread at a time.
class ProgressLine {
  public:
    static constexpr std::chrono::milliseconds kFirstDrawnAfter{1000};
    static constexpr std::chrono::milliseconds kRedrawnEvery{100};

    /// Takes the run as starting now. Without `columns`, the line is never cut.
    ProgressLine(std::ostream& err, Clock clock, TerminalColumns columns = {});

    /// The search has found `found` files so far.
    void Found(std::size_t found);
    /// The files are handled from now on, as the search finds them: how many there are is not
    /// known yet.
    void HandlingAsFound();
    /// The search is over: the `total` files it found are handled from now on, or go on being
    /// handled after HandlingAsFound.
    void Handling(std::size_t total);
    /// `done` of the files are handled.
    void Handled(std::size_t done);
    /// `done` of the `found` files that the search has found so far are handled.
    void Handled(std::size_t done, std::size_t found);

    /// Takes the line off the terminal, when it is on it, to write something else there.
    void Erase();
    /// Puts the line back after Erase, when it was on the terminal before.
    void Restore();

    /// Erases the line for good. Returns the seconds the run took when it took kFirstDrawnAfter
    /// or longer, for a summary in its place.
    std::optional<double> End();

  private:
    void Update();
    void Draw();
    // The most characters a line may have on the terminal as it is now.
    std::size_t Room() const;

    std::ostream& err_;
    Clock clock_;
    TerminalColumns columns_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point handlingStart_;
    std::chrono::steady_clock::time_point lastDrawn_;
    std::size_t found_ = 0;
    bool handling_ = false;
    std::optional<std::size_t> total_;  // once the search is over and the files are handled
    std::size_t done_ = 0;
    std::size_t drawnWidth_ = 0;  // of the line as last drawn
    bool shown_ = false;          // on the terminal now
    bool erasedForNote_ = false;
};

}  // namespace varnok::cli
