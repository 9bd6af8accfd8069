// SPDX-License-Identifier: GPL-3.0-or-later
// mkshow: ordinary picture files to the viewer's pictures, or straight to a
// self-contained show. A run: the command line is checked, the pictures are
// found, every output that may not be written is refused, then the pool of
// workers converts the pictures while this thread writes what they became,
// in order: a .lbm beside each picture file, or the pieces of the show, which
// is made of them at the end.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "cleanup.h"
#include "inputs.h"
#include "list.h"
#include "messages.h"
#include "options.h"
#include "outputs.h"
#include "pool.h"
#include "replace.h"
#include "selfcontained.h"
#include "webshow.h"

namespace {

std::string reason() { return std::strerror(errno ? errno : EIO); }

// The pictures of files refused before any work are not converted.
std::vector<bool> skipped(const std::vector<InputFile>& files, size_t pictures) {
    std::vector<bool> skip(pictures, false);
    for (const auto& f : files)
        if (!f.failure.empty())
            for (size_t i = f.firstPicture; i < f.firstPicture + f.pictures; ++i) skip[i] = true;
    return skip;
}

struct Written {
    int failures = 0;
    std::vector<std::string> pieces;  // of the show, in its order
    bool piecesLost = false;          // one could not be written: no show
    // The first piece waits here for the show's settings, which a later
    // picture (from a show) may bring.
    std::vector<uint8_t> first;
    ShowSettings settings;
    bool settingsFound = false;
};

// The show's settings ride in its first picture alone: those of a show
// taken in (its first picture's), with what the command line gives over them.
void takeShowSettings(std::vector<uint8_t>& form, Written& w) {
    ShowSettings had;
    if (!w.settingsFound && showSettingsOf(form, had)) {
        w.settings = had;
        w.settingsFound = true;
    }
    setShowSettings(form, nullptr);
}

bool writeFirstPiece(const Options& o, Written& w) {
    if (w.pieces.empty()) return true;
    ShowSettings s = w.settings;
    if (o.showSettingsGiven) {
        s.flags |= o.showSettings.flags;
        if (o.showSettings.title[0]) std::memcpy(s.title, o.showSettings.title, sizeof s.title);
    }
    setShowSettings(w.first, w.settingsFound || o.showSettingsGiven ? &s : nullptr);
    return writePiece(w.pieces[0], w.first);
}

// Takes each picture's result in order and writes it: into the .lbm of its
// file, or as a piece of the show in workDir. Every failure is said here.
void writeResults(Pool& pool, const Options& o, const std::vector<InputFile>& files,
                  const std::vector<std::string>& lbms, const std::string& workDir, Written& w) {
    const bool showMode = !o.show.empty();
    const bool progress = isatty(2) && pool.results.size() > 1;
    auto complain = [&](const std::string& line) {
        tell(Line::problem, line);
        ++w.failures;
    };
    for (size_t f = 0; f < files.size(); ++f) {
        const InputFile& file = files[f];
        if (!file.failure.empty()) complain(file.failure);
        LbmOutput out;
        for (size_t i = file.firstPicture; i < file.firstPicture + file.pictures; ++i) {
            Converted r = takeResult(pool, i);
            if (pool.skip[i]) continue;
            if (!r.failure.empty()) {
                complain(r.failure);
                continue;
            }
            if (showMode && w.piecesLost) continue;
            if (showMode) {
                std::string piece = workDir + "/" + std::to_string(i) + ".lbm";
                takeShowSettings(r.form, w);
                if (w.pieces.empty()) {
                    w.first = std::move(r.form);
                    w.pieces.push_back(piece);
                } else if (!writePiece(piece, r.form)) {
                    // A show without one of its pictures is not made at all.
                    complain("Cannot write " + o.show + ": " + reason());
                    w.piecesLost = true;
                    continue;
                } else {
                    w.pieces.push_back(piece);
                }
            } else if (!out.failed && !addToLbm(out, lbms[f], r.form)) {
                complain("Cannot write " + lbmPathFor(file.path) + ": " + reason());
            }
            if (progress)
                tell(Line::progress,
                     std::to_string(i + 1) + "/" + std::to_string(pool.results.size()) + " " + file.path);
        }
        if (!showMode && out.file.stream) {
            if (finishLbm(out, lbms[f]))
                tell(Line::wrote, "Wrote " + lbmPathFor(file.path));
            else if (!out.failed)
                complain("Cannot write " + lbmPathFor(file.path) + ": " + reason());
        }
    }
}

// Makes the show of the pieces and puts it at target; false when it was not
// made, having said why.
bool finishShow(const Options& o, const std::string& workDir, const std::string& target, Written& w) {
    std::string why;
    if (w.piecesLost) return false;  // named already
    if (w.pieces.empty()) {
        tell(Line::problem, "Cannot make " + o.show + ": none of the pictures could be read");
        return false;
    }
    if (!writeFirstPiece(o, w)) {
        tell(Line::problem, "Cannot write " + o.show + ": " + reason());
        return false;
    }
    if (!(o.webShow ? makeWebShow(o.viewer, workDir, target, w.pieces, why)
                    : makeShow(o.viewer, o.viewerRunsHere, workDir, target, w.pieces, why))) {
        tell(Line::problem, "Cannot make " + o.show + ": " + why);
        return false;
    }
    tell(Line::wrote, "Wrote " + o.show + ": a slideshow of " + std::to_string(w.pieces.size()) + " picture" +
                          (w.pieces.size() == 1 ? "" : "s"));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (int status = parseArguments(argc, argv, o); status >= 0) return status;
    if (!o.list.empty()) return listShow(o.list);
    const bool showMode = !o.show.empty();
    if (showMode)
        if (int status = chooseViewer(o); status >= 0) return status;
    // Large buffers (a progressive JPEG's coefficients, a big picture's
    // rows) go back to the system when freed, and threads share few heaps:
    // what a conversion held is not kept after it. The few megabytes of a
    // reduction and a palette are used again by the next picture rather
    // than faulted in afresh (a tenth of the page faults on photos).
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    mallopt(M_ARENA_MAX, 2);
    creationMask();

    std::vector<InputFile> files;
    std::vector<PictureSource> pictures;
    expandInputs(o.pictures, files, pictures, o.recursive);
    std::vector<Authoring> authoring;
    for (const PictureSource& p : pictures) authoring.push_back({o.choices[p.argument], p.path, p.offset});

    // Every refusal comes before any work.
    Inputs inputs = inputsOf(files, o.pictures);
    std::string showTarget;
    std::vector<std::string> lbms;
    if (showMode) {
        showTarget = realTarget(o.show.c_str());
        std::string refusal = showRefusal(o.show, showTarget, o.viewer, o.webShow, o.force, inputs);
        if (!refusal.empty()) {
            tell(Line::problem, "Cannot write " + o.show + ": " + refusal);
            return 1;
        }
    } else {
        lbms = lbmTargets(files, inputs, o.force);
    }

    std::string workDir;
    installCleanup();
    if (showMode) {
        // The pieces and the show being built, in a folder of the user's
        // alone beside the show: the viewer runs from there, and the finished
        // show is renamed into place on the same disk.
        workDir = directoryOf(showTarget) + "/.mkshow-XXXXXX";
        if (!mkdtemp(workDir.data())) {
            tell(Line::problem, "Cannot write " + o.show + ": " + std::strerror(errno));
            return 1;
        }
        cleanupFolder(workDir.c_str());
    }

    Pool pool;
    startPool(pool, pictures, authoring, skipped(files, pictures.size()), o.convert);
    Written written;
    writeResults(pool, o, files, lbms, workDir, written);
    joinPool(pool);
    tell(Line::progress, "");

    if (showMode) {
        bool made = finishShow(o, workDir, showTarget, written);
        removeFolder(workDir.c_str());
        cleanupFolder(nullptr);
        if (!made) return 1;
    }
    size_t total = 0;
    for (const auto& f : files) total += std::max<size_t>(f.pictures, 1);
    if (written.failures)
        tell(Line::problem, std::to_string(written.failures) + " of " + std::to_string(total) + " pictures failed");
    return written.failures ? 1 : 0;
}
