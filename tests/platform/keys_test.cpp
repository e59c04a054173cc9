// Terminal escape sequences and SDL window events become PC key codes.

#include "platform/console.h"
#include "platform/desktop_keys.h"
#include "platform/internal.h"
#include "sdl_events.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <ostream>
#include <string>
#include <vector>

namespace
{

struct byte_case {
    const char* name;
    std::string bytes;
    std::vector<int> codes; // after the bytes and a timeout
};

// Feeds every byte, then settles a lone ESC as the read timeout would.
std::vector<int> decode_all(const std::string& bytes)
{
    // A fresh decoder is built for each call, so no state carries over between rows. The final
    // timeout settles a lone ESC, and the pending check confirms nothing is left half-read.
    key_decoder d;
    std::deque<int> out;
    for (unsigned char b : bytes)
        decode_byte(d, b, out);
    decode_timeout(d, out);
    EXPECT_FALSE(decode_pending(d));
    return {out.begin(), out.end()};
}

// CR and LF both give 13, but CRLF gives only one. DEL and ^H both give 8. Recognised sequences
// give 0 followed by the code. ESC before a character that does not start a sequence gives 27 and
// then that character. Unknown, overlong, mouse-report and broken sequences, NUL and non-ASCII
// bytes are dropped, and the following key still comes through.
const byte_case BYTE_CASES[] = {
    {"letter", "a", {'a'}},
    {"cr", "\r", {13}},
    {"lf_from_pipe", "\n", {13}},
    {"crlf_is_one_return", "\r\n", {13}},
    {"two_lf_two_returns", "\n\n", {13, 13}},
    {"del_is_backspace", "\x7f", {8}},
    {"ctrl_h_is_backspace", "\b", {8}},
    {"tab", "\t", {9}},
    {"up", "\x1b[A", {0, 72}},
    {"down", "\x1b[B", {0, 80}},
    {"right", "\x1b[C", {0, 77}},
    {"left", "\x1b[D", {0, 75}},
    {"home", "\x1b[H", {0, 71}},
    {"end", "\x1b[F", {0, 79}},
    {"home_app", "\x1bOH", {0, 71}},
    {"left_app", "\x1bOD", {0, 75}},
    {"home_tilde", "\x1b[1~", {0, 71}},
    {"ins", "\x1b[2~", {0, 82}},
    {"del", "\x1b[3~", {0, 83}},
    {"end_tilde", "\x1b[4~", {0, 79}},
    {"pgup", "\x1b[5~", {0, 73}},
    {"pgdn", "\x1b[6~", {0, 81}},
    {"f1", "\x1bOP", {0, 59}},
    {"f4", "\x1bOS", {0, 62}},
    {"f5", "\x1b[15~", {0, 63}},
    {"f6", "\x1b[17~", {0, 64}},
    {"f10", "\x1b[21~", {0, 68}},
    {"f11", "\x1b[23~", {0, 133}},
    {"f12", "\x1b[24~", {0, 134}},
    {"linux_f1", "\x1b[[A", {0, 59}},
    {"linux_f5", "\x1b[[E", {0, 63}},
    {"ctrl_right_modifier_ignored", "\x1b[1;5C", {0, 77}},
    {"lone_esc", "\x1b", {27}},
    {"esc_then_up", "\x1b\x1b[A", {27, 0, 72}},
    {"alt_x", "\x1bx", {27, 'x'}},
    {"mouse_report_dropped", "\x1b[<0;10;20Ma", {'a'}},
    {"unknown_tilde_dropped", "\x1b[99~b", {'b'}},
    {"overlong_sequence_dropped", "\x1b[" + std::string(40, '1') + "~c", {'c'}},
    {"broken_sequence_dropped", "\x1b[1;", {}},
    {"nul_dropped", std::string("\0a", 2), {'a'}},
    {"utf8_dropped", "\xc3\xa9z", {'z'}},
    {"keys_in_a_row", "a\x1b[Db\r", {'a', 0, 75, 'b', 13}},
};

// Test names instead of byte dumps in ctest's listing.
void PrintTo(const byte_case& c, std::ostream* os)
{
    *os << c.name;
}

// Each row of BYTE_CASES becomes one test case of this suite.
class PlatformDecode : public testing::TestWithParam<byte_case>
{
};

TEST_P(PlatformDecode, BytesBecomeCodes)
{
    EXPECT_EQ(decode_all(GetParam().bytes), GetParam().codes);
}

// The name generator uses each row's name field, so those names must contain only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Table, PlatformDecode, testing::ValuesIn(BYTE_CASES),
                         [](const testing::TestParamInfo<byte_case>& i) { return i.param.name; });

// A sequence that arrives in pieces gives nothing until it is whole, and is
// pending meanwhile so the reader waits for the rest instead of reporting ESC.
TEST(PlatformDecodeSplit, SequenceInPiecesIsParsedWhole)
{
    // Bytes are fed one by one. out stays empty while the sequence is incomplete, and the pending
    // flag clears only once the closing '~' arrives.
    key_decoder d;
    std::deque<int> out;
    decode_byte(d, 27, out);
    EXPECT_TRUE(decode_pending(d));
    decode_byte(d, '[', out);
    decode_byte(d, '2', out);
    EXPECT_TRUE(decode_pending(d));
    EXPECT_TRUE(out.empty());
    decode_byte(d, '4', out);
    decode_byte(d, '~', out);
    EXPECT_FALSE(decode_pending(d));
    EXPECT_EQ(std::vector<int>(out.begin(), out.end()), (std::vector<int>{0, 134}));
}

// After a broken sequence is dropped, the next key comes through unharmed.
TEST(PlatformDecodeSplit, TimeoutInsideSequenceLeavesNothingBehind)
{
    // The timeout drops the unfinished "\x1b[1" and resets the decoder, so 'q' decodes as a plain
    // key.
    key_decoder d;
    std::deque<int> out;
    for (char c : std::string("\x1b[1"))
        decode_byte(d, c, out);
    decode_timeout(d, out);
    decode_byte(d, 'q', out);
    EXPECT_EQ(std::vector<int>(out.begin(), out.end()), (std::vector<int>{'q'}));
}

struct sdl_case {
    const char* name;
    SDL_Event ev;
    std::vector<int> codes;
};

// A printable key produces codes only from its text-input event, and its key-down event gives
// nothing, so a letter is never delivered twice. F12 gives KEY_SCREENSHOT instead of a two-code
// key.
std::vector<sdl_case> sdl_cases()
{
    return {
        {"return", key_down(SDLK_RETURN), {13}},
        {"keypad_enter", key_down(SDLK_KP_ENTER), {13}},
        {"backspace", key_down(SDLK_BACKSPACE), {8}},
        {"escape", key_down(SDLK_ESCAPE), {27}},
        {"tab", key_down(SDLK_TAB), {9}},
        {"up", key_down(SDLK_UP), {0, 72}},
        {"left", key_down(SDLK_LEFT), {0, 75}},
        {"right", key_down(SDLK_RIGHT), {0, 77}},
        {"down", key_down(SDLK_DOWN), {0, 80}},
        {"home", key_down(SDLK_HOME), {0, 71}},
        {"end", key_down(SDLK_END), {0, 79}},
        {"pgup", key_down(SDLK_PAGEUP), {0, 73}},
        {"pgdn", key_down(SDLK_PAGEDOWN), {0, 81}},
        {"ins", key_down(SDLK_INSERT), {0, 82}},
        {"del", key_down(SDLK_DELETE), {0, 83}},
        {"f1", key_down(SDLK_F1), {0, 59}},
        {"f10", key_down(SDLK_F10), {0, 68}},
        {"f11", key_down(SDLK_F11), {0, 133}},
        {"f12_is_screenshot", key_down(SDLK_F12), {KEY_SCREENSHOT}},
        // Printable keys arrive as text; their key-down carries nothing.
        {"letter_keydown_silent", key_down(SDLK_a), {}},
        {"text_letter", text_input("a"), {'a'}},
        {"text_upper", text_input("D"), {'D'}},
        {"text_several", text_input("1.5"), {'1', '.', '5'}},
        {"text_non_ascii_dropped", text_input("\xc3\xa9x"), {'x'}},
    };
}

// A fresh queue for each event keeps the codes of one row from mixing with those of the next.
TEST(PlatformSdlKeys, EventsBecomeCodes)
{
    for (const sdl_case& c : sdl_cases()) {
        std::deque<int> out;
        sdl_event_keys(c.ev, out);
        EXPECT_EQ(std::vector<int>(out.begin(), out.end()), c.codes) << c.name;
    }
}

} // namespace
