/*
 * Checks `host::character_of` against a table of console key events. Each case is built into a
 * KEY_EVENT_RECORD, and the character returned is compared with the expected one, where 0 means
 * the event brings no character.
 */
#include "host/key_event_win32.hpp"
#include "tests/support/case_name.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

struct KeyCase {
    const char *name;
    bool down;
    WORD virtual_key;
    wchar_t character;
    DWORD state;
    wchar_t expected;
};

// googletest prints a failing parameter through this; without it the message would show the
// struct's raw bytes.
std::ostream &operator<<(std::ostream &out, const KeyCase &c) { return out << c.name; }

class CharacterOf : public testing::TestWithParam<KeyCase> {};

TEST_P(CharacterOf, FollowsTheKeyRule) {
    const KeyCase &c = GetParam();
    KEY_EVENT_RECORD event{};
    event.bKeyDown = c.down;
    event.wRepeatCount = 1;
    event.wVirtualKeyCode = c.virtual_key;
    event.uChar.UnicodeChar = c.character;
    event.dwControlKeyState = c.state;
    // Compared as numbers, so a failure shows character codes even for control characters.
    EXPECT_EQ(static_cast<unsigned>(host::character_of(event)), static_cast<unsigned>(c.expected));
}

// Either Alt alone suppresses the character, but right Alt with left Ctrl, which is how Windows
// reports AltGr, keeps it. Key releases give 0 except that of VK_MENU when it carries a character:
// Windows delivers an Alt+keypad composition that way.
INSTANTIATE_TEST_SUITE_P(
    Keys, CharacterOf,
    testing::Values(
        KeyCase{"digit", true, '2', L'2', 0, L'2'},
        KeyCase{"letter_with_shift", true, 'Q', L'Q', SHIFT_PRESSED, L'Q'},
        KeyCase{"letter_with_caps_lock", true, 'Q', L'Q', CAPSLOCK_ON, L'Q'},
        KeyCase{"keypad_digit_with_num_lock", true, VK_NUMPAD1, L'1', NUMLOCK_ON, L'1'},
        KeyCase{"non_ascii_letter", true, 0xDE, L'\u00E4', 0, L'\u00E4'},
        KeyCase{"escape_is_a_character", true, VK_ESCAPE, 0x1B, 0, 0x1B},
        KeyCase{"enter_is_a_character", true, VK_RETURN, L'\r', 0, L'\r'},
        KeyCase{"ctrl_letter_is_its_control_character", true, 'A', 0x01, LEFT_CTRL_PRESSED, 0x01},
        KeyCase{"key_up_brings_nothing", false, '2', L'2', 0, 0}, KeyCase{"arrow", true, VK_UP, 0, ENHANCED_KEY, 0},
        KeyCase{"function_key", true, VK_F1, 0, 0, 0}, KeyCase{"shift_alone", true, VK_SHIFT, 0, SHIFT_PRESSED, 0},
        KeyCase{"left_alt_and_digit", true, '1', L'1', LEFT_ALT_PRESSED, 0},
        KeyCase{"right_alt_and_letter", true, 'Q', L'q', RIGHT_ALT_PRESSED, 0},
        KeyCase{"alt_gr_types_its_character", true, 'Q', L'@', RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED, L'@'},
        KeyCase{"alt_numpad_composition_on_alt_release", false, VK_MENU, L'2', 0, L'2'},
        KeyCase{"alt_release_without_composition", false, VK_MENU, 0, 0, 0}),
    test_support::CaseName());

} // namespace
