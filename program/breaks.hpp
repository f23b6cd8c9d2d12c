#pragma once
#include <string>
#include <vector>

namespace program {

// The break key and requests to terminate, as a run sees them. Until
// defer() a break ends the program at once; from defer() on it is only
// taken where the run calls stop_if_break_came(), so the work between two such
// points is never cut in half.
//
// The other signals that end a program (and a break before defer())
// end it at once, but not before what is set here is done: the temporary
// files of a replacement removed with a line on standard error, and the
// end of a --json object written.
class Breaks {
  public:
    virtual void defer() = 0;
    // Throws a BreakRequest if a break came while deferred.
    virtual void stop_if_break_came() = 0;

    // Between the two, a signal that would end the program waits, so that
    // steps that must not be parted (a backup and the rename after it, the
    // end of a report) are not. They nest.
    virtual void hold_ending_signals() = 0;
    virtual void release_ending_signals() = 0;
    // From here on an ending signal first removes `temporaries` and tells
    // `text` about `subject` on standard error; no_clean_up_on_signal() ends
    // that.
    virtual void clean_up_on_signal(const std::vector<std::string> &temporaries, const std::string &subject,
                                    const std::string &text) = 0;
    virtual void no_clean_up_on_signal() = 0;
    // From here on an ending signal then writes `lines` to standard output,
    // the last followed by the exit code the signal ends the program with
    // and `after_code`; empty `lines` end that.
    virtual void end_output_on_signal(const std::vector<std::string> &lines, const std::string &after_code) = 0;
    // From here on an ending signal ends the program at once with
    // `exit_code`: the run has told its end, and that code with it.
    virtual void end_with_on_signal(int exit_code) = 0;

  protected:
    ~Breaks() = default;
};

// Ending signals held while it lives.
class EndingSignalsHeld {
  public:
    explicit EndingSignalsHeld(Breaks &breaks) : breaks_(breaks) { breaks_.hold_ending_signals(); }
    ~EndingSignalsHeld() { breaks_.release_ending_signals(); }
    EndingSignalsHeld(const EndingSignalsHeld &) = delete;
    EndingSignalsHeld &operator=(const EndingSignalsHeld &) = delete;

  private:
    Breaks &breaks_;
};

} // namespace program
