/*
 * Binds run_converter to the host: HostStreams forwards each stream call to a host function, and
 * run_on_host passes it in with the host's files, breaks and spellings.
 */
#include "tools/converter_main.hpp"

#include "host/arguments.hpp"
#include "host/console.hpp"
#include "host/end_pause.hpp"
#include "host/host_error.hpp"
#include "host/host_file.hpp"
#include "host/signals.hpp"

namespace converter {

namespace {

class HostStreams final : public Streams {
  public:
    std::string read_input() override { return host::read_standard_input(); }
    void write_output(std::string_view bytes) override { host::write_standard_output_bytes(bytes); }
    void line(std::string_view text) override { host::console_line(text); }
    void note(std::string_view subject, std::string_view text) override {
        host::tell_on_standard_error(subject, text);
    }
};

} // namespace

int run_on_host(int argc, char **argv, const Converter &converter) {
    host::start_program(converter.program);
    HostStreams streams;
    const host::ConsoleState console = host::console_state();
    // Both answers come from one console state, taken before the run starts.
    const StartedOn started{host::has_console_of_its_own(console), console.input_is_console};
    const int exit_code =
        run_converter(host::command_line_arguments(argc, argv), host::host_file_system(), streams,
                      host::host_breaks(), host::host_spellings(), started, host::write_refusal_of, converter);
    // Reached after refusals as well as success, because run_converter returns 1 for them instead
    // of throwing; the exit code is held until the pause is over.
    host::pause_before_closing();
    return exit_code;
}

} // namespace converter
