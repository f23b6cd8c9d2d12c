#pragma once
// What an ending signal does before the program ends, as each host's
// handler reads it, and the half of the host's breaks that sets it, the
// same on every host. It changes only while the ending signals are held,
// so that a handler reads it whole.
#include "host/console.hpp"
#include "program/breaks.hpp"

#include <string>
#include <vector>

namespace host {

struct LastWords {
    std::vector<std::string> temporaries; // to remove
    std::string note;                     // a whole line for standard error
    std::string output_start, output_end; // standard output's, around the exit code
    int exit_code = -1;                   // the run's own, once it told its end
};

class LastWordsBreaks : public program::Breaks {
  public:
    explicit LastWordsBreaks(LastWords &words) : words_(words) {}

    void clean_up_on_signal(const std::vector<std::string> &temporaries, const std::string &subject,
                            const std::string &text) override {
        watch_ending_signals();
        std::vector<std::string> names = temporaries;
        std::string note = standard_error_line(subject, text);
        const program::EndingSignalsHeld held(*this);
        words_.temporaries.swap(names);
        words_.note.swap(note);
    }
    void no_clean_up_on_signal() override {
        const program::EndingSignalsHeld held(*this);
        words_.temporaries.clear();
        words_.note.clear();
    }
    void end_output_on_signal(const std::vector<std::string> &lines, const std::string &after_code) override {
        watch_ending_signals();
        std::string start = lines_text(lines), end = after_code + line_end;
        const program::EndingSignalsHeld held(*this);
        words_.output_start.swap(start);
        words_.output_end.swap(end);
    }
    void end_with_on_signal(int exit_code) override {
        watch_ending_signals();
        const program::EndingSignalsHeld held(*this);
        words_.exit_code = exit_code;
    }

  protected:
    ~LastWordsBreaks() = default;
    // The host's handlers in place, so that the last words are said.
    virtual void watch_ending_signals() = 0;

  private:
    LastWords &words_;
};

} // namespace host
