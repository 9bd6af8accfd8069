// SPDX-License-Identifier: MIT
#include <cerrno>
#include <cstdlib>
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

struct ShowState {
    ByteSource* source = nullptr;  // files[file], open
    std::vector<ShowFile> files;
    size_t file = 0;
    int current = -1;  // its picture on the screen, counted from 0 in its file; -1 before the first
    bool selfContained = false;
    int64_t coreLength = 0, dataEnd = 0;
    bool anyFailed = false;
    bool closeFailed = false;
};
static ShowState show;

// The files of file mode are read through this, one at a time.
static ByteSource fileSource;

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

static bool canMove(KeyAction action) {
    size_t file;
    int picture;
    return action == KeyAction::next || targetOf(action, &file, &picture, true);
}

// After a hold whose key asked for another picture than the next.
static void goTo(KeyAction action) {
    size_t file;
    int picture;
    if (!targetOf(action, &file, &picture, false) || !reopen(file)) return;
    seekSource(*show.source, show.files[file].index.starts[size_t(picture)]);
}

// "holiday — 3 of 12": the show's or the file's name, the picture on the
// screen and how many there are (not known ahead in a pipe).
// Into a buffer of the show's own: nothing is allocated a picture but the
// picture (the name, made safe to show, once a file).
static const char* titleOf(const ShowFile& f) {
    static char title[512];
    static const char* madeSafe = nullptr;
    static std::string safeName;
    const char* name = f.path ? f.path : show.source->name;
    if (const char* slash = std::strrchr(name, '/'); slash && slash[1]) name = slash + 1;
    if (name != madeSafe) {
        safeName = safeText(name);
        madeSafe = name;
    }
    if (f.index.complete)
        std::snprintf(title, sizeof title, "%s \u2014 %d of %zu", safeName.c_str(), show.current + 1,
                      f.index.starts.size());
    else
        std::snprintf(title, sizeof title, "%s \u2014 %d", safeName.c_str(), show.current + 1);
    return title;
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
    setVideoMode(0x13);
    for (;;) {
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
            readPicture(*show.source, picture, widthLimit, heightLimit, loadedPalette, paletteCapacity, &report);
        speak(f, formIndex++, status, report);
        KeyAction end = KeyAction::none;
        if (status == ReadStatus::formRead) {
            // A pipe has no index: its pictures are counted as they come.
            show.current = known >= 0 ? known : f.shown ? show.current + 1 : 0;
            f.shown = anyShown = true;
            const char* title = titleOf(f);
            if (presentPicture(picture, title)) {
                startCycling(report.ranges, report.rangeCount);
                end = holdPicture(canMove, title);
            } else {
                end = KeyAction::escape;
            }
        }
        std::free(picture);
        if (end == KeyAction::escape) break;
        if (status == ReadStatus::formRead) {
            // Fewer than 4 bytes cannot begin another FORM: the pictures start over.
            if (show.selfContained && sourceTell(*show.source) > show.dataEnd - 4) {
                if (!seekSource(*show.source, show.coreLength)) {
                    std::fprintf(stderr, "Cannot go back to the first picture in %s\n",
                                 safeText(show.source->name).c_str());
                    break;
                }
                formIndex = 0;
            }
            if (end == KeyAction::previous || end == KeyAction::first) goTo(end);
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
}

int runSlideshow(ByteSource& source, bool selfContained, int64_t coreLength, int64_t dataEnd) {
    show = ShowState{};
    show.source = &source;
    show.selfContained = selfContained;
    show.coreLength = coreLength;
    show.dataEnd = dataEnd;
    show.files.resize(1);
    show.files[0].index = indexPictures(source, selfContained, dataEnd);
    runShow();
    return show.closeFailed ? -1 : 0;
}

int runFileShow(int count, char** paths) {
    show = ShowState{};
    show.files.resize(size_t(count));
    for (int i = 0; i < count; ++i) show.files[size_t(i)].path = paths[i];
    if (openFrom(0)) runShow();
    bool anyOpened = false;
    for (const ShowFile& f : show.files) anyOpened = anyOpened || f.opened;
    if (!anyOpened) return -1;
    return show.anyFailed || show.closeFailed ? 1 : 0;
}
