// SPDX-License-Identifier: GPL-3.0-or-later
// mkshow: ordinary picture files to the viewer's pictures, or straight to a
// self-contained show.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <malloc.h>
#include <omp.h>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "cleanup.h"
#include "convert.h"
#include "form.h"
#include "inputs.h"
#include "outputs.h"
#include "replace.h"
#include "selfcontained.h"
#include "target.h"
#include "webshow.h"

namespace {

// What --help says is what man/mkshow.1 and the bash completion say: a test
// compares their options.
const char usage[] =
    "Usage: mkshow [-o SHOW] [--fill] [--colors N] [--for M] [--force] [--viewer V]\n"
    "              PICTURE|FOLDER...\n"
    "Turns pictures (JPEG, PNG, GIF, BMP, WebP, HEIC, AVIF, TIFF, IFF) into 320 x 200\n"
    "pictures in 256 colours. A folder stands for the pictures in it, in the order of\n"
    "their names; a show, for the pictures it carries.\n"
    "  -o SHOW      make one self-contained slideshow SHOW of all the pictures\n"
    "               (without it, each PICTURE gets a .lbm beside it); a SHOW\n"
    "               ending in .html is a web page that plays it in a browser\n"
    "  --fill       fill the screen, cropping what sticks out, instead of black bars\n"
    "  --colors N   at most N colours a picture, 2 to 256, default 256 (or --colours)\n"
    "  --for M      make the show for M: linux-x86_64 or linux-arm64 (default: the\n"
    "               viewer's, else this machine's)\n"
    "  --force      replace SHOW, or a .lbm, even if mkshow did not make it\n"
    "  --viewer V   the viewer to copy for -o (default: the one for M beside mkshow\n"
    "               or in dist/, or vgashow.html beside mkshow for a web page)\n"
    "  --help, -h   this text\n"
    "  --version    the version and the licence\n";

const char licence[] =
    "Copyright (c) 2026 The vgashow authors\n"
    "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n"
    "The shows it makes carry only the viewer, under the MIT licence (vgashow --version),\n"
    "and your pictures.\n";

struct Options {
    std::string show;  // empty: one .lbm a picture file
    std::string viewer;
    std::string machine;  // empty: the viewer's, or this machine's
    bool force = false;
    ConvertOptions convert;
    std::vector<std::string> pictures;
};

// -1: go on with the work; otherwise the status to end with, its text written.
int parseArguments(int argc, char** argv, Options& o) {
    bool optionsDone = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        bool hasValue = i + 1 < argc;
        bool takesValue = a == "-o" || a == "--colors" || a == "--colours" || a == "--viewer" || a == "--for";
        if (optionsDone || a.empty() || a[0] != '-' || a == "-") {
            o.pictures.push_back(a);
        } else if (a == "--") {
            optionsDone = true;
        } else if (a == "--help" || a == "-h") {
            std::fputs(usage, stdout);
            return 0;
        } else if (a == "--version") {
            std::printf("mkshow %s\n%s", VGASHOW_VERSION, licence);
            return 0;
        } else if (takesValue && !hasValue) {
            std::fprintf(stderr, "mkshow: %s needs a value (mkshow --help lists the options)\n", a.c_str());
            return 2;
        } else if (a == "-o") {
            o.show = argv[++i];
            if (o.show.empty()) {
                std::fprintf(stderr, "mkshow: -o needs the name of the show\n");
                return 2;
            }
        } else if (a == "--fill") {
            o.convert.fill = true;
        } else if (a == "--force") {
            o.force = true;
        } else if (a == "--colors" || a == "--colours") {
            char* end;
            long n = std::strtol(argv[++i], &end, 10);
            if (*end || n < 2 || n > 256) {
                std::fprintf(stderr, "mkshow: --colors takes a number from 2 to 256\n");
                return 2;
            }
            o.convert.colours = int(n);
        } else if (a == "--viewer") {
            o.viewer = argv[++i];
        } else if (a == "--for") {
            o.machine = argv[++i];
            if (!knownMachine(o.machine)) {
                std::fprintf(stderr, "mkshow: --for takes linux-x86_64 or linux-arm64\n");
                return 2;
            }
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

bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// The first bytes of a file; empty when it cannot be read.
std::vector<uint8_t> headOf(const std::string& path, size_t n) {
    std::vector<uint8_t> bytes(n);
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ssize_t got = fd >= 0 ? read(fd, bytes.data(), n) : -1;
    if (fd >= 0) close(fd);
    bytes.resize(got > 0 ? size_t(got) : 0);
    return bytes;
}

bool sameBytes(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0 || sa.st_size != sb.st_size) return false;
    FILE* fa = std::fopen(a.c_str(), "rb");
    FILE* fb = std::fopen(b.c_str(), "rb");
    bool same = fa && fb;
    char x[65536], y[65536];
    for (size_t n; same && (n = std::fread(x, 1, sizeof x, fa)) > 0;)
        same = std::fread(y, 1, n, fb) == n && std::memcmp(x, y, n) == 0;
    if (fa) std::fclose(fa);
    if (fb) std::fclose(fb);
    return same;
}

// A file as the system knows it, whatever the path to it.
using FileId = std::pair<dev_t, ino_t>;
std::optional<FileId> fileId(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

// The pictures' paths and files, to tell an output from all of them at once
// (comparing it with each, for each output, is quadratic in the pictures).
struct Inputs {
    std::set<std::string> paths;
    std::set<FileId> files;
};

Inputs inputsOf(const std::vector<InputFile>& files, const std::vector<std::string>& args) {
    Inputs in;
    auto add = [&](const std::string& path) {
        in.paths.insert(path);
        if (auto id = fileId(path)) in.files.insert(*id);
    };
    for (const auto& f : files) add(f.path);
    for (const auto& a : args) add(a);
    return in;
}

bool isInput(const std::string& path, const Inputs& in) {
    if (in.paths.count(path)) return true;
    auto id = fileId(path);
    return id && in.files.count(*id);
}

// Why an existing .lbm may not be replaced; empty when it may.
std::string lbmRefusal(const std::string& lbm, const InputFile& file, bool force) {
    if (!exists(lbm)) return "";
    struct stat st;
    if (stat(lbm.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return "it is not a file";
    std::vector<uint8_t> head = headOf(lbm, 4096);
    // Its own picture, or a copy of the picture it comes from (an IFF
    // picture the viewer shows as it is): replacing it loses nothing.
    if (force || madeByMkshow(head.data(), head.size()) || sameBytes(lbm, file.path)) return "";
    return "it is not a picture mkshow made (--force replaces it)";
}

// What one picture became, for the main thread to report in order.
struct Result {
    std::vector<uint8_t> form;
    std::string failure;
    bool done = false;
};

struct Work {
    const Options* options;
    const std::vector<PictureSource>* pictures;
    std::vector<Result> results;
    std::vector<bool> skip;
    MemoryBudget budget;
    std::atomic<size_t> next{0};
    size_t reported = 0;  // results before it have been written and freed
    size_t window = 0;    // how far workers may run ahead of the reports
    std::mutex mutex;
    std::condition_variable changed;
};

void* worker(void* arg) {
    auto& w = *static_cast<Work*>(arg);
    // Pictures are converted side by side already: the quantiser's own
    // threads would only spin waiting for each other.
    omp_set_num_threads(1);
    for (;;) {
        size_t i;
        {
            std::unique_lock lock(w.mutex);
            i = w.next;
            if (i >= w.results.size()) return nullptr;
            // Results wait in memory for those before them: bounded.
            w.changed.wait(lock, [&] { return w.next > i || i < w.reported + w.window; });
            if (w.next > i) continue;
            w.next = i + 1;
        }
        Result r;
        if (!w.skip[i]) {
            const PictureSource& source = (*w.pictures)[i];
            std::string why;
            if (!convertPicture(source, w.options->convert, w.budget, r.form, why))
                r.failure = "Cannot read " + source.path + ": " + why;
        }
        std::lock_guard lock(w.mutex);
        r.done = true;
        w.results[i] = std::move(r);
        w.changed.notify_all();
    }
}

// The line "12/40 photo.jpg" on a terminal, rewritten as pictures are done.
struct Progress {
    bool on = false;
    bool shown = false;
    void clear() {
        if (shown) std::fputs("\r\033[K", stderr);
        shown = false;
    }
    void show(size_t done, size_t total, const std::string& name) {
        if (!on) return;
        std::fprintf(stderr, "\r\033[K%zu/%zu %s", done, total, name.c_str());
        std::fflush(stderr);
        shown = true;
    }
};

// One .lbm of a picture file, written beside it through a fresh file.
struct LbmOutput {
    NewFile file;
    bool failed = false;
};

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (int status = parseArguments(argc, argv, o); status >= 0) return status;
    // Large buffers (a progressive JPEG's coefficients, a big picture's
    // rows) go back to the system when freed, and threads share few heaps:
    // what a conversion held is not kept after it. The few megabytes of a
    // reduction and a palette are used again by the next picture rather
    // than faulted in afresh (a tenth of the page faults on photos).
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    mallopt(M_ARENA_MAX, 2);
    creationMask();

    bool showMode = !o.show.empty();
    bool webShow = showMode && isWebShowPath(o.show);
    bool viewerRunsHere = true;
    if (webShow) {
        if (!o.machine.empty()) {
            std::fprintf(stderr, "mkshow: --for does not apply to a web page, which plays in any browser\n");
            return 2;
        }
        if (o.viewer.empty()) o.viewer = defaultWebViewerPath();
        if (access(o.viewer.c_str(), R_OK) != 0) {
            std::fprintf(stderr, "Cannot find the viewer %s (make build makes it; --viewer names another)\n",
                         o.viewer.c_str());
            return 2;
        }
    } else if (showMode) {
        if (o.machine.empty()) o.machine = o.viewer.empty() ? thisMachine() : viewerMachine(o.viewer);
        std::string looked;
        if (o.viewer.empty() && (o.viewer = findViewer(o.machine, looked)).empty()) {
            std::fprintf(stderr, "Cannot find the viewer for %s at %s (make dist makes it; --viewer names another)\n",
                         o.machine.c_str(), looked.c_str());
            return 2;
        }
        if (access(o.viewer.c_str(), R_OK) != 0) {
            std::fprintf(stderr, "Cannot find the viewer %s (make build makes it; --viewer names another)\n",
                         o.viewer.c_str());
            return 2;
        }
        const std::string built = viewerMachine(o.viewer);
        if (!built.empty() && !o.machine.empty() && built != o.machine) {
            std::fprintf(stderr, "Cannot make %s: %s is the viewer for %s, not for %s\n", o.show.c_str(),
                         o.viewer.c_str(), built.c_str(), o.machine.c_str());
            return 2;
        }
        viewerRunsHere = built.empty() || built == thisMachine();
    }
    std::vector<InputFile> files;
    std::vector<PictureSource> pictures;
    expandInputs(o.pictures, files, pictures);

    // Every refusal comes before any work.
    Inputs inputs = inputsOf(files, o.pictures);
    std::string showTarget;
    if (showMode) {
        showTarget = realTarget(o.show.c_str());
        struct stat st;
        std::string refusal;
        if (isInput(o.show, inputs) || isInput(showTarget, inputs))
            refusal = "it is one of the pictures";
        else if (sameFile(o.show, o.viewer))
            refusal = "it is the viewer itself";
        else if (stat(showTarget.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            refusal = "it is a folder";
        else if (exists(showTarget) && !o.force && !(webShow ? isWebShow(showTarget) : isShow(showTarget, o.viewer)))
            refusal = "it is not a show, and mkshow replaces only shows (--force replaces it)";
        if (!refusal.empty()) {
            std::fprintf(stderr, "Cannot write %s: %s\n", o.show.c_str(), refusal.c_str());
            return 1;
        }
    }
    std::vector<std::string> lbms(files.size());
    if (!showMode) {
        // The .lbm files already to be written, by path and by file: the
        // first picture that makes each.
        std::map<std::string, size_t> madeAt;
        std::map<FileId, size_t> madeAsFile;
        for (size_t f = 0; f < files.size(); ++f) {
            InputFile& file = files[f];
            if (!file.failure.empty()) continue;
            lbms[f] = lbmPathFor(file.path);
            std::string target = realTarget(lbms[f].c_str()), refusal;
            // An IFF picture named .lbm would be its own output: a show can take it.
            if (isInput(lbms[f], inputs) || isInput(target, inputs))
                refusal = "it is one of the pictures (mkshow -o SHOW makes a show of it)";
            if (refusal.empty()) {
                size_t first = files.size();
                if (auto at = madeAt.find(lbms[f]); at != madeAt.end()) first = at->second;
                if (auto id = fileId(lbms[f]))
                    if (auto as = madeAsFile.find(*id); as != madeAsFile.end()) first = std::min(first, as->second);
                if (first < files.size()) refusal = files[first].path + " makes it too";
            }
            if (refusal.empty()) refusal = lbmRefusal(lbms[f], file, o.force);
            if (!refusal.empty()) file.failure = "Cannot write " + lbms[f] + ": " + refusal;
            lbms[f] = target;
            if (file.failure.empty()) {
                madeAt.emplace(target, f);
                if (auto id = fileId(target)) madeAsFile.emplace(*id, f);
            }
        }
    }

    std::string workDir;
    installCleanup();
    if (showMode) {
        // The pieces and the show being built, in a folder of the user's
        // alone beside the show: the viewer runs from there, and the finished
        // show is renamed into place on the same disk.
        workDir = directoryOf(showTarget) + "/.mkshow-XXXXXX";
        if (!mkdtemp(workDir.data())) {
            std::fprintf(stderr, "Cannot write %s: %s\n", o.show.c_str(), std::strerror(errno));
            return 1;
        }
        cleanupFolder(workDir.c_str());
    }

    Work work;
    work.options = &o;
    work.pictures = &pictures;
    work.results.resize(pictures.size());
    work.skip.assign(pictures.size(), false);
    for (const auto& f : files)
        if (!f.failure.empty())
            for (size_t i = f.firstPicture; i < f.firstPicture + f.pictures; ++i) work.skip[i] = true;
    sizeBudget(work.budget);
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    size_t threads = std::min<size_t>(cores, pictures.size());
    work.window = threads * 4;

    // Workers take none of the cleanup signals, so that the handler runs
    // here, where the names it removes are set.
    blockCleanupSignals();
    std::vector<pthread_t> workers;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 2u << 20);
    for (size_t t = 0; t < threads; ++t) {
        pthread_t id;
        if (pthread_create(&id, &attributes, worker, &work) != 0) break;  // fewer threads, same work
        workers.push_back(id);
    }
    pthread_attr_destroy(&attributes);
    unblockCleanupSignals();
    if (workers.empty() && !pictures.empty()) {
        work.window = SIZE_MAX;  // no thread could start: all the work here, first
        worker(&work);
    }

    Progress progress;
    progress.on = isatty(2) && pictures.size() > 1;
    int failures = 0;
    std::vector<std::string> pieces;
    bool piecesLost = false;
    auto complain = [&](const std::string& line) {
        progress.clear();
        std::fprintf(stderr, "%s\n", line.c_str());
        ++failures;
    };
    for (size_t f = 0; f < files.size(); ++f) {
        const InputFile& file = files[f];
        if (!file.failure.empty()) complain(file.failure);
        LbmOutput out;
        for (size_t i = file.firstPicture; i < file.firstPicture + file.pictures; ++i) {
            Result r;
            {
                std::unique_lock lock(work.mutex);
                work.changed.wait(lock, [&] { return work.results[i].done; });
                r = std::move(work.results[i]);
                work.results[i] = Result{};
                work.results[i].done = true;
                work.reported = i + 1;
                work.changed.notify_all();
            }
            if (work.skip[i]) continue;
            if (!r.failure.empty()) {
                complain(r.failure);
                continue;
            }
            if (showMode && piecesLost) {
                continue;
            } else if (showMode) {
                std::string piece = workDir + "/" + std::to_string(i) + ".lbm";
                int fd = createExclusive(piece, 0600);
                bool ok = fd >= 0 && write(fd, r.form.data(), r.form.size()) == ssize_t(r.form.size());
                if (fd >= 0 && close(fd) != 0) ok = false;
                if (!ok) {
                    // A show without one of its pictures is not made at all.
                    complain("Cannot write " + o.show + ": " + std::strerror(errno ? errno : EIO));
                    piecesLost = true;
                    continue;
                }
                pieces.push_back(piece);
            } else if (!out.failed) {
                errno = 0;
                if (!out.file.stream && createBeside(lbms[f], out.file)) cleanupFile(out.file.path.c_str());
                if (!out.file.stream ||
                    std::fwrite(r.form.data(), 1, r.form.size(), out.file.stream) != r.form.size()) {
                    complain("Cannot write " + lbmPathFor(file.path) + ": " + std::strerror(errno ? errno : EIO));
                    out.failed = true;
                }
            }
            progress.show(i + 1, pictures.size(), file.path);
        }
        if (!showMode && out.file.stream) {
            bool ok = !out.failed && finishFile(out.file.stream, 0666 & ~creationMask());
            out.file.stream = nullptr;
            if (ok) ok = renameOver(out.file.path, lbms[f]);
            if (!ok && !out.failed)
                complain("Cannot write " + lbmPathFor(file.path) + ": " + std::strerror(errno ? errno : EIO));
            if (!ok) discard(out.file);
            cleanupFile(nullptr);
            if (ok) {
                progress.clear();
                std::printf("Wrote %s\n", lbmPathFor(file.path).c_str());
                std::fflush(stdout);
            }
        }
    }
    for (pthread_t id : workers) pthread_join(id, nullptr);
    progress.clear();

    if (showMode) {
        std::string why;
        bool ok = false;
        if (pieces.empty() && !piecesLost)
            std::fprintf(stderr, "Cannot make %s: none of the pictures could be read\n", o.show.c_str());
        else if (!piecesLost && !(webShow ? makeWebShow(o.viewer, workDir, showTarget, pieces, why)
                                          : makeShow(o.viewer, viewerRunsHere, workDir, showTarget, pieces, why)))
            std::fprintf(stderr, "Cannot make %s: %s\n", o.show.c_str(), why.c_str());
        else
            ok = !piecesLost;  // a piece that could not be written was named already
        removeFolder(workDir.c_str());
        cleanupFolder(nullptr);
        if (!ok) return 1;
        std::printf("Wrote %s: a slideshow of %zu picture%s\n", o.show.c_str(), pieces.size(),
                    pieces.size() == 1 ? "" : "s");
    }
    size_t total = 0;
    for (const auto& f : files) total += std::max<size_t>(f.pictures, 1);
    if (failures) std::fprintf(stderr, "%d of %zu pictures failed\n", failures, total);
    return failures ? 1 : 0;
}
