/*
 * Turns console key events into UTF-8 bytes that a prompt takes one at a time, and reads plain
 * bytes when standard input is no console. next_key drains the buffer that fetch refills; fetch
 * passes key events through bytes_of, which gets their UTF-16 unit from character_of. The console
 * handle and its found mode sit at namespace scope, where the break handler can reach them, so two
 * Keyboards must not live at once.
 */
#include "host/keyboard.hpp"

#include "host/console.hpp"
#include "host/host_error.hpp"
#include "host/key_event_win32.hpp"

#include <cstring>

namespace host {

using program::Operation;
using program::Role;

namespace {

constexpr int break_exit_code = program::code::user_break;

HANDLE input = INVALID_HANDLE_VALUE;
bool console = false;
DWORD found_mode = 0;
// The first half of a character beyond the basic plane, until its second
// half comes.
wchar_t high_surrogate = 0;

void restore_console() {
    if (console) ::SetConsoleMode(input, found_mode);
}

BOOL WINAPI on_prompt_break(DWORD event) {
    // FALSE hands closing, logoff and shutdown events on to the next handler.
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    // Keys still waiting are dropped, so none of them reaches the shell.
    if (console) ::FlushConsoleInputBuffer(input);
    // TerminateProcess runs no destructors, so the mode must go back here.
    restore_console();
    std::string echo = "^C";
    echo += line_end;
    // The break ends the program whether or not its echo gets out.
    write_standard_output(echo);
    ::TerminateProcess(::GetCurrentProcess(), break_exit_code);
    return TRUE;
}

// Writes one to four bytes, so `out` needs room for four. U+00E9 takes the second branch: 0xC0 |
// 0x03 and 0x80 | 0x29 give C3 A9.
std::size_t put_utf8(unsigned code_point, std::uint8_t *out) {
    if (code_point < 0x80) {
        out[0] = static_cast<std::uint8_t>(code_point);
        return 1;
    }
    if (code_point < 0x800) {
        out[0] = static_cast<std::uint8_t>(0xC0 | code_point >> 6);
        out[1] = static_cast<std::uint8_t>(0x80 | (code_point & 0x3F));
        return 2;
    }
    if (code_point < 0x10000) {
        out[0] = static_cast<std::uint8_t>(0xE0 | code_point >> 12);
        out[1] = static_cast<std::uint8_t>(0x80 | (code_point >> 6 & 0x3F));
        out[2] = static_cast<std::uint8_t>(0x80 | (code_point & 0x3F));
        return 3;
    }
    out[0] = static_cast<std::uint8_t>(0xF0 | code_point >> 18);
    out[1] = static_cast<std::uint8_t>(0x80 | (code_point >> 12 & 0x3F));
    out[2] = static_cast<std::uint8_t>(0x80 | (code_point >> 6 & 0x3F));
    out[3] = static_cast<std::uint8_t>(0x80 | (code_point & 0x3F));
    return 4;
}

// The UTF-8 bytes of one event's character into `out`; how many.
std::size_t bytes_of(const KEY_EVENT_RECORD &event, std::uint8_t *out) {
    const wchar_t unit = character_of(event);
    // Leaving before high_surrogate is touched keeps a waiting first half through key releases and
    // other events without a character.
    if (unit == 0) return 0;
    if (unit >= 0xD800 && unit < 0xDC00) {
        high_surrogate = unit;
        return 0;
    }
    if (unit >= 0xDC00 && unit < 0xE000) {
        // A second half with no first half before it brings nothing.
        if (high_surrogate == 0) return 0;
        // D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
        const unsigned code_point = 0x10000 + ((high_surrogate - 0xD800u) << 10) + (unit - 0xDC00u);
        high_surrogate = 0;
        return put_utf8(code_point, out);
    }
    // A first half followed by an ordinary character is dropped.
    high_surrogate = 0;
    return put_utf8(unit, out);
}

} // namespace

wchar_t character_of(const KEY_EVENT_RECORD &event) {
    const wchar_t character = event.uChar.UnicodeChar;
    if (character == 0) return 0;
    if (!event.bKeyDown) return event.wVirtualKeyCode == VK_MENU ? character : 0;
    const DWORD state = event.dwControlKeyState;
    const bool alt = state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED);
    const bool ctrl = state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED);
    if (alt && !ctrl) return 0;
    return character;
}

Keyboard::Keyboard() {
    input = ::GetStdHandle(STD_INPUT_HANDLE);
    // The query fails for a file or a pipe, which leaves console false and sends fetch to
    // ReadFile.
    console = ::GetConsoleMode(input, &found_mode) != 0;
    high_surrogate = 0;
    ::SetConsoleCtrlHandler(on_prompt_break, TRUE);
    // Processed input keeps Ctrl-C a break rather than a key; keys come
    // as events, without echo and without waiting for Enter.
    if (console) ::SetConsoleMode(input, ENABLE_PROCESSED_INPUT);
}

Keyboard::~Keyboard() {
    restore_console();
    ::SetConsoleCtrlHandler(on_prompt_break, FALSE);
    console = false;
}

// The wait is ignored: this blocks until a byte or the end of input comes.
bool Keyboard::fetch(int) {
    if (next_ < filled_) return true;
    if (ended_) return false;
    next_ = filled_ = 0;
    // A batch may hold only key releases or arrow keys and fill nothing, so reading goes on.
    while (filled_ == 0) {
        if (console) {
            // Each event makes at most four bytes.
            INPUT_RECORD events[sizeof buffer_ / 4];
            DWORD got = 0;
            if (!::ReadConsoleInputW(input, events, sizeof buffer_ / 4, &got))
                host_error_stop(static_cast<int>(::GetLastError()), Role::console, Operation::read,
                                "standard input");
            // At most 16 events of four bytes each just fit the 64-byte buffer.
            for (DWORD i = 0; i < got; ++i)
                if (events[i].EventType == KEY_EVENT)
                    filled_ += bytes_of(events[i].Event.KeyEvent, buffer_ + filled_);
            continue;
        }
        DWORD got = 0;
        if (!::ReadFile(input, buffer_, sizeof buffer_, &got, nullptr)) {
            const DWORD failure = ::GetLastError();
            // A pipe whose writer has closed ends the input, as the end of a file does.
            if (failure != ERROR_BROKEN_PIPE && failure != ERROR_HANDLE_EOF)
                host_error_stop(static_cast<int>(failure), Role::console, Operation::read, "standard input");
            got = 0;
        }
        if (got == 0) {
            ended_ = true;
            return false;
        }
        filled_ = got;
    }
    return true;
}

bool Keyboard::next_key(std::uint8_t &key) {
    if (!fetch(-1)) return false;
    key = buffer_[next_++];
    return true;
}

} // namespace host
