#pragma once
#include "program/note_id.hpp"

#include <cstddef>
#include <string_view>

namespace program {

// Where a run's lines go: standard output and standard error on a
// console host; a buffer in memory for the tests, the fuzz targets and
// the page.
class Screen {
  public:
    // One whole line of the program's fixed output; a failed write is an
    // error stop.
    virtual void line(std::string_view text) = 0;
    // One line on standard error: "program: subject: text", or without the
    // subject when it is empty; `id` names what it is about.
    virtual void note(NoteId id, std::string_view subject, std::string_view text) = 0;
    // The error stop's own line on standard output. The stop is already
    // the failure being reported: a console that fails now has nothing left
    // to tell, so this never throws.
    virtual void stop_line(std::string_view text) noexcept = 0;

  protected:
    ~Screen() = default;
};

// Some of a program's fixed lines, one array of its screen texts.
class Lines {
  public:
    template <std::size_t n> constexpr Lines(const std::string_view (&lines)[n]) : first_(lines), count_(n) {}
    const std::string_view *begin() const { return first_; }
    const std::string_view *end() const { return first_ + count_; }

  private:
    const std::string_view *first_;
    std::size_t count_;
};

inline void show(Screen &screen, Lines lines) {
    for (const std::string_view line : lines) screen.line(line);
}

} // namespace program
