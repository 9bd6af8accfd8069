// SPDX-License-Identifier: MIT
// What the user is told about a FORM: the reader decodes every FORM the same
// way whatever it holds, and these are the ones that then look wrong.
#include <string>
#include <vector>

#include "iff.h"

namespace {

std::string fourCCText(uint32_t id) {
    std::string s;
    // The shift runs from the top byte down, so the letters come out in the order the file has
    // them: 0x5348414D gives "SHAM".
    for (int shift = 24; shift >= 0; shift -= 8) s += char(id >> shift);
    return s;
}

// The order of the tests is the order in the message, and several can apply at once. An empty list
// means no message; `ehb` and the cycle ranges add nothing to it.
std::vector<std::string> kindsOf(const PictureReport& r) {
    std::vector<std::string> kinds;
    if (r.ham)
        kinds.push_back(r.nPlanes == 6 || r.nPlanes == 8 ? "HAM" + std::to_string(r.nPlanes) + " colours"
                                                         : std::string("HAM colours"));
    // The reader sets `deep` only for an ILBM of more than 8 planes: 24 gives "24-bit colours", 12
    // gives "12 planes".
    if (r.deep)
        kinds.push_back(r.nPlanes == 24 || r.nPlanes == 32 ? std::to_string(r.nPlanes) + "-bit colours"
                                                           : std::to_string(r.nPlanes) + " planes");
    if (r.unknownCompression) kinds.push_back("compression " + std::to_string(r.compression));
    if (r.linePalettes) kinds.push_back("line palettes (" + fourCCText(r.linePalettes) + ")");
    if (r.bodyBeforeBitMapHeader) kinds.push_back("a BODY before its BMHD");
    if (r.bitMapHeaderSize != 20) kinds.push_back("a BMHD of " + std::to_string(r.bitMapHeaderSize) + " bytes");
    if (r.truncated) kinds.push_back("cut short");
    return kinds;
}

}  // namespace

std::string pictureMessage(const char* sourceName, long formIndex, ReadStatus status, const PictureReport& report) {
    std::string form = "FORM " + std::to_string(formIndex);
    // Comes before the kinds, since the reader can return this status after decoding a BODY;
    // whatever the report holds is then left out.
    if (status == ReadStatus::cannotGoBack)
        return "Cannot read " + std::string(sourceName) + " past " + form +
               ": its end lies behind what a pipe still holds";
    if (status != ReadStatus::formRead) return "";
    std::vector<std::string> kinds = kindsOf(report);
    if (kinds.empty()) return "";
    std::string text = std::string(sourceName) + ", " + form + ": ";
    // With HAM at 6 planes and a cut BODY, this appends "HAM6 colours, cut short".
    for (size_t i = 0; i < kinds.size(); ++i) text += (i ? ", " : "") + kinds[i];
    return text + "; it cannot be shown as painted, mkshow converts it";
}
