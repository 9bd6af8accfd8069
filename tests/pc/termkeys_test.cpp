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
    // The loop tests its condition last, so an empty string still gets one pass with the end flag
    // set.
    size_t fed = 0;
    do {
        // A chunk is never larger than the room the decoder reports. Taking the keys out between
        // feeds has to free room: if it stayed at 0 with bytes left over, n would be 0 each time
        // and the loop would not end.
        int n = std::min(terminalDecoderRoom(d), int(bytes.size() - fed));
        feedTerminalBytes(d, reinterpret_cast<const uint8_t*>(bytes.data() + fed), n, 0);
        fed += size_t(n);
        PcKey key;
        // The end flag turns true only once the last byte is fed. The clock stays at 0 throughout,
        // so no timeout can pass, and it is this flag that makes a trailing lone escape come out
        // as 27.
        while (nextTerminalKey(d, 0, fed == bytes.size(), &key))
            for (int i = 0; i < key.count; ++i) codes.push_back(key.codes[i]);
    } while (fed < bytes.size());
    return codes;
}

// The codes are one flat list: an extended key adds two entries, 0 and then its scan code, so {0,
// 72, 0, 80} is two keys.
struct KeyCase {
    const char* name;
    std::string bytes;
    std::vector<int> codes;
};

TEST(TerminalKeys, SequencesGivePcCodes) {
    // The case with a NUL passes its length, 4, because a plain literal would end at the NUL and
    // lose the z. In the last case ESC, [ and 15 of the 20 digits are dropped; the other five
    // digits, ~ and k then come out as ordinary keys.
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
    // The byte arrives at 1000 rather than 0, which shows that the wait is counted from its
    // arrival. With the end flag false below, only the clock decides: one nanosecond short gives
    // nothing, the exact timeout gives Escape.
    feedTerminalBytes(d, &esc, 1, 1000);
    EXPECT_FALSE(nextTerminalKey(d, 1000 + escapeTimeoutNs - 1, false, &key));
    ASSERT_TRUE(nextTerminalKey(d, 1000 + escapeTimeoutNs, false, &key));
    EXPECT_EQ(key.count, 1);
    EXPECT_EQ(key.codes[0], 27);
}

TEST(TerminalKeys, SequenceSplitAcrossReadsIsOneKey) {
    TerminalDecoder d;
    PcKey key;
    feedTerminalBytes(d, reinterpret_cast<const uint8_t*>("\x1b["), 2, 0);
    // This holds only while escapeTimeoutNs is more than 10'000'000; otherwise the start would
    // already come out as Escape.
    EXPECT_FALSE(nextTerminalKey(d, 10'000'000, false, &key));
    feedTerminalBytes(d, reinterpret_cast<const uint8_t*>("6~"), 2, 20'000'000);
    ASSERT_TRUE(nextTerminalKey(d, 20'000'000, false, &key));
    EXPECT_EQ(key.count, 2);
    EXPECT_EQ(key.codes[0], 0);
    EXPECT_EQ(key.codes[1], 81);
    // Even with the end flag set nothing is left, so both halves were used up by the one key.
    EXPECT_FALSE(nextTerminalKey(d, 20'000'000, true, &key));
}

TEST(TerminalKeys, TimedOutSequenceStartIsEscapeThenItsBytes) {
    TerminalDecoder d;
    PcKey key;
    feedTerminalBytes(d, reinterpret_cast<const uint8_t*>("\x1b["), 2, 0);
    ASSERT_TRUE(nextTerminalKey(d, escapeTimeoutNs, false, &key));
    EXPECT_EQ(key.codes[0], 27);
    // Each call gives one key, so the [ left behind by the Escape needs a second call at the same
    // time.
    ASSERT_TRUE(nextTerminalKey(d, escapeTimeoutNs, false, &key));
    EXPECT_EQ(key.codes[0], '[');
}

// The terminal's answers to the queries come on the same input as the keys:
// they give no key, keys around them still do, and what they say is noted.
TEST(TerminalKeys, AnswersAreNoKeys) {
    // The fields after codes are compared with what the decoder noted in its answers. attributes
    // counts the replies ending in c, and sixelIn tells which of them listed a 4: 1 for the first,
    // 2 for the second, as in the tmux case.
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<int> codes;
        int attributes;
        unsigned sixelIn;
        bool kitty;
        // The size replies carry the height first: 6;17;8 means cells 8 wide and 17 high, and
        // 4;391;640 a text area 640 wide and 391 high.
        int registers, cellWidth, cellHeight, textWidth, textHeight;
    } cases[] = {
        {"xterm as a VT340", "a\x1b[?63;1;2;4;6;9;15;16;22;28cb", {'a', 'b'}, 1, 1, false, 0, 0, 0, 0, 0},
        {"no sixel", "\x1b[?62;c", {}, 1, 0, false, 0, 0, 0, 0, 0},
        {"tmux, then the terminal through it", "\x1b[?1;2c\x1b[?64;4c", {}, 2, 2, false, 0, 0, 0, 0, 0},
        {"kitty", "\x1b_Gi=31;OK\x1b\\\x1b[?62;c q", {' ', 'q'}, 1, 0, true, 0, 0, 0, 0, 0},
        {"kitty refusing", "\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\\x1b[?62;c", {}, 1, 0, false, 0, 0, 0, 0, 0},
        {"a long command ended by BEL", "\x1b_G" + std::string(300, 'x') + "\x07z", {'z'}, 0, 0, false, 0, 0, 0, 0, 0},
        {"pixels", "\x1b[4;391;640t\x1b[6;17;8t\x1b[?62;c", {}, 1, 0, false, 0, 8, 17, 640, 391},
        {"registers", "\x1b[?1;0;256S\x1b[?63;4c", {}, 1, 1, false, 256, 0, 0, 0, 0},
        {"keys around", "\x1b[A\x1b[?63;4c\x1b[6~", {0, 72, 0, 81}, 1, 1, false, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // The answers collect in the decoder, so each case needs a new one.
        TerminalDecoder d;
        std::vector<int> codes;
        size_t fed = 0;
        do {
            int n = std::min(terminalDecoderRoom(d), int(c.bytes.size() - fed));
            feedTerminalBytes(d, reinterpret_cast<const uint8_t*>(c.bytes.data() + fed), n, 0);
            fed += size_t(n);
            PcKey key;
            while (nextTerminalKey(d, 0, fed == c.bytes.size(), &key))
                for (int i = 0; i < key.count; ++i) codes.push_back(key.codes[i]);
        } while (fed < c.bytes.size());
        EXPECT_EQ(codes, c.codes) << c.name;
        EXPECT_EQ(d.answers.attributes, c.attributes) << c.name;
        EXPECT_EQ(d.answers.sixelIn, c.sixelIn) << c.name;
        EXPECT_EQ(d.answers.kitty, c.kitty) << c.name;
        EXPECT_EQ(d.answers.registers, c.registers) << c.name;
        EXPECT_EQ(d.answers.cellWidth, c.cellWidth) << c.name;
        EXPECT_EQ(d.answers.cellHeight, c.cellHeight) << c.name;
        EXPECT_EQ(d.answers.textWidth, c.textWidth) << c.name;
        EXPECT_EQ(d.answers.textHeight, c.textHeight) << c.name;
    }
}

// An Alt chord that begins a command (Alt+_) passes over the keys that come
// at once after it, but not those typed after a quiet.
TEST(TerminalKeys, AnUnfinishedCommandEndsAfterAQuiet) {
    TerminalDecoder d;
    PcKey key;
    feedTerminalBytes(d, reinterpret_cast<const uint8_t*>("\x1b_ab"), 4, 0);
    // No key comes out although a and b are printable: they belong to the command that ESC _
    // opened.
    EXPECT_FALSE(nextTerminalKey(d, 0, false, &key));
    // The q comes just over stringTimeoutNs after the previous bytes, so it counts as typed. It is
    // also the first key given, which shows that a and b do not come back once the command is
    // given up.
    feedTerminalBytes(d, reinterpret_cast<const uint8_t*>("q"), 1, stringTimeoutNs + 1);
    ASSERT_TRUE(nextTerminalKey(d, stringTimeoutNs + 1, false, &key));
    EXPECT_EQ(key.codes[0], 'q');
}
