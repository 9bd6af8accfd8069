// SPDX-License-Identifier: MIT
#include <cerrno>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "hold.h"
#include "iff.h"
#include "keys.h"
#include "pc.h"
#include "pictures.h"
#include "safetext.h"
#include "show.h"

void* (*pictureAllocator)(size_t count, size_t size) = std::calloc;

// After a picture has been shown a failed allocation leaves the show going,
// and the retry comes at once with no key test: without a bound a machine out
// of memory would print for ever and not even Escape could stop it.
constexpr int maxFailedAllocations = 3;

// A file of the show (no path: the source the caller opened), where its
// pictures begin, and what has been said about it.
struct ShowFile {
    const char* path = nullptr;
    PictureIndex index;
    bool opened = false;   // once, so its index is known
    bool failed = false;   // it cannot be shown, and that has been said
    bool shown = false;    // a picture of it has been on the screen
    long formsSpoken = 0;  // its FORMs named so far, each named once
    bool saidReadError = false;
};

// A picture of the show: its file, and its number in the file.
struct Spot {
    size_t file;
    int picture;
};

struct ShowState {
    ByteSource* source = nullptr;  // files[file], open
    std::vector<ShowFile> files;
    size_t file = 0;
    int current = -1;  // its picture on the screen, counted from 0 in its file; -1 before the first
    bool selfContained = false;
    int64_t coreLength = 0, dataEnd = 0;
    bool anyFailed = false;
    bool closeFailed = false;
    ShowChoices choices;
    uint32_t fadeOutMs = designedFadeMs;  // the picture on the screen goes out in its own fade
    // Shuffled: this round's order, and where in it the show stands.
    std::vector<Spot> order;
    size_t orderAt = 0;
    uint64_t random = 0;
};
static ShowState show;

// The files of file mode are read through this, one at a time.
static ByteSource fileSource;

// The frames of the animation on the screen. One is enough: the next
// picture is read after the hold, when this one has stopped, its last frame
// standing in the frame buffer and its colours in shownPalette; the reader
// lets it go before it reads the next, so the show holds at most one
// animation's frames (animationMemoryLimit) besides the picture.
static Animation playing;

static void closeFile() {
    if (closeSource(*show.source) != 0) show.closeFailed = true;
}

static FILE* openForReading(const char* path) {
    FILE* file = std::fopen(path, "rb");
    struct stat st;
    int why = errno;
    if (file && fstat(fileno(file), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::fclose(file);
        file = nullptr;
        why = EISDIR;
    }
    if (!file) std::fprintf(stderr, "Cannot open %s: %s\n", safeText(path).c_str(), std::strerror(why));
    return file;
}

static void sayNotPicture(const char* path) {
    std::fprintf(stderr, "%s: not an IFF picture (FORM PBM or ILBM); mkshow converts photos\n", safeText(path).c_str());
}

// Opens files[i] into fileSource; false when it cannot be opened or holds no
// picture, which is said on stderr the first time.
static bool openFile(size_t i) {
    ShowFile& f = show.files[i];
    if (f.failed) return false;
    FILE* file = openForReading(f.path);
    if (!file) {
        f.failed = show.anyFailed = true;
        return false;
    }
    sourceOfFile(fileSource, file, f.path);
    if (f.opened) return true;
    f.opened = true;
    f.index = indexPictures(fileSource, false, 0);
    if (!f.index.complete || !f.index.starts.empty()) return true;
    if (fileSource.readError)
        std::fprintf(stderr, "Cannot read %s: %s\n", safeText(f.path).c_str(), std::strerror(fileSource.readError));
    else
        sayNotPicture(f.path);
    f.failed = show.anyFailed = true;
    closeSource(fileSource);
    return false;
}

// The first file from i on that may hold pictures, open; false when none.
static bool openFrom(size_t i) {
    for (; i < show.files.size(); ++i) {
        if (openFile(i)) {
            show.file = i;
            show.source = &fileSource;
            return true;
        }
    }
    return false;
}

// Opens again a file already shown, to go back into it; the file open now
// stays open when that fails.
static bool reopen(size_t i) {
    if (i == show.file) return true;
    FILE* file = openForReading(show.files[i].path);
    if (!file) return false;
    closeFile();
    sourceOfFile(fileSource, file, show.files[i].path);
    show.file = i;
    return true;
}

// The file and picture a move back goes to; false when there is none (Left
// on the first picture of file mode, Home on the first picture).
static bool backTarget(KeyAction action, size_t* file, int* picture) {
    if (show.current < 0) return false;
    size_t first = show.file;
    for (size_t i = 0; i < show.file; ++i)
        if (show.files[i].shown) {
            first = i;
            break;
        }
    if (action == KeyAction::first) {
        *file = first;
        *picture = 0;
        return first != show.file || show.current > 0;
    }
    if (show.current > 0 || show.selfContained) {
        *file = show.file;
        // Before the first comes the last, in a self-contained show.
        *picture = show.current > 0 ? show.current - 1 : int(show.files[show.file].index.starts.size()) - 1;
        return true;
    }
    for (size_t i = show.file; i-- > 0;)
        if (show.files[i].shown) {
            *file = i;
            *picture = int(show.files[i].index.starts.size()) - 1;
            return true;
        }
    return false;
}

// A move back is refused, and said, when a pipe lies on its way: the show
// could not read it again, neither to go back into it nor to come past it.
static bool targetOf(KeyAction action, size_t* file, int* picture, bool say) {
    if (!backTarget(action, file, picture)) return false;
    for (size_t i = *file; i <= show.file; ++i) {
        const ShowFile& f = show.files[i];
        if (f.shown && !f.index.complete) {
            if (say)
                std::fprintf(stderr, "Cannot go back in %s: a pipe cannot be read again\n",
                             safeText(f.path ? f.path : show.source->name).c_str());
            return false;
        }
    }
    return true;
}

// The last picture of the last file that holds any (End). A later file is
// looked into here, read ahead through a source of its own; one that is not
// a plain file (a pipe) is passed over, as it could only be read once.
static ByteSource probeSource;
static bool lastTarget(size_t* file, int* picture) {
    if (show.current < 0) return false;
    for (size_t i = show.files.size(); i-- > show.file + 1;) {
        ShowFile& f = show.files[i];
        struct stat st;
        if (f.failed || stat(f.path, &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (!f.opened) {
            FILE* stream = std::fopen(f.path, "rb");
            if (!stream) continue;
            sourceOfFile(probeSource, stream, f.path);
            f.index = indexPictures(probeSource, false, 0);
            f.opened = true;
            closeSource(probeSource);
        }
        if (f.index.complete && !f.index.starts.empty()) {
            *file = i;
            *picture = int(f.index.starts.size()) - 1;
            return true;
        }
    }
    const PictureIndex& index = show.files[show.file].index;
    *file = show.file;
    *picture = int(index.starts.size()) - 1;
    return index.complete && show.current < *picture;
}

// Shuffled, the moves go along this round's order.
static bool canMoveShuffled(KeyAction action) {
    switch (action) {
    case KeyAction::previous:
    case KeyAction::first: return show.orderAt > 0;
    case KeyAction::last: return show.orderAt + 1 < show.order.size();
    default: return true;
    }
}

static bool canMove(KeyAction action) {
    size_t file;
    int picture;
    if (show.choices.shuffle) return canMoveShuffled(action);
    if (action == KeyAction::last) return lastTarget(&file, &picture);
    return action == KeyAction::next || targetOf(action, &file, &picture, true);
}

// After a hold whose key asked for another picture than the next.
static void goTo(KeyAction action) {
    size_t file;
    int picture;
    bool found = action == KeyAction::last ? lastTarget(&file, &picture) : targetOf(action, &file, &picture, false);
    if (!found || !reopen(file)) return;
    seekSource(*show.source, show.files[file].index.starts[size_t(picture)]);
}

// The shuffle's numbers: splitmix64, from the platform's seed.
static uint64_t nextRandom() {
    uint64_t z = (show.random += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
}

// A new round: every picture once, in a new order, and never the one just
// shown first.
static void newRound() {
    std::vector<Spot>& order = show.order;
    bool hadRound = !order.empty();
    Spot lastShown = hadRound ? order.back() : Spot{0, -1};
    if (!hadRound)
        for (size_t f = 0; f < show.files.size(); ++f)
            if (!show.files[f].failed)
                for (size_t p = 0; p < show.files[f].index.starts.size(); ++p) order.push_back({f, int(p)});
    for (size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[nextRandom() % i]);
    if (hadRound && order.size() > 1 && order[0].file == lastShown.file && order[0].picture == lastShown.picture)
        std::swap(order[0], order[1 + nextRandom() % (order.size() - 1)]);
    show.orderAt = 0;
}

// Shuffled, the source is put at the picture the order gives; false when it
// cannot be read there.
static bool placeShuffled() {
    if (show.order.empty()) return false;
    const Spot& spot = show.order[show.orderAt];
    if (!show.selfContained && (!show.source || spot.file != show.file)) {
        FILE* file = openForReading(show.files[spot.file].path);
        if (!file) return false;
        if (show.source) closeFile();
        sourceOfFile(fileSource, file, show.files[spot.file].path);
        show.source = &fileSource;
        show.file = spot.file;
    }
    return seekSource(*show.source, show.files[spot.file].index.starts[size_t(spot.picture)]);
}

// Where the order goes after a picture whose hold ended so; false when the
// show ends there (once, or in file mode, after the round).
static bool stepShuffled(KeyAction end) {
    switch (end) {
    case KeyAction::previous: --show.orderAt; break;
    case KeyAction::first: show.orderAt = 0; break;
    case KeyAction::last: show.orderAt = show.order.size() - 1; break;
    default:
        if (++show.orderAt < show.order.size()) break;
        if (!show.selfContained || show.choices.once) return false;
        newRound();
    }
    return true;
}

// Shuffling needs every picture known ahead: each file is looked into
// first; a pipe, which cannot be, is named and left out.
static void indexAllFiles() {
    for (size_t i = 0; i < show.files.size(); ++i) {
        if (!openFile(i)) continue;
        ShowFile& f = show.files[i];
        if (!f.index.complete) {
            std::fprintf(stderr, "Cannot shuffle %s: a pipe is read as it comes (its pictures are left out)\n",
                         f.path);
            f.failed = show.anyFailed = true;
        }
        closeSource(fileSource);
    }
}

// "holiday — 3 of 12": the show's or the file's name, the picture on the
// screen and how many there are (not known ahead in a pipe).
// Into a buffer of the show's own: nothing is allocated a picture but the
// picture (the name, made safe to show, once a file).
// The picture's caption follows, where it has one, for those who cannot read
// it off the picture (screen readers).
static const char* titleOf(const ShowFile& f, const char* caption) {
    static char title[512];
    static const char* madeSafe = nullptr;
    static std::string safeName;
    const char* name = f.path ? f.path : show.source->name;
    if (const char* slash = std::strrchr(name, '/'); slash && slash[1]) name = slash + 1;
    if (name != madeSafe) {
        safeName = safeText(name);
        madeSafe = name;
    }
    int n;
    if (f.index.complete)
        n = std::snprintf(title, sizeof title, "%s \u2014 %d of %zu", safeName.c_str(), show.current + 1,
                          f.index.starts.size());
    else
        n = std::snprintf(title, sizeof title, "%s \u2014 %d", safeName.c_str(), show.current + 1);
    if (*caption && n > 0 && size_t(n) < sizeof title)
        std::snprintf(title + n, sizeof title - size_t(n), " \u2014 %s", caption);
    return title;
}

// How long a picture stays and fades: the designed hold and fade unless
// its own settings, or the show's choices over them, say otherwise.
struct PictureTiming {
    uint32_t holdMs = designedHoldMs, fadeMs = designedFadeMs;
};

static PictureTiming timingOf(const PictureReport& report) {
    PictureTiming t;
    const PictureSettings& own = report.settings;
    if (report.hasSettings && (own.flags & holdGiven)) t.holdMs = own.holdMs;
    if (report.hasSettings && (own.flags & fadeGiven)) t.fadeMs = own.fadeMs;
    if (show.choices.holdGiven) t.holdMs = show.choices.holdMs;
    if (show.choices.fadeGiven) t.fadeMs = show.choices.fadeMs;
    return t;
}

// A move typed and not yet acted on, that can be made; none otherwise.
static KeyAction movePending() {
    KeyAction key = urgentKey();
    return key == KeyAction::escape ? key : ending(key, canMove);
}

// The picture just read: put up with the fades, or at once when a key
// brought it (cut), and held. Returns what ended it early: escape, or a move
// to make from it.
static KeyAction showPicture(uint8_t* picture, const PictureReport& report, const char* title, bool cut) {
    PictureTiming t = timingOf(report);
    // Presses add up: with another move typed already, this picture is
    // passed on the way, not shown.
    if (cut)
        if (KeyAction more = movePending(); more != KeyAction::none) return more;
    Presented p = presentPicture(picture, title, cut ? 0 : show.fadeOutMs, cut ? 0 : t.fadeMs);
    if (p.stop == KeyAction::escape) return p.stop;
    if (KeyAction move = ending(p.stop, canMove); move != KeyAction::none) {
        // A move typed while the old picture faded goes from this one: Left
        // brings back the one that faded.
        if (p.shown) show.fadeOutMs = t.fadeMs;
        return move;
    }
    // A move that goes nowhere, typed during a fade: the picture all the same.
    if (!p.shown) presentPicture(picture, title, 0, 0);
    if (p.stop != KeyAction::none && p.shown) fadeIn(0);
    show.fadeOutMs = t.fadeMs;
    startHold(report.ranges, report.rangeCount, &playing, picture);
    return holdPicture(t.holdMs, canMove, title);
}

// What the reader met in a FORM, said once for each FORM; a read error
// said once for the file.
static void speak(ShowFile& f, long formIndex, ReadStatus status, const PictureReport& report) {
    const ByteSource& s = *show.source;
    if (s.readError) {
        // The data ended there: that, not the cut, is the news.
        if (!f.saidReadError)
            std::fprintf(stderr, "Cannot read %s: %s\n", safeText(s.name).c_str(), std::strerror(s.readError));
        f.saidReadError = true;
        show.anyFailed = true;
        return;
    }
    if (status == ReadStatus::cannotGoBack) show.anyFailed = true;
    std::string message = pictureMessage(safeText(s.name).c_str(), formIndex, status, report);
    if (formIndex >= f.formsSpoken && !message.empty()) std::fprintf(stderr, "%s\n", message.c_str());
    if (formIndex >= f.formsSpoken) f.formsSpoken = formIndex + 1;
}

// The designed cycle, picture after picture, over the files in turn.
static void runShow() {
    std::memset(shownPalette, 0, sizeof shownPalette);
    dropKeys();
    int failedAllocations = 0;
    bool anyShown = false;
    long formIndex = 0;
    KeyAction move = KeyAction::none;  // the key that asked for the picture read next
    size_t failedInRound = 0;
    show.fadeOutMs = designedFadeMs;
    if (show.choices.shuffle) {
        show.random = randomSeed();
        newRound();
    }
    setVideoMode(0x13);
    for (;;) {
        if (show.choices.shuffle && !placeShuffled()) break;
        auto* picture = static_cast<uint8_t*>(pictureAllocator(pictureSize, 1));
        if (!picture) {
            std::fputs("Cannot Allocate temporary buffer\n", stderr);
            if (!anyShown || ++failedAllocations == maxFailedAllocations) break;
            continue;
        }
        failedAllocations = 0;
        ShowFile& f = show.files[show.file];
        int known = pictureAt(f.index, sourceTell(*show.source));
        if (known >= 0) formIndex = known;
        PictureReport report;
        ReadStatus status =
            readPicture(*show.source, picture, widthLimit, heightLimit, loadedPalette, paletteCapacity, &report, &playing);
        speak(f, formIndex++, status, report);
        KeyAction end = KeyAction::none;
        if (status == ReadStatus::formRead) {
            // A pipe has no index: its pictures are counted as they come.
            show.current = known >= 0 ? known : f.shown ? show.current + 1 : 0;
            f.shown = anyShown = true;
            const char* caption = report.hasSettings ? report.settings.caption : "";
            end = showPicture(picture, report, titleOf(f, caption), isMove(move));
        }
        std::free(picture);
        if (end == KeyAction::escape) break;
        move = end;
        if (show.choices.shuffle) {
            // A picture that could not be read is passed over, but a round of
            // them ends the show.
            failedInRound = status == ReadStatus::formRead ? 0 : failedInRound + 1;
            if (failedInRound >= show.order.size() || !stepShuffled(end)) break;
            continue;
        }
        if (status == ReadStatus::formRead) {
            // Fewer than 4 bytes cannot begin another FORM: the pictures start
            // over, or, played once, end.
            if (show.selfContained && sourceTell(*show.source) > show.dataEnd - 4) {
                if (show.choices.once && (end == KeyAction::none || end == KeyAction::next)) break;
                if (!seekSource(*show.source, show.coreLength)) {
                    std::fprintf(stderr, "Cannot go back to the first picture in %s\n",
                                 safeText(show.source->name).c_str());
                    break;
                }
                formIndex = 0;
            }
            if (isMove(end) && end != KeyAction::next) goTo(end);
            if (!show.source->eof) continue;
        } else if (status == ReadStatus::notPicture && f.path && !f.shown && !show.source->readError) {
            // A pipe that holds no picture is known only now.
            sayNotPicture(f.path);
            f.failed = show.anyFailed = true;
        }
        // No more pictures here: the show goes on with the next file, if any.
        if (show.selfContained || !f.path) break;
        closeFile();
        if (!openFrom(show.file + 1)) {
            show.source = nullptr;
            break;
        }
        formIndex = 0;
    }
    setVideoMode(0x03);
    if (show.source) closeFile();
    releaseAnimation(playing);
}

int runSlideshow(ByteSource& source, bool selfContained, int64_t coreLength, int64_t dataEnd,
                 const ShowChoices& choices) {
    show = ShowState{};
    show.choices = choices;
    show.source = &source;
    show.selfContained = selfContained;
    show.coreLength = coreLength;
    show.dataEnd = dataEnd;
    show.files.resize(1);
    show.files[0].index = indexPictures(source, selfContained, dataEnd);
    runShow();
    return show.closeFailed ? -1 : 0;
}

int runFileShow(int count, char** paths, const ShowChoices& choices) {
    show = ShowState{};
    show.choices = choices;
    show.files.resize(size_t(count));
    for (int i = 0; i < count; ++i) show.files[size_t(i)].path = paths[i];
    if (show.choices.shuffle) {
        indexAllFiles();
        runShow();
    } else if (openFrom(0)) {
        runShow();
    }
    bool anyOpened = false;
    for (const ShowFile& f : show.files) anyOpened = anyOpened || f.opened;
    if (!anyOpened) return -1;
    return show.anyFailed || show.closeFailed ? 1 : 0;
}
