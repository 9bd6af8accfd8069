// SPDX-License-Identifier: MIT
// A terminal for the graphics tests: runs a command on a pseudo-terminal of
// the size given (cells and pixels), answers its questions as a sixel
// terminal, kitty, a terminal of text alone or one that answers nothing
// would, and keeps the last whole image it was sent: a sixel image as it
// came (for libsixel's sixel2png), a kitty image as a PPM of its pixels.
// Once the command has drawn and then written nothing for QUIET seconds (a
// picture held), or after two minutes, it gets SIGTERM; the status is its
// own. Usage: faketerm sixel|kitty|text|silent COLSxROWS WxH QUIET OUT-FILE COMMAND...
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace {

int64_t nowMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
}

std::string base64Decoded(const std::string& text) {
    std::string out;
    uint32_t v = 0;
    int bits = 0;
    for (char c : text) {
        const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        const char* at = std::strchr(digits, c);
        if (!at || !c) continue;
        v = v << 6 | uint32_t(at - digits);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += char(v >> bits & 0xFF);
        }
    }
    return out;
}

// The value of key `key` in a kitty command's control data, or -1.
long kittyValue(const std::string& control, const char* key) {
    std::string k = std::string(key) + "=";
    for (size_t at = 0; at < control.size();) {
        size_t end = control.find(',', at);
        if (end == std::string::npos) end = control.size();
        if (control.compare(at, k.size(), k) == 0) return std::strtol(control.c_str() + at + k.size(), nullptr, 10);
        at = end + 1;
    }
    return -1;
}

// The start of a question, the rest of it still to come.
bool partOfAQuestion(const std::string& text) {
    for (const char* question : {"\x1b[c", "\x1b_Gi=31,", "\x1b[?1;3;256S"}) {
        std::string q = question;
        if (text.size() < q.size() && q.compare(0, text.size(), text) == 0) return true;
    }
    return false;
}

bool oz(const std::string& control) { return control.find("o=z") != std::string::npos; }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 7) {
        std::fprintf(stderr, "usage: faketerm sixel|kitty|text|silent COLSxROWS WxH QUIET OUT-FILE COMMAND...\n");
        return 2;
    }
    std::string kind = argv[1];
    winsize size{};
    int cols, rows, w, h;
    std::sscanf(argv[2], "%dx%d", &cols, &rows);
    std::sscanf(argv[3], "%dx%d", &w, &h);
    size.ws_col = uint16_t(cols), size.ws_row = uint16_t(rows), size.ws_xpixel = uint16_t(w),
    size.ws_ypixel = uint16_t(h);
    int64_t quietMs = int64_t(std::atof(argv[4]) * 1000), endMs = nowMs() + 120'000, lastMs = 0;
    const char* outFile = argv[5];
    int master;
    pid_t child = forkpty(&master, nullptr, nullptr, &size);
    if (child == 0) {
        execvp(argv[6], argv + 6);
        _exit(127);
    }
    std::string seen;  // all the command wrote
    size_t looked = 0;
    auto finish = [&](int status) {
        FILE* out = std::fopen(outFile, "wb");
        if (!out) return 2;
        if (kind == "sixel") {
            size_t start = seen.rfind("\x1bP0;1;0q");
            size_t end = start == std::string::npos ? start : seen.find("\x1b\\", start);
            if (end != std::string::npos) std::fwrite(seen.data() + start, 1, end + 2 - start, out);
        } else if (kind == "kitty") {
            // The last image sent whole: its first command (a=T), then
            // the chunks to the one with m=0.
            size_t start = seen.rfind("\x1b_Ga=T,");
            std::string control, payload;
            for (size_t at = start; at != std::string::npos;) {
                size_t semicolon = seen.find(';', at), end = seen.find("\x1b\\", at);
                if (semicolon == std::string::npos || end == std::string::npos) break;
                std::string keys = seen.substr(at + 3, semicolon - at - 3);
                if (control.empty()) control = keys;
                payload += seen.substr(semicolon + 1, end - semicolon - 1);
                if (keys.find("m=0") != std::string::npos) break;
                at = seen.find("\x1b_G", end);
            }
            std::string pixels = base64Decoded(payload);
            long sw = kittyValue(control, "s"), sv = kittyValue(control, "v");
            if (oz(control) && sw > 0 && sv > 0) {
                std::string inflated(size_t(sw * sv * 3), '\0');
                uLongf length = inflated.size();
                if (uncompress(reinterpret_cast<Bytef*>(inflated.data()), &length,
                               reinterpret_cast<const Bytef*>(pixels.data()), pixels.size()) == Z_OK)
                    pixels = inflated;
            }
            if (sw > 0 && sv > 0 && pixels.size() == size_t(sw * sv * 3)) {
                std::fprintf(out, "P6 %ld %ld 255\n", sw, sv);
                std::fwrite(pixels.data(), 1, pixels.size(), out);
            }
            std::fprintf(stderr, "faketerm: kitty image %s\n", control.c_str());
        }
        std::fclose(out);
        FILE* all = std::fopen((std::string(outFile) + ".all").c_str(), "wb");
        if (all) {
            std::fwrite(seen.data(), 1, seen.size(), all);
            std::fclose(all);
        }
        if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
        return WEXITSTATUS(status);
    };

    bool terminated = false;
    for (;;) {
        bool drawn = seen.find("\x1b[2J") != std::string::npos;
        if (!terminated && (nowMs() >= endMs || (drawn && lastMs && nowMs() - lastMs >= quietMs))) {
            kill(child, SIGTERM);
            terminated = true;
        }
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 50) > 0) {
            char buffer[65536];
            ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0) {
                // The command closed the terminal: it is ending.
                int status;
                waitpid(child, &status, 0);
                return finish(status);
            }
            seen.append(buffer, size_t(n));
            lastMs = nowMs();
        }
        // Answers, in the order the questions came.
        for (size_t at; (at = seen.find('\x1b', looked)) != std::string::npos; looked = at + 1) {
            std::string rest = seen.substr(at, 40);
            std::string answer;
            if (rest.rfind("\x1b[c", 0) == 0 && kind != "silent")
                answer = kind == "sixel" ? "\x1b[?63;1;2;4;6;9;15;16;22;28c" : "\x1b[?62;c";
            else if (rest.rfind("\x1b_Gi=31,", 0) == 0 && kind == "kitty")
                answer = "\x1b_Gi=31;OK\x1b\\";
            else if (rest.rfind("\x1b[?1;3;256S", 0) == 0 && kind == "sixel")
                answer = "\x1b[?1;0;256S";
            else if (partOfAQuestion(rest))
                break;  // it may be coming whole yet
            if (!answer.empty() && write(master, answer.data(), answer.size()) < 0) break;
        }
        int status;
        if (waitpid(child, &status, WNOHANG) == child) {
            // What is still on its way.
            for (pollfd q{master, POLLIN, 0}; poll(&q, 1, 100) > 0;) {
                char buffer[65536];
                ssize_t n = read(master, buffer, sizeof buffer);
                if (n <= 0) break;
                seen.append(buffer, size_t(n));
            }
            return finish(status);
        }
    }
    return 2;
}
