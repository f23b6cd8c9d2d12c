/*
 * Forwards a Screen's two kinds of line to console_line and tell_on_standard_error through one
 * shared, stateless object, built on first use.
 */
#include "common/console.hpp"

#include "common/error_stop.hpp"

namespace common {

namespace {

class HostScreen final : public Screen {
  public:
    void line(std::string_view text) override { console_line(text); }
    void note(std::string_view subject, std::string_view text) override { tell_on_standard_error(subject, text); }
};

} // namespace

Screen &host_screen() {
    static HostScreen host;
    return host;
}

} // namespace common
