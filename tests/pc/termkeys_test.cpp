// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "termkeys.h"

// All codes the bytes give when no more bytes follow.
static std::vector<int> decodeAll(const std::string& bytes) {
    TerminalDecoder d;
    std::vector<int> codes;
    size_t fed = 0;
    // Each pass feeds no more than the decoder has room for, then takes out the finished keys,
    // which makes room for the next pass. The loop tests at its end, so an empty string still gets
    // one pass.
    do {
        int n = std::min(terminalDecoderRoom(d), int(bytes.size() - fed));
        feedTerminalBytes(d, reinterpret_cast<const uint8_t*>(bytes.data() + fed), n, 0);
        fed += size_t(n);
        PcKey key;
        // The third argument turns true once the last byte is in. That is what settles a trailing
        // lone escape here, because the clock stays at 0 and no timeout can pass.
        while (nextTerminalKey(d, 0, fed == bytes.size(), &key))
            for (int i = 0; i < key.count; ++i) codes.push_back(key.codes[i]);
    } while (fed < bytes.size());
    return codes;
}

// The codes of all keys are joined in one flat list, so a case does not show where one key ends
// and the next begins. An extended key adds two entries, 0 and then its code: up is 0, 72.
struct KeyCase {
    const char* name;
    std::string bytes;
    std::vector<int> codes;
};

TEST(TerminalKeys, SequencesGivePcCodes) {
    // In the last case 22 bytes follow the escape and the bracket's start is dropped with the
    // first 15 of the twenty 1s, 17 bytes in all; the five 1s left, the ~ and the k then come out
    // as plain keys. The NUL case gives its length of 4, as the literal would otherwise end at the
    // NUL.
    const KeyCase cases[] = {
        {"printable", "aZ ~", {'a', 'Z', ' ', '~'}},
        {"enter as CR or LF", "\r\n", {13, 13}},
        {"backspace as DEL or BS", "\x7f\b", {8, 8}},
        {"tab", "\t", {9}},
        {"ctrl letters", "\x01\x1a", {1, 26}},
        {"lone escape at the end", "\x1b", {27}},
        {"two escapes", "\x1b\x1b", {27, 27}},
        {"escape then a key", "\x1bx", {27, 'x'}},
        {"arrows", "\x1b[A\x1b[B\x1b[D\x1b[C", {0, 72, 0, 80, 0, 75, 0, 77}},
        {"application arrows", "\x1bOA\x1bOD", {0, 72, 0, 75}},
        {"arrow with modifier", "\x1b[1;5A", {0, 72}},
        {"home end as letters", "\x1b[H\x1b[F\x1bOH\x1bOF", {0, 71, 0, 79, 0, 71, 0, 79}},
        {"home end as numbers", "\x1b[1~\x1b[4~\x1b[7~\x1b[8~", {0, 71, 0, 79, 0, 71, 0, 79}},
        {"ins del pgup pgdn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {0, 82, 0, 83, 0, 73, 0, 81}},
        {"F1-F4 xterm", "\x1bOP\x1bOQ\x1bOR\x1bOS", {0, 59, 0, 60, 0, 61, 0, 62}},
        {"F1-F4 rxvt", "\x1b[11~\x1b[14~", {0, 59, 0, 62}},
        {"F1 F5 linux console", "\x1b[[A\x1b[[E", {0, 59, 0, 63}},
        {"F5-F12",
         "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
         {0, 63, 0, 64, 0, 65, 0, 66, 0, 67, 0, 68, 0, 133, 0, 134}},
        {"F5 with shift", "\x1b[15;2~", {0, 63}},
        {"unknown sequences give nothing", "\x1b[99~\x1b[Zq", {'q'}},
        {"utf-8 and NUL give nothing", std::string("\xc3\xa9\0z", 4), {'z'}},
        {"mouse-length junk is dropped", "\x1b[" + std::string(20, '1') + "~k", {'1', '1', '1', '1', '1', '~', 'k'}},
    };
    for (const auto& c : cases) EXPECT_EQ(decodeAll(c.bytes), c.codes) << c.name;
}

TEST(TerminalKeys, LoneEscapeWaitsForTheRestOfASequence) {
    TerminalDecoder d;
    PcKey key;
    const uint8_t esc = 0x1B;
    feedTerminalBytes(d, &esc, 1, 1000);
    // The limit is inclusive and counts from the time of feeding, 1000: one nanosecond before it
    // there is no key, exactly on it there is one.
    EXPECT_FALSE(nextTerminalKey(d, 1000 + escapeTimeoutNs - 1, false, &key));
    ASSERT_TRUE(nextTerminalKey(d, 1000 + escapeTimeoutNs, false, &key));
    EXPECT_EQ(key.count, 1);
    EXPECT_EQ(key.codes[0], 27);
}

TEST(TerminalKeys, SequenceSplitAcrossReadsIsOneKey) {
    TerminalDecoder d;
    PcKey key;
    feedTerminalBytes(d, reinterpret_cast<const uint8_t*>("\x1b["), 2, 0);
    // Holds only while escapeTimeoutNs is longer than 10 ms; with a shorter one the start would
    // already be given up as a lone escape.
    EXPECT_FALSE(nextTerminalKey(d, 10'000'000, false, &key));
    feedTerminalBytes(d, reinterpret_cast<const uint8_t*>("6~"), 2, 20'000'000);
    ASSERT_TRUE(nextTerminalKey(d, 20'000'000, false, &key));
    EXPECT_EQ(key.count, 2);
    EXPECT_EQ(key.codes[0], 0);
    EXPECT_EQ(key.codes[1], 81);
    // Even with the end of input declared nothing more comes out, so the four bytes were used up
    // by the one key.
    EXPECT_FALSE(nextTerminalKey(d, 20'000'000, true, &key));
}

TEST(TerminalKeys, TimedOutSequenceStartIsEscapeThenItsBytes) {
    TerminalDecoder d;
    PcKey key;
    feedTerminalBytes(d, reinterpret_cast<const uint8_t*>("\x1b["), 2, 0);
    ASSERT_TRUE(nextTerminalKey(d, escapeTimeoutNs, false, &key));
    EXPECT_EQ(key.codes[0], 27);
    // The clock has not moved since the escape came out: the bracket left behind is an ordinary
    // key at once and does not wait for a timeout of its own.
    ASSERT_TRUE(nextTerminalKey(d, escapeTimeoutNs, false, &key));
    EXPECT_EQ(key.codes[0], '[');
}
