#include "host/end_pause.hpp"

#include "host/console.hpp"

#include <windows.h>

namespace host {

namespace {

ConsoleState console_state(HANDLE input) {
    ConsoleState state;
    // The count comes back even when it is more than the list holds.
    DWORD list[2];
    state.console_processes = ::GetConsoleProcessList(list, 2);
    DWORD mode = 0;
    state.input_is_console = ::GetConsoleMode(input, &mode) != 0;
    state.pause_turned_off = ::GetEnvironmentVariableW(L"UNMINT_REMINT_NO_PAUSE", nullptr, 0) != 0;
    return state;
}

bool is_modifier(WORD key) {
    return key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU || key == VK_LWIN || key == VK_RWIN ||
           key == VK_CAPITAL || key == VK_NUMLOCK || key == VK_SCROLL;
}

} // namespace

ConsoleState console_state() { return console_state(::GetStdHandle(STD_INPUT_HANDLE)); }

void pause_before_closing() {
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    if (!waits_before_closing(console_state(input))) return;
    tell_on_standard_error("", close_prompt);
    DWORD mode = 0;
    ::GetConsoleMode(input, &mode);
    // Keys typed during the run do not count, and Ctrl-C is a key like
    // any other here, so that it cannot turn a finished run into a break.
    ::FlushConsoleInputBuffer(input);
    ::SetConsoleMode(input, mode & ~(ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT));
    INPUT_RECORD event;
    DWORD got = 0;
    while (::ReadConsoleInputW(input, &event, 1, &got) && got == 1)
        if (event.EventType == KEY_EVENT && event.Event.KeyEvent.bKeyDown &&
            !is_modifier(event.Event.KeyEvent.wVirtualKeyCode))
            break;
    ::SetConsoleMode(input, mode);
}

} // namespace host
