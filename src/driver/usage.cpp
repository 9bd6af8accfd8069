// SPDX-License-Identifier: MIT
#include "usage.h"

#include "options.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "safetext.h"

// What --help says is what man/vgashow.1 says: a test compares the options,
// keys and statuses of the two.
const char helpText[] =
    "Usage: vgashow [OPTION...] FILE...  show the pictures in each FILE once\n"
    "       vgashow [OPTION...]          show the pictures appended to this program\n"
    "                                    endlessly (or as its author chose)\n"
    "       vgashow -a FILE...           append picture files to this program\n"
    "       vgashow -c                   strip this program back to the bare viewer\n"
    "       vgashow --help               this text (also -h)\n"
    "       vgashow --version            the version and the licence\n"
    "\n"
    "Shows 320 x 200 pictures in 256 colours stored as IFF (FORM PBM or ILBM), each\n"
    "faded in, held about five seconds and faded out, or as the show made with\n"
    "mkshow says. -a and -c may be written in capitals; a file whose name begins\n"
    "with - is given as ./-name. A FILE that is a folder stands for the IFF\n"
    "pictures in it, in the natural order of their names (img2 before img10).\n"
    "The show opens a window. Started without a terminal (from a file manager), it\n"
    "shows its introduction in the window too; where no window can open, it draws\n"
    "the pictures in the terminal.\n"
    "\n"
    "Options, before the files (or alone for a show: ./holiday --fullscreen):\n"
    "  --hold SECONDS   hold each picture that long (default 5, or the show's own)\n"
    "  --fade SECONDS   make each fade that long (default 1.02; 0 cuts)\n"
    "  --shuffle        each round a new order, every picture once a round\n"
    "  --fullscreen     start full screen\n"
    "  --display N      open on monitor N, 0 being the first\n"
    "  --scale MODE     how picture pixels fill the screen: sharp (the default;\n"
    "                   each its true share, only the lines its edges cross\n"
    "                   blended), integer (the largest whole multiple, black\n"
    "                   around it) or nearest (whole screen pixels, some a row\n"
    "                   or column wider than others)\n"
    "\n"
    "Keys during the show:\n"
    "  Right, PageDown     next picture, at once\n"
    "  Left, PageUp        previous picture\n"
    "  Home                first picture\n"
    "  End                 last picture\n"
    "  Escape, q           end the show\n"
    "  Ctrl-C              end the program; closing the window does the same\n"
    "  Alt+Enter, F11      full screen on and off\n"
    "  any other key       pause; any key resumes\n"
    "In the window a click pauses and resumes, the wheel moves a picture on or back.\n"
    "\n"
    "Exit status:\n"
    "  0    the show ended, or -a or -c did all it was asked\n"
    "  1    a file could not be shown or appended, -a or -c failed, or the program\n"
    "       cannot read its own file\n"
    "  2    nothing is appended to this program, or an unknown option\n"
    "  255  no file could be opened\n";

// The whole notice: it is all a person who passes a show on has to keep.
const char licenceNotice[] =
    "The viewer, and every show made with it, is under the MIT licence (the\n"
    "pictures in a show belong to whoever made them):\n"
    "\n"
    "Copyright (c) 2026 The vgashow authors\n"
    "\n"
    "Permission is hereby granted, free of charge, to any person obtaining a copy\n"
    "of this software and associated documentation files (the \"Software\"), to deal\n"
    "in the Software without restriction, including without limitation the rights\n"
    "to use, copy, modify, merge, publish, distribute, sublicense, and/or sell\n"
    "copies of the Software, and to permit persons to whom the Software is\n"
    "furnished to do so, subject to the following conditions:\n"
    "\n"
    "The above copyright notice and this permission notice shall be included in all\n"
    "copies or substantial portions of the Software.\n"
    "\n"
    "THE SOFTWARE IS PROVIDED \"AS IS\", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR\n"
    "IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY,\n"
    "FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL THE\n"
    "AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER\n"
    "LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM,\n"
    "OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN THE\n"
    "SOFTWARE.\n"
    "\n"
    "The text screen's VGA font (src/pc/linux/vgafont.cpp, made from Debian's\n"
    "console fonts) is under its own notice, which a show carries too:\n"
    "\n"
    "Copyright (C) 2000, 2001 by Dmitry Bolkhovityanov.  All Rights Reserved.\n"
    "\n"
    "Permission is hereby granted, free of charge, to any person obtaining a copy\n"
    "of this software and associated documentation files (the \"Software\"), to deal\n"
    "in the Software without restriction, including without limitation the rights\n"
    "to use, copy, modify, merge, publish, distribute, sublicense, and/or sell\n"
    "copies of the Software, and to permit persons to whom the Software is\n"
    "furnished to do so, subject to the following conditions:\n"
    "\n"
    "The above copyright notice and this permission notice shall be included in\n"
    "all copies or substantial portions of the Software.\n"
    "\n"
    "THE SOFTWARE IS PROVIDED \"AS IS\", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR\n"
    "IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY,\n"
    "FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT.  IN NO EVENT SHALL THE\n"
    "XFREE86 PROJECT BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER LIABILITY, WHETHER\n"
    "IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM, OUT OF OR IN\n"
    "CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN THE SOFTWARE.\n"
    "\n"
    "Except as contained in this notice, the name of Dmitry Bolkhovityanov shall\n"
    "not be used in advertising or otherwise to promote the sale, use or other\n"
    "dealings in this Software without prior written authorization from Dmitry\n"
    "Bolkhovityanov.\n";

// Returns the status to exit with once a text or a complaint has been printed, or -1 when the
// arguments are for the show itself. It has to come before vgashowMain, which knows neither --help
// nor --version and would take them for file names. argv is left as it was, so vgashowMain can
// read the same arguments again.
int answerConventions(int argc, char** argv) {
    // No arguments is the plain call for the appended pictures; there is no argv[1] to compare
    // below.
    if (argc < 2) return -1;
    const char* arg = argv[1];
    // Looked for in the first place alone, and with case: in "vgashow --shuffle --help" the
    // options end at --help, which is then reported as unknown with status 2.
    if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
        std::fputs(helpText, stdout);
        return 0;
    }
    if (std::strcmp(arg, "--version") == 0) {
        std::printf("vgashow %s\n\n%s", VGASHOW_VERSION, licenceNotice);
        return 0;
    }
    // Compared without case, as isOption does in the driver. This must come before the hyphen
    // check below, which would call them unknown options. What follows them is not looked at here,
    // so a file name after -a may begin with a hyphen as far as this function goes. Like the
    // driver, it knows them as the first argument alone: "vgashow --shuffle -a x.lbm" ends as an
    // unknown option.
    if (strcasecmp(arg, "-a") == 0 || strcasecmp(arg, "-c") == 0) return -1;
    // The viewer's options come first; "-" alone stays a file name, as does
    // anything not led by a hyphen, and anything after "--".
    ViewerOptions options;
    // The choices read here are thrown away, as vgashowMain parses them again into its own. This
    // pass finds where the options end and stops on a wrong one before the show starts.
    int first = parseViewerOptions(argc, argv, options);
    // parseViewerOptions has already said on stderr what was wrong, so nothing is added.
    if (first < 0) return 2;
    // The order matters: when first equals argc, no argument is left to look at below. first is at
    // least 1, so first - 1 is a valid index, at worst the program's own name. For "vgashow --
    // --hold", first is 2 and argv[1] is "--", so --hold goes on as a file name.
    if (first == argc || std::strcmp(argv[first - 1], "--") == 0) return -1;
    arg = argv[first];
    // This looks at the first argument after the options and no further: in "vgashow a.lbm --hold"
    // the options end at a.lbm, and --hold is left to be opened as a file.
    if (arg[0] != '-' || arg[1] == '\0') return -1;
    // The argument goes through safeText, as names in the driver's messages do, and is made once
    // for its three places in the line.
    const std::string name = safeText(arg);
    // For "-x.lbm" it suggests ./-x.lbm, which begins with a dot and so gets past the check above.
    std::fprintf(stderr, "vgashow: unknown option %s (vgashow --help lists them; a file named %s is given as ./%s)\n",
                 name.c_str(), name.c_str(), name.c_str());
    // The same status as for a wrong value, and the one that helpText gives for an unknown option.
    return 2;
}
