/*
 * Throws an ErrorStop holding its own copies of both texts, which outlive the caller's views.
 */
#include "program/error_stop.hpp"

namespace program {

void error_stop(int error_code, Role role, Operation operation, std::string_view subject, std::string_view reason) {
    throw ErrorStop{error_code, role, operation, std::string(subject), std::string(reason)};
}

} // namespace program
