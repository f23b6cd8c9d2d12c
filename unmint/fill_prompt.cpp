/*
 * Shows the prompt, then reads keys one by one until one settles the answer or the input ends.
 */
#include "unmint/fill_prompt.hpp"

#include "unmint/screen_texts.hpp"

namespace unmint {

PromptAnswer ask_fill_byte(program::Screen &screen, const KeyOpener &open_keys) {
    for (const std::string_view line : text::fill_prompt) screen.line(line);
    const std::unique_ptr<program::KeySource> keys = open_keys();
    std::uint8_t key = 0;
    while (keys->next_key(key)) {
        switch (key) {
        case '1': return {PromptEnd::fill_chosen, 0x00};
        case '2': return {PromptEnd::fill_chosen, 0xFF};
        case 'Q':
        case 'q': return {PromptEnd::quit};
        default: break;
        }
    }
    // Kept apart from quit, because run_unmint gives exit code 1 here and 0 there.
    return {PromptEnd::end_of_input};
}

} // namespace unmint
