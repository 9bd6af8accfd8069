// SPDX-License-Identifier: GPL-3.0-or-later
#include "webshow.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "outputs.h"
#include "replace.h"
#include "target.h"

namespace {

// Where the pictures go: the page's empty element for them, which no
// picture byte can end early once it is base64.
const char picturesElement[] = "<script type=\"application/octet-stream\" id=\"pictures\">";
// The viewer's module comes first, a few KB into the page (after its notice).
const char viewerElement[] = "<script type=\"application/octet-stream\" id=\"viewer\">";
// isWebShow reads no more of a file than this, so the viewer's element has to lie whole within the
// first 16,384 bytes of a page to be recognised.
constexpr size_t viewerWithin = 16384;
const char titleElement[] = "<title>vgashow</title>";

// Three bytes make 24 bits, taken as four 6-bit digits from the top down: 1, 2, 3 give 0x010203,
// digits 0, 16, 8, 3, so "AQID".
std::string base64(const std::vector<uint8_t>& bytes) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        uint32_t v = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
        for (int shift = 18; shift >= 0; shift -= 6) out += digits[(v >> shift) & 63];
    }
    // One or two bytes left over are padded with zero bits, and '=' fills the group to four
    // characters: a lone 0xFF gives 63 and 48, so "/w==". Empty input gives an empty string.
    if (size_t left = bytes.size() - i) {
        uint32_t v = uint32_t(bytes[i]) << 16 | (left == 2 ? uint32_t(bytes[i + 1]) << 8 : 0);
        out += digits[v >> 18];
        out += digits[(v >> 12) & 63];
        out += left == 2 ? digits[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Each character of the input is looked at once, so the ampersand of an entity just written is not
// escaped again.
std::string escapeHtml(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// Appends to what `into` already holds: makeWebShow reads picture after picture into one vector
// this way. After a failure part of the file may be in it.
bool readWhole(const std::string& path, std::vector<uint8_t>& into, std::string& why) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        why = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) into.insert(into.end(), buffer, buffer + got);
    // A read of 0 bytes means the end or an error, and only the stream can tell which, so it is
    // asked before it is closed.
    bool ok = !std::ferror(f);
    std::fclose(f);
    if (!ok) why = "cannot read " + path + ": " + std::strerror(EIO);
    return ok;
}

// "dir/holiday.html" -> "holiday".
std::string showTitle(const std::string& showPath) {
    size_t slash = showPath.rfind('/');
    std::string name = slash == std::string::npos ? showPath : showPath.substr(slash + 1);
    size_t dot = name.rfind('.');
    // Only the last extension goes ("a.b.html" gives "a.b"), and a name whose only dot comes first
    // stays whole, so that the title is not empty.
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

}  // namespace

// The last dot must belong to the file's own name: in "my.html/show" a slash follows it, so that
// is no page.
bool isWebShowPath(const std::string& path) {
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return false;
    const char* ext = path.c_str() + dot;
    return strcasecmp(ext, ".html") == 0 || strcasecmp(ext, ".htm") == 0;
}

std::string defaultWebViewerPath() {
    // A variable set to nothing counts as unset.
    if (const char* env = std::getenv("MKSHOW_WEB_VIEWER"); env && *env) return env;
    // Beside mkshow in a build tree; installed, under share/ beside bin/.
    std::string beside = ownDirectory() + "/vgashow.html";
    std::string installed = ownDirectory() + "/../share/vgashow/vgashow.html";
    // The installed page is taken only if it exists and none is beside the program; with neither
    // there, the path beside is returned.
    return access(beside.c_str(), F_OK) != 0 && access(installed.c_str(), F_OK) == 0 ? installed : beside;
}

std::string webShowPage(const std::string& page, const std::vector<uint8_t>& pictures, const std::string& title,
                        std::string& why) {
    size_t at = page.find(picturesElement);
    size_t titleAt = page.find(titleElement);
    // The pictures' element must occur once and be closed at once, hence empty, and the title must
    // come before it, since the copying below runs through the page in that order.
    if (at == std::string::npos || page.find(picturesElement, at + 1) != std::string::npos ||
        page.compare(at + sizeof picturesElement - 1, 9, "</script>") != 0 || titleAt == std::string::npos ||
        titleAt > at) {
        why = "it is not the web viewer page, or already holds pictures";
        return "";
    }
    // From here `at` is the place just after the opening tag; the -1 leaves out the literal's
    // final NUL.
    at += sizeof picturesElement - 1;
    std::string out;
    out.reserve(page.size() + pictures.size() / 3 * 4 + 4 + title.size());
    out.append(page, 0, titleAt);
    out += "<title>" + escapeHtml(title) + "</title>";
    out.append(page, titleAt + sizeof titleElement - 1, at - (titleAt + sizeof titleElement - 1));
    out += base64(pictures);
    out.append(page, at, std::string::npos);
    return out;
}

bool isWebShow(const std::string& path) {
    // Without blocking on a FIFO: only a file can be a page.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    if (fd < 0) return false;
    // The open descriptor is examined, not the path again, so what is checked is what is read.
    FILE* f = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? fdopen(fd, "rb") : nullptr;
    // Without a stream the descriptor is still this function's to close; with one, fclose closes
    // it too.
    if (!f) {
        close(fd);
        return false;
    }
    std::string top(viewerWithin, '\0');
    // Cut to what was read, as a page may be shorter than the buffer.
    top.resize(std::fread(top.data(), 1, top.size(), f));
    std::fclose(f);
    return top.rfind("<!DOCTYPE html>", 0) == 0 && top.find(viewerElement) != std::string::npos;
}

bool makeWebShow(const std::string& pagePath, const std::string& workDir, const std::string& showPath,
                 const std::vector<std::string>& pictures, std::string& why) {
    std::vector<uint8_t> page, forms;
    if (!readWhole(pagePath, page, why)) return false;
    for (const auto& p : pictures)
        if (!readWhole(p, forms, why)) return false;
    std::string show = webShowPage(std::string(page.begin(), page.end()), forms, showTitle(showPath), why);
    // A page that was built is never empty, so empty means refused. That message names no file,
    // unlike readWhole's, so the path is put before it here.
    if (show.empty()) {
        why = pagePath + ": " + why;
        return false;
    }
    std::string built = workDir + "/show.html";
    // The errno of the first call that failed: later calls may set their own.
    int failure = 0;
    // Passes the result through and keeps the first failure's errno, or EIO where the call set
    // none, so a failure never reads as success.
    auto failing = [&](bool ok) {
        if (!ok && !failure) failure = errno ? errno : EIO;
        return ok;
    };
    // Cleared so that an errno left by earlier calls is not taken for the cause.
    errno = 0;
    FILE* out = createExclusiveStream(built, 0600);
    bool ok = failing(out != nullptr) && failing(std::fwrite(show.data(), 1, show.size(), out) == show.size());
    // A page, not a program: the usual bits of a new file, or those of the
    // page it replaces, with its owner and group.
    struct stat like;
    // The finishing call stands before `&& ok` so that it runs for any stream that was opened,
    // even after a short write, and its success cannot hide that failure.
    if (out) ok = failing(replacedLike(showPath, like) ? finishFileLike(out, like)
                                                        : finishFile(out, 0666 & ~creationMask())) && ok;
    // showPath is first touched here, after every earlier step succeeded, so a failure before this
    // leaves an existing show as it was.
    if (ok) ok = failing(renameOver(built, showPath));
    if (!ok) why = std::strerror(failure);
    return ok;
}
