// SPDX-License-Identifier: GPL-3.0-or-later
#include "options.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "messages.h"
#include "target.h"
#include "webshow.h"

namespace {

// What --help says is what man/mkshow.1 and the bash completion say: a test
// compares their options.
const char usage[] =
    "Usage: mkshow [-o SHOW] [--fill] [--colors N] [--for M] [--force] [--viewer V]\n"
    "              [--memory MB] [-r] [SHOW OPTION...] PICTURE|FOLDER...\n"
    "       mkshow --list SHOW\n"
    "Turns pictures (JPEG, PNG, GIF, BMP, WebP, HEIC, AVIF, TIFF, IFF) into 320 x 200\n"
    "pictures in 256 colours. A folder stands for the pictures in it, in the order of\n"
    "their names; a show, for the pictures it carries.\n"
    "  -o SHOW      make one self-contained slideshow SHOW of all the pictures\n"
    "               (without it, each PICTURE gets a .lbm beside it); a SHOW\n"
    "               ending in .html is a web page that plays it in a browser;\n"
    "               SHOW may be one of the pictures: it is made anew of them\n"
    "  --fill       fill the screen, cropping what sticks out, instead of black bars\n"
    "  --colors N   at most N colours a picture, 2 to 256, default 256 (or --colours)\n"
    "  --for M      make the show for M: linux-x86_64 or linux-arm64 (default: the\n"
    "               viewer's, else this machine's)\n"
    "  --force      replace SHOW, or a .lbm, even if mkshow did not make it\n"
    "  --viewer V   the viewer to copy for -o (default: the one for M beside mkshow\n"
    "               or in dist/, or vgashow.html beside mkshow for a web page)\n"
    "  --memory MB  the memory the pictures converted at once may take, at least 16\n"
    "               (default: a quarter of what is free, and at least 120)\n"
    "  -r           read each folder's sub-folders too\n"
    "  --list SHOW  print the pictures of SHOW and its settings\n"
    "  --help, -h   this text\n"
    "  --version    the version and the licence\n"
    "Show options; the first three apply to the pictures named after them:\n"
    "  --hold SECONDS   hold each picture that long (default 5)\n"
    "  --fade SECONDS   make each fade that long (default 1.02; 0 cuts)\n"
    "  --captions name|date|none\n"
    "                   write each picture's file name (without the extension),\n"
    "                   the date the photo was taken, or nothing along its bottom\n"
    "  --caption TEXT   write TEXT along the bottom of the next picture\n"
    "  --shuffle        a new order each round, every picture once a round\n"
    "  --once           play the pictures once, then end\n"
    "  --title TEXT     greet the viewer with TEXT in place of the usual lines\n";

const char licence[] =
    "Copyright (c) 2026 The vgashow authors\n"
    "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n"
    "The shows it makes carry only the viewer, under the MIT licence (vgashow --version),\n"
    "and your pictures.\n";

// Reports the line and hands the status back, so that a caller can say why it stops and return in
// one statement.
int refuse(int status, const std::string& line) {
    tell(Line::problem, line);
    return status;
}

}  // namespace

// Reads the arguments once, left to right, so order matters: in "--hold 2 a.jpg --hold 3 b.jpg"
// the first picture is held 2 seconds and the second 3. A problem ends the run with 2 at the first
// argument that has one; --help and --version end it with 0.
int parseArguments(int argc, char** argv, Options& o) {
    bool optionsDone = false;
    // The choices in force for the pictures named from here on; a caption
    // for the next one alone.
    PictureChoices current;
    // Kept apart from the text, so that an empty caption still counts as one given.
    bool captionNext = false;
    std::string nextCaption;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Tells that another argument follows, not what it looks like: "-o --fill" names a show
        // "--fill".
        bool hasValue = i + 1 < argc;
        // Each option that reads argv[++i] below has to be in this list. One left out would, as
        // the last argument, build a string from the null pointer that ends argv.
        bool takesValue = a == "-o" || a == "--colors" || a == "--colours" || a == "--viewer" || a == "--for" ||
                          a == "--hold" || a == "--fade" || a == "--caption" || a == "--captions" ||
                          a == "--title" || a == "--list" || a == "--memory";
        // Tested before the options, so that after "--" even "--fill" is a picture. An empty
        // argument and a lone "-" count as pictures too.
        if (optionsDone || a.empty() || a[0] != '-' || a == "-") {
            o.pictures.push_back(a);
            // A copy, so that a caption for this picture alone does not reach the later ones; they
            // keep what --captions last set.
            PictureChoices choice = current;
            if (captionNext) {
                choice.caption = CaptionChoice::text;
                choice.text = nextCaption;
                captionNext = false;
            }
            // Pushed once for each picture, so that choices[k] always belongs to pictures[k].
            o.choices.push_back(choice);
        } else if (a == "--") {
            optionsDone = true;
        } else if (a == "--help" || a == "-h") {
            std::fputs(usage, stdout);
            return 0;
        } else if (a == "--version") {
            std::printf("mkshow %s\n%s", VGASHOW_VERSION, licence);
            return 0;
        } else if (takesValue && !hasValue) {
            return refuse(2, "mkshow: " + a + " needs a value (mkshow --help lists the options)");
        } else if (a == "-o") {
            o.show = argv[++i];
            // An empty show means one .lbm a picture, so an empty name let through would quietly
            // drop the -o.
            if (o.show.empty()) return refuse(2, "mkshow: -o needs the name of the show");
        } else if (a == "--fill") {
            o.convert.fill = true;
        } else if (a == "--force") {
            o.force = true;
        } else if (a == "--colors" || a == "--colours") {
            char* end;
            long n = std::strtol(argv[++i], &end, 10);
            // Text after the digits ("16x") leaves *end set; an empty value gives 0 and a huge one
            // the largest long, both outside the range.
            if (*end || n < 2 || n > 256) return refuse(2, "mkshow: --colors takes a number from 2 to 256");
            o.convert.colours = int(n);
        } else if (a == "--memory") {
            char* end;
            long long n = std::strtoll(argv[++i], &end, 10);
            // The upper limit also catches a number too long for strtoll, which comes back as the
            // largest value.
            if (*end || end == argv[i] || n < 16 || n > (1LL << 30))
                return refuse(2, "mkshow: --memory takes a number of megabytes, at least 16");
            // Megabytes to bytes: 16 becomes 16777216, and the largest number allowed, 2^30,
            // becomes 2^50.
            o.convert.memory = size_t(n) << 20;
        } else if (a == "--viewer") {
            // Not looked at yet: chooseViewer checks the file, and takes an empty name as none
            // given.
            o.viewer = argv[++i];
        } else if (a == "--for") {
            o.machine = argv[++i];
            if (!knownMachine(o.machine)) return refuse(2, "mkshow: --for takes linux-x86_64 or linux-arm64");
        } else if (a == "--hold") {
            current.holdGiven = true;
            if (!secondsToMs(argv[++i], maxHoldSeconds, current.holdMs))
                return refuse(2, "mkshow: --hold takes a number of seconds from 0 to 86400, as 2.5");
        } else if (a == "--fade") {
            current.fadeGiven = true;
            if (!secondsToMs(argv[++i], maxFadeSeconds, current.fadeMs))
                return refuse(2, "mkshow: --fade takes a number of seconds from 0 to 60, as 0.5 (0: a cut)");
        } else if (a == "--captions") {
            std::string mode = argv[++i];
            if (mode == "name")
                current.caption = CaptionChoice::name;
            else if (mode == "date")
                current.caption = CaptionChoice::date;
            else if (mode == "none")
                current.caption = CaptionChoice::none;
            else
                return refuse(2, "mkshow: --captions takes name, date or none");
        } else if (a == "--caption") {
            captionNext = true;
            // A second --caption before any picture replaces the first.
            nextCaption = argv[++i];
        } else if (a == "--shuffle" || a == "--once") {
            // Added to the flags, so that both options can be given, in either order.
            o.showSettings.flags |= a == "--shuffle" ? shuffleShow : showOnce;
            o.showSettingsGiven = true;
        } else if (a == "--title") {
            std::string title = std::string(argv[++i]).substr(0, maxSettingsText);
            // strncpy fills what a short title leaves with zeros, so nothing of a longer, earlier
            // --title remains.
            std::strncpy(o.showSettings.title, title.c_str(), maxSettingsText);
            o.showSettingsGiven = true;
        } else if (a == "-r") {
            o.recursive = true;
        } else if (a == "--list") {
            o.list = argv[++i];
            // Ends the reading here: later arguments are not looked at, and the checks after the
            // loop, which ask for pictures, do not apply.
            return -1;
        } else {
            return refuse(2, "mkshow: unknown option " + a + " (mkshow --help lists them)");
        }
    }
    if (o.pictures.empty()) {
        std::fputs(usage, stderr);
        return 2;
    }
    // Still set when no picture followed, as in "a.jpg --caption Hi".
    if (captionNext) return refuse(2, "mkshow: --caption is for the picture named after it, and none is");
    // Checked after the loop, since -o may come later than the options that need it.
    if (o.showSettingsGiven && o.show.empty())
        return refuse(2, "mkshow: --shuffle, --once and --title are a show's: they need -o SHOW");
    o.webShow = !o.show.empty() && isWebShowPath(o.show);
    return -1;
}

namespace {

// A viewer is a file that can be read (a FIFO would stop mkshow for ever).
bool readableFile(const std::string& path) {
    struct stat st;
    // stat follows links, so a link to a regular file will do. access asks for the real user, not
    // the effective one.
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), R_OK) == 0;
}

}  // namespace

// Needs webShow and show as parseArguments leaves them. Settles the machine first, as the search
// for a viewer depends on it, then the viewer, and last whether the two agree.
int chooseViewer(Options& o) {
    if (o.webShow) {
        if (!o.machine.empty())
            return refuse(2, "mkshow: --for does not apply to a web page, which plays in any browser");
        if (o.viewer.empty()) o.viewer = defaultWebViewerPath();
        if (!readableFile(o.viewer))
            return refuse(2, "Cannot find the viewer " + o.viewer + " (make build makes it; --viewer names another)");
        return -1;
    }
    // A viewer named without --for decides the machine itself; with neither, the show is for this
    // machine.
    if (o.machine.empty()) o.machine = o.viewer.empty() ? thisMachine() : viewerMachine(o.viewer);
    std::string looked;
    // The search runs when no viewer was named, and its result is kept in o.viewer; looked tells
    // the message where it went.
    if (o.viewer.empty() && (o.viewer = findViewer(o.machine, looked)).empty())
        return refuse(2, "Cannot find the viewer for " + o.machine + " at " + looked +
                             " (make dist makes it; --viewer names another)");
    if (!readableFile(o.viewer))
        return refuse(2, "Cannot find the viewer " + o.viewer + " (make build makes it; --viewer names another)");
    // Asked again here, because the viewer may have come from the search or been named along with
    // --for.
    const std::string built = viewerMachine(o.viewer);
    // Two known machines that differ are refused, as when --for linux-arm64 meets a viewer for
    // linux-x86_64. An empty name on either side is no mismatch.
    if (!built.empty() && !o.machine.empty() && built != o.machine)
        return refuse(
            2, "Cannot make " + o.show + ": " + o.viewer + " is the viewer for " + built + ", not for " + o.machine);
    // A viewer whose machine cannot be told counts as one that runs here.
    o.viewerRunsHere = built.empty() || built == thisMachine();
    return -1;
}
