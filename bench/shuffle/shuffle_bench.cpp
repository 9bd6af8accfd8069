// SPDX-License-Identifier: MIT
// The shuffle's rounds, on the fake PC with a seed at random: for shows of 2
// to 12 pictures, 4000 rounds each, whether every round had each picture
// once, how many of the possible orders came (of the first five places
// where there are more), how far each picture's share of each place strays
// from the fair 1/n (a round may not begin with the picture the one before
// ended on, so two pictures only alternate), and how often one picture came
// twice in a row (never, by design). make bench runs it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "fakepc.h"
#include "pbmform.h"
#include "show.h"

int main() {
    std::random_device seeds;
    for (int n : {2, 3, 5, 12}) {
        const int rounds = 4000;
        Bytes file(16, 'C');
        for (int k = 0; k < n; ++k) append(file, testForm(k));
        resetFakePc();
        fakePc.recordPorts = false;
        fakePc.randomSeed = uint64_t(seeds()) << 32 | seeds();
        loopsPerMs = 998;
        ShowChoices quick;
        quick.shuffle = quick.holdGiven = quick.fadeGiven = true;
        quick.holdMs = 1;
        scriptKeyAfterMove(rounds * n - 1, 0, 27);
        ByteSource& source = sourceOf(file);
        seekSource(source, 16);
        runSlideshow(source, true, 16, int64_t(file.size()), quick);
        std::vector<int> seen(fakePc.movedFirst.begin(), fakePc.movedFirst.end());
        std::set<std::vector<int>> orders;
        std::vector<std::vector<int>> places(size_t(n), std::vector<int>(size_t(n), 0));
        int repeats = 0, broken = 0;
        for (int r = 0; r < rounds && size_t((r + 1) * n) <= seen.size(); ++r) {
            std::vector<int> round(seen.begin() + r * n, seen.begin() + (r + 1) * n);
            if (std::set<int>(round.begin(), round.end()).size() != size_t(n)) ++broken;
            orders.insert(std::vector<int>(round.begin(), round.begin() + std::min(n, 5)));
            for (int p = 0; p < n; ++p) ++places[size_t(p)][size_t(round[size_t(p)])];
            if (r > 0 && round[0] == seen[size_t(r * n - 1)]) ++repeats;
        }
        double possible = 1;
        for (int i = 0; i < std::min(n, 5); ++i) possible *= n - i;
        double worst = 0;
        for (int p = 0; p < n; ++p)
            for (int k = 0; k < n; ++k)
                worst = std::max(worst, std::fabs(places[size_t(p)][size_t(k)] * n / double(rounds) - 1));
        std::printf(
            "shuffle, %2d pictures, %d rounds: each picture once a round: %s; orders of the first %d "
            "places seen: %.0f of %.0f; each picture's share of each place within %.1f %% of 1/%d; "
            "the same picture twice in a row: %d times\n",
            n, rounds, broken ? "NO" : "yes", std::min(n, 5), double(orders.size()), possible, 100 * worst, n, repeats);
    }
}
