// SPDX-License-Identifier: MIT
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <vector>

#include "driver.h"
#include "folders.h"
#include "keys.h"
#include "options.h"
#include "pc.h"
#include "safetext.h"
#include "selfexe.h"
#include "show.h"

const char banner[] =
    "vgashow 1.0 - slideshow of 320 x 200 x 256 IFF pictures (PBM, ILBM)\n"
    "Usage: vgashow [picture-file | -a file... | -c]\n";

static void onInterrupt(int) {
    setVideoMode(0x03);
    exitProgram(0);
}

[[noreturn]] static void failExit(const char*) { exitProgram(-1); }

// Options are the whole argument, letters compared without case (the program
// never sets a locale, so only A to Z fold).
static bool isOption(const char* arg, const char* option) { return strcasecmp(arg, option) == 0; }

// The modes that need the program's own file, and what is lost without it;
// nullptr for file mode, which does not read it. first: the argument after
// the viewer's options.
static const char* lostWithoutOwnFile(int argc, char** argv, int first) {
    if (first >= argc) return "the pictures inside cannot be shown";
    if (isOption(argv[1], "-c")) return "it cannot be stripped";
    if (isOption(argv[1], "-a")) return "nothing can be appended to it";
    return nullptr;
}

[[noreturn]] static void cannotReadOwnFile(const char* exe, int why, const char* lost) {
    char text[PATH_MAX + 200];
    if (*exe)
        std::snprintf(text, sizeof text, "Cannot read its own file %s (%s): %s\n", safeText(exe).c_str(),
                      std::strerror(why), lost);
    else
        std::snprintf(text, sizeof text, "Cannot find its own file (is /proc mounted?): %s\n", lost);
    tellFailure(text);
    exitProgram(1);
}

// Fewer than 4 bytes behind the core hold no FORM.
static bool nothingAppended(const char* exe, int32_t coreLength) {
    struct stat st;
    return stat(exe, &st) == 0 && st.st_size - coreLength < 4;
}

// File mode: every file given, in turn, a folder's pictures in its place.
static int fileMode(int count, char** arguments, const ShowChoices& choices) {
    ShowFiles files = showFiles(count, arguments);
    if (files.paths.empty()) {
        // Only folders, none with a picture: said on the desktop too, where
        // a file manager started the show.
        tellFailure(files.failures.c_str());
        return files.anyFolderOpened ? 1 : -1;
    }
    std::fputs(files.failures.c_str(), stderr);
    std::vector<char*> paths;
    for (std::string& path : files.paths) paths.push_back(path.data());
    int status = runFileShow(int(paths.size()), paths.data(), choices);
    if (status == -1 && files.anyFolderOpened) return 1;
    return status == 0 && !files.failures.empty() ? 1 : status;
}

// The show's own settings, from the first FORM behind the core; none when
// it cannot be read (the show then fails as designed, further on).
static ShowSettings ownShowSettings(const char* exe, int32_t coreLength, ByteSource& source) {
    ShowSettings settings;
    FILE* stream = std::fopen(exe, "rb");
    if (!stream) return settings;
    sourceOfFile(source, stream, exe);
    if (seekSource(source, coreLength)) readShowSettingsAhead(source, settings);
    closeSource(source);
    return settings;
}

// The introduction: the designed one, or the show's title.
static void introduce(const ShowSettings& settings) {
    if (settings.title[0]) {
        writeConsole(settings.title);
        writeConsole("\n\n");
    } else {
        for (const char* text : {"This demo requires a VGA video card.\n\n",
                                 "To pause and unpause during the slideshow, press any key.\n",
                                 "To exit, type ESCAPE or CONTROL-C.\n\n"})
            writeConsole(text);
    }
    writeConsole("Press any key to begin.");
}

int vgashowMain(int argc, char** argv) {
    ViewerOptions options;
    int first = parseViewerOptions(argc, argv, options);
    // A show of the author's, with a title of its own, greets its viewer with
    // that alone: the program's banner and usage are for whoever runs it
    // otherwise, and precede anything else said.
    const bool ownPictures = first == argc;
    if (!ownPictures) writeConsole(banner);
    if (first < 0) exitProgram(2);
    chooseScreen(options.screen);
    const char* exe = ownExecutablePath().c_str();
    int32_t coreLength = exeCoreLength(exe);
    if (coreLength == 0) {
        const int why = errno;
        if (const char* lost = lostWithoutOwnFile(argc, argv, first)) {
            if (ownPictures) writeConsole(banner);
            cannotReadOwnFile(exe, why, lost);
        }
    }

    if (argc > 1 && isOption(argv[1], "-c")) stripMode(exe, coreLength);
    if (argc > 1 && isOption(argv[1], "-a")) appendMode(exe, coreLength, argc - 2, argv + 2);

    if (first < argc) return fileMode(argc - first, argv + first, options.choices);

    // Self-contained mode: the pictures behind the core, endlessly.
    if (nothingAppended(exe, coreLength)) {
        writeConsole(banner);
        // A page cannot append to itself: it takes the person's own pictures
        // from its chooser, and mkshow makes a page that carries them.
        char text[2 * PATH_MAX + 200];
        if (showIsPage())
            std::snprintf(text, sizeof text,
                          "No pictures are in this page: choose IFF pictures below, or drop them on it, to "
                          "show them here (they go nowhere else). A web show to hand on is made with mkshow: "
                          "\"mkshow -o holiday.html PICTURE...\"\n");
        else
            std::snprintf(text, sizeof text,
                          "No pictures are appended to %s: add some with \"%s -a PICTURE.lbm...\", "
                          "or make a show with mkshow\n",
                          safeText(exe).c_str(), safeText(exe).c_str());
        tellFailure(text);
        exitProgram(2);
    }
    // The show reads through this for as long as it runs.
    static ByteSource source;
    ShowSettings settings = ownShowSettings(exe, coreLength, source);
    if (!settings.title[0]) writeConsole(banner);
    introduce(settings);
    installCtrlCHandler(onInterrupt);
    while (!keyAvailable()) {}
    readKeyPress();
    writeConsole("\n");
    FILE* stream = std::fopen(exe, "rb");
    if (!stream) failExit(exe);
    fseeko(stream, 0, SEEK_END);
    int64_t dataEnd = ftello(stream);
    // Stripped (-c) while the introduction waited: it says so rather than
    // end as if it had shown them.
    if (dataEnd - coreLength < 4) {
        std::fclose(stream);
        char text[2 * PATH_MAX + 200];
        std::snprintf(text, sizeof text,
                      "No pictures are appended to %s any more: it was stripped while the show waited for a key\n",
                      safeText(exe).c_str());
        tellFailure(text);
        exitProgram(2);
    }
    sourceOfFile(source, stream, exe);
    if (!seekSource(source, coreLength)) {
        closeSource(source);
        failExit(exe);
    }
    ShowChoices choices = options.choices;
    choices.shuffle = choices.shuffle || (settings.flags & shuffleShow);
    choices.once = settings.flags & showOnce;
    return runSlideshow(source, true, coreLength, dataEnd, choices);
}
