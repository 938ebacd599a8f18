#pragma once
// Where varnok-cli writes: standard output and standard error.

#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "cli/cli.h"
#include "cli/progress_line.h"
#include "cli/terminal_text.h"

namespace varnok::cli {

/// The name every note on standard error begins with.
constexpr char kProgram[] = "varnok-cli";

/// The output streams, each written as its kind (terminal or not) asks, and the progress line on
/// standard error while a run shows one.
class Streams {
  public:
    Streams(std::ostream& out, std::ostream& err, Terminals terminals)
        : out_(out), err_(err), terminals_(terminals) {}

    std::ostream& Out() { return out_; }
    Terminals AreTerminals() const { return terminals_; }

    // Output that holds message text: on a terminal, line breaks and tabs pass.
    void WriteText(const std::string& text) { Write(out_, text, terminals_.out, LineBreaks::Keep); }

    // One path and a line end, or with `nullAfterEach` the path byte for byte and a NUL.
    void WritePath(const std::string& path, bool nullAfterEach) {
        if (nullAfterEach) {
            out_ << path << '\0';
            return;
        }
        Write(out_, path, terminals_.out, LineBreaks::Show);
        out_ << '\n';
    }

    // One line on standard error, naming the program; the progress line, when it is shown, makes
    // way for it.
    void Note(const std::string& note) {
        if (progress_)
            progress_->Erase();
        err_ << kProgram << ": ";
        Write(err_, note, terminals_.err, LineBreaks::Show);
        err_ << '\n';
        if (progress_)
            progress_->Restore();
    }

    // Usage and help texts, which span lines.
    void WriteUsage(const std::string& outText, const std::string& errText) {
        Write(out_, outText, terminals_.out, LineBreaks::Keep);
        Write(err_, errText, terminals_.err, LineBreaks::Keep);
    }

    // From now on the run shows its progress, timed by `clock`.
    void StartProgress(const Clock& clock) {
        progress_.emplace(err_, clock, terminals_.errColumns);
    }
    // The progress line, while the run shows one.
    ProgressLine* Progress() { return progress_ ? &*progress_ : nullptr; }
    // Ends the progress line; when the run was long enough to show it, `summary` of the seconds
    // it took stands in its place.
    void EndProgress(const std::function<std::string(double seconds)>& summary) {
        if (!progress_)
            return;
        const std::optional<double> seconds = progress_->End();
        progress_.reset();
        if (seconds && summary)
            Note(summary(*seconds));
    }

  private:
    static void Write(std::ostream& stream, const std::string& text, bool terminal,
                      LineBreaks breaks) {
        if (terminal)
            stream << ShownOnTerminal(text, breaks);
        else
            stream << text;
    }

    std::ostream& out_;
    std::ostream& err_;
    Terminals terminals_;
    std::optional<ProgressLine> progress_;
};

}  // namespace varnok::cli
