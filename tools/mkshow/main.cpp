// SPDX-License-Identifier: GPL-3.0-or-later
// mkshow: ordinary picture files to the viewer's pictures, or straight to a
// self-contained show.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "convert.h"
#include "outputs.h"
#include "form.h"
#include "selfcontained.h"

namespace {

// What --help says is what man/mkshow.1 and the bash completion say: a test
// compares their options.
const char usage[] =
    "Usage: mkshow [-o SHOW] [--fill] [--colors N] PICTURE...\n"
    "Turns PNG, JPEG, GIF and BMP pictures into 320 x 200 pictures in 256 colours.\n"
    "  -o SHOW      make one self-contained slideshow SHOW of all the pictures\n"
    "               (without it, each PICTURE gets a .lbm beside it)\n"
    "  --fill       fill the screen, cropping what sticks out, instead of black bars\n"
    "  --colors N   at most N colours a picture, 2 to 256 (default 256; also --colours)\n"
    "  --viewer V   the viewer to copy for -o (default: vgashow beside mkshow)\n"
    "  --help, -h   this text\n"
    "  --version    the version and the licence\n";

const char licence[] =
    "Copyright (c) 2026 The vgashow authors\n"
    "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n"
    "The shows it makes carry only the viewer, under the MIT licence (vgashow --version),\n"
    "and your pictures.\n";

// An empty viewer is replaced by the default path in main, and only when a show is to be made.
struct Options {
    std::string show;  // empty: one .lbm a picture
    std::string viewer;
    ConvertOptions convert;
    std::vector<std::string> pictures;
};

// -1: go on with the work; otherwise the status to end with, its text written.
int parseArguments(int argc, char** argv, Options& o) {
    bool optionsDone = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        bool hasValue = i + 1 < argc;
        bool takesValue = a == "-o" || a == "--colors" || a == "--colours" || a == "--viewer";
        // An empty argument and a lone "-" count as picture names, as does everything after "--".
        if (optionsDone || a.empty() || a[0] != '-' || a == "-") {
            o.pictures.push_back(a);
        } else if (a == "--") {
            optionsDone = true;
        } else if (a == "--help" || a == "-h") {
            std::fputs(usage, stdout);
            return 0;
        } else if (a == "--version") {
            std::printf("mkshow %s\n%s", VGASHOW_VERSION, licence);
            // Must come before the branches that read argv[++i], which rely on a value being
            // there.
            return 0;
        } else if (takesValue && !hasValue) {
            std::fprintf(stderr, "mkshow: %s needs a value (mkshow --help lists the options)\n", a.c_str());
            return 2;
        } else if (a == "-o") {
            // The next argument is taken as it stands, even if it begins with a dash.
            o.show = argv[++i];
            if (o.show.empty()) {
                std::fprintf(stderr, "mkshow: -o needs the name of the show\n");
                return 2;
            }
        } else if (a == "--fill") {
            o.convert.fill = true;
        } else if (a == "--colors" || a == "--colours") {
            char* end;
            long n = std::strtol(argv[++i], &end, 10);
            // Trailing text leaves end short of the terminator, so "16x" is refused; an empty
            // value parses as 0 and fails the lower bound.
            if (*end || n < 2 || n > 256) {
                std::fprintf(stderr, "mkshow: --colors takes a number from 2 to 256\n");
                return 2;
            }
            o.convert.colours = int(n);
        } else if (a == "--viewer") {
            o.viewer = argv[++i];
        } else {
            std::fprintf(stderr, "mkshow: unknown option %s (mkshow --help lists them)\n", a.c_str());
            return 2;
        }
    }
    if (o.pictures.empty()) {
        std::fputs(usage, stderr);
        return 2;
    }
    return -1;
}

// One picture's work and its result. Once the workers run, the one that drew the job's index is
// the only writer, and main reads the result only after seeing done under the mutex.
struct Job {
    std::string input, output;  // output empty in show mode
    std::string failure;        // the whole "Cannot ..." line, when it failed
    bool done = false;
};

// Refuses, before any work, every output that would land on an input, and a
// second picture whose .lbm name the first one already takes.
void claimOutputs(std::vector<Job>& jobs) {
    for (size_t i = 0; i < jobs.size(); ++i) {
        Job& j = jobs[i];
        // Each output is compared with every input, but only with the outputs of earlier jobs that
        // have not failed. For a.png and a.jpg, both wanting a.lbm, the first keeps the name and
        // the second fails. Names are compared as well as files, because sameFile is false while
        // an output does not exist yet.
        for (size_t k = 0; k < jobs.size() && j.failure.empty(); ++k) {
            if (j.output == jobs[k].input || sameFile(j.output, jobs[k].input))
                j.failure = "Cannot write " + j.output + ": it is one of the pictures";
            else if (k < i && jobs[k].failure.empty() &&
                     (j.output == jobs[k].output || sameFile(j.output, jobs[k].output)))
                j.failure = "Cannot write " + j.output + ": " + jobs[k].input + " makes it too";
        }
    }
}

// Runs on a worker thread and touches no job but its own. Errors go into job.failure instead of
// being printed, so that main can report them in order.
void convertOne(Job& job, const Options& o, const std::string& pieceDir, size_t index) {
    // Held on the heap, so its size does not count against the worker's stack.
    auto picture = std::make_unique<ScreenPicture>();
    std::string why;
    if (!convertPicture(job.input.c_str(), o.convert, *picture, why)) {
        job.failure = "Cannot read " + job.input + ": " + why;
        return;
    }
    std::vector<uint8_t> form = pbmForm(*picture);
    // The index makes piece names unique even when the same picture is given twice.
    if (job.output.empty()) job.output = pieceDir + "/" + std::to_string(index) + ".lbm";
    if (!writeFileWhole(job.output, form, why)) job.failure = "Cannot write " + job.output + ": " + why;
}

}  // namespace

// Ends with 2 for a bad command line or a refused show name or viewer, 1 when a picture, the
// temporary folder or the show fails, and 0 otherwise. These checks come before any conversion, so
// a refused command writes nothing.
int main(int argc, char** argv) {
    Options o;
    if (int status = parseArguments(argc, argv, o); status >= 0) return status;
    bool showMode = !o.show.empty();
    if (showMode) {
        if (o.viewer.empty()) o.viewer = defaultViewerPath();
        for (const auto& p : o.pictures)
            if (o.show == p || sameFile(o.show, p)) {
                std::fprintf(stderr, "Cannot write %s: it is one of the pictures\n", o.show.c_str());
                return 2;
            }
        if (access(o.viewer.c_str(), R_OK) != 0) {
            std::fprintf(stderr, "Cannot find the viewer %s (make build makes it; --viewer names another)\n",
                         o.viewer.c_str());
            return 2;
        }
        if (sameFile(o.show, o.viewer)) {
            std::fprintf(stderr, "Cannot write %s: it is the viewer itself\n", o.show.c_str());
            return 2;
        }
    }

    // Sized once and never resized afterwards, since the workers and the report loop hold
    // references to its elements.
    std::vector<Job> jobs(o.pictures.size());
    for (size_t i = 0; i < jobs.size(); ++i) {
        jobs[i].input = o.pictures[i];
        if (!showMode) jobs[i].output = lbmPathFor(jobs[i].input);
    }
    // Jobs refused here keep their failure text; the workers skip them but still mark them done,
    // and they are reported in their turn.
    if (!showMode) claimOutputs(jobs);

    std::string pieceDir;
    if (showMode) {
        const char* tmp = std::getenv("TMPDIR");
        pieceDir = std::string(tmp && *tmp ? tmp : "/tmp") + "/mkshow-XXXXXX";
        // mkdtemp replaces the X's inside the string, so pieceDir then holds the real folder name.
        if (!mkdtemp(pieceDir.data())) {
            std::fprintf(stderr, "Cannot make a temporary folder in %s: %s\n", tmp && *tmp ? tmp : "/tmp",
                         std::strerror(errno));
            return 1;
        }
    }

    // Called for its effect alone: the mask is stored while there is still one thread. Reading it
    // changes the umask of the whole process for a moment, which could affect files other threads
    // create.
    creationMask();
    std::mutex mutex;
    std::condition_variable finished;
    std::atomic<size_t> next{0};
    auto worker = [&] {
        // The atomic increment gives each index to exactly one worker; a worker ends when it draws
        // one past the last job.
        for (size_t i; (i = next++) < jobs.size();) {
            if (jobs[i].failure.empty()) convertOne(jobs[i], o, pieceDir, i);
            // Setting done under the lock publishes the output and failure written before it, and
            // keeps the report loop from missing the wake-up between its test and its wait.
            std::lock_guard lock(mutex);
            jobs[i].done = true;
            finished.notify_all();
        }
    };
    // hardware_concurrency may return 0 when the count is unknown; at least one worker is needed
    // or the report loop would wait for ever.
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> workers;
    for (size_t t = 0; t < std::min<size_t>(cores, jobs.size()); ++t) workers.emplace_back(worker);

    // Reports come in the order of the command line, each as soon as it can.
    int failures = 0;
    std::vector<std::string> pieces;
    for (auto& job : jobs) {
        {
            std::unique_lock lock(mutex);
            // The predicate is tested before sleeping, so a job that finished earlier is passed at
            // once. If job 2 ends before job 1, its report waits until job 1 has been reported.
            finished.wait(lock, [&] { return job.done; });
        }
        if (!job.failure.empty()) {
            ++failures;
            std::fprintf(stderr, "%s\n", job.failure.c_str());
        } else if (showMode) {
            // Collected in command line order, which is therefore the order handed to makeShow,
            // whichever job finished first.
            pieces.push_back(job.output);
        } else {
            std::printf("Wrote %s\n", job.output.c_str());
            std::fflush(stdout);
        }
    }
    // The workers use jobs, mutex and finished by reference, so they must end before main returns.
    for (auto& w : workers) w.join();

    if (showMode) {
        std::string why;
        bool made = false;
        if (pieces.empty())
            std::fprintf(stderr, "Cannot make %s: none of the pictures could be read\n", o.show.c_str());
        else if (!makeShow(o.viewer, o.show, pieces, why))
            std::fprintf(stderr, "Cannot make %s: %s\n", o.show.c_str(), why.c_str());
        else
            made = true;
        // Runs whether or not the show was made. The pieces go first because rmdir removes only an
        // empty folder.
        for (const auto& p : pieces) unlink(p.c_str());
        rmdir(pieceDir.c_str());
        if (!made) return 1;
        std::printf("Wrote %s: a slideshow of %zu picture%s\n", o.show.c_str(), pieces.size(),
                    pieces.size() == 1 ? "" : "s");
    }
    // In show mode some pictures may fail and the show is still made from the rest, but the exit
    // status is 1.
    if (failures) std::fprintf(stderr, "%d of %zu pictures failed\n", failures, jobs.size());
    return failures ? 1 : 0;
}
