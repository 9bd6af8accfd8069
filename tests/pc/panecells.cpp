// SPDX-License-Identifier: MIT
// For the terminal tests: the cells of a tmux pane as `capture-pane -e -p`
// gives them (on standard input), with the colours each was drawn in.
//   panecells cell ROW COLUMN...  prints "FG BG" for each cell (0-based)
//   panecells extent              prints "COLUMN ROW LAST-COLUMN LAST-ROW" of
//                                 the cells in a colour other than black
// A colour is #RRGGBB, i:N (one of the 256), or - (the terminal's own).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

struct Cell {
    std::string fg = "-", bg = "-";
};

static std::string colourOf(const std::vector<int>& p, size_t& i) {
    char text[16];
    if (i + 1 < p.size() && p[i + 1] == 5 && i + 2 < p.size()) {
        snprintf(text, sizeof text, "i:%d", p[i + 2]);
        i += 2;
        return text;
    }
    if (i + 4 < p.size() && p[i + 1] == 2) {
        snprintf(text, sizeof text, "#%02X%02X%02X", p[i + 2], p[i + 3], p[i + 4]);
        i += 4;
        return text;
    }
    return "?";
}

static std::vector<std::vector<Cell>> readPane() {
    std::vector<std::vector<Cell>> rows(1);
    Cell pen;
    for (int c; (c = std::getchar()) != EOF;) {
        if (c == '\n') {
            rows.emplace_back();
        } else if (c == 0x1B && std::getchar() == '[') {
            std::string params;
            while ((c = std::getchar()) != EOF && c != 'm') params += char(c);
            std::vector<int> p;
            for (const char* s = params.c_str();; ++s) {
                p.push_back(std::atoi(s));
                s = std::strchr(s, ';');
                if (!s) break;
            }
            for (size_t i = 0; i < p.size(); ++i) {
                if (p[i] == 0)
                    pen = Cell{};
                else if (p[i] == 38)
                    pen.fg = colourOf(p, i);
                else if (p[i] == 48)
                    pen.bg = colourOf(p, i);
                else if (p[i] == 39)
                    pen.fg = "-";
                else if (p[i] == 49)
                    pen.bg = "-";
            }
        } else if ((c & 0xC0) != 0x80) {  // one cell for each character of UTF-8
            Cell cell = pen;
            // A blank shows only its background.
            if (c == ' ') cell.fg = cell.bg;
            rows.back().push_back(cell);
        }
    }
    return rows;
}

static bool black(const std::string& colour) { return colour == "#000000" || colour == "i:16" || colour == "-"; }

int main(int argc, char** argv) {
    std::vector<std::vector<Cell>> rows = readPane();
    if (argc >= 2 && !std::strcmp(argv[1], "cell")) {
        for (int i = 2; i + 1 < argc; i += 2) {
            size_t row = size_t(std::atoi(argv[i])), column = size_t(std::atoi(argv[i + 1]));
            Cell cell = row < rows.size() && column < rows[row].size() ? rows[row][column] : Cell{};
            std::printf("%s %s\n", cell.fg.c_str(), cell.bg.c_str());
        }
        return 0;
    }
    if (argc == 2 && !std::strcmp(argv[1], "extent")) {
        int left = -1, top = -1, right = -1, bottom = -1;
        for (size_t row = 0; row < rows.size(); ++row)
            for (size_t column = 0; column < rows[row].size(); ++column) {
                const Cell& cell = rows[row][column];
                if (black(cell.fg) && black(cell.bg)) continue;
                if (left < 0 || int(column) < left) left = int(column);
                if (right < int(column)) right = int(column);
                if (top < 0) top = int(row);
                bottom = int(row);
            }
        std::printf("%d %d %d %d\n", left, top, right, bottom);
        return 0;
    }
    std::fprintf(stderr, "usage: panecells cell ROW COLUMN... | panecells extent\n");
    return 2;
}
