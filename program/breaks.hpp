#pragma once

namespace program {

// The break key and requests to terminate, as a run sees them. Until
// defer() a break ends the program at once; from defer() on it is only
// taken where the run calls stop_if_break_came(), so the work between two such
// points is never cut in half.
class Breaks {
  public:
    virtual void defer() = 0;
    // Throws a BreakRequest if a break came while deferred.
    virtual void stop_if_break_came() = 0;

  protected:
    ~Breaks() = default;
};

} // namespace program
