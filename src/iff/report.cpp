// SPDX-License-Identifier: MIT
// What the user is told about a FORM: the reader decodes every FORM the same
// way whatever it holds, and these are the ones that then look wrong.
#include <string>
#include <vector>

#include "anim.h"
#include "iff.h"

namespace {

std::string fourCCText(uint32_t id) {
    std::string s;
    // The high byte comes first, so 0x5348414D gives "SHAM"; the cast to char keeps the low 8 bits
    // of each shift.
    for (int shift = 24; shift >= 0; shift -= 8) s += char(id >> shift);
    return s;
}

// The tests are independent, so one picture can collect several entries, and their order here is
// their order in the message. A set ehb adds no entry of its own.
std::vector<std::string> kindsOf(const PictureReport& r) {
    std::vector<std::string> kinds;
    if (r.ham)
        kinds.push_back(r.nPlanes == 6 || r.nPlanes == 8 ? "HAM" + std::to_string(r.nPlanes) + " colours"
                                                         : std::string("HAM colours"));
    // 24 planes read as "24-bit colours", 12 as "12 planes".
    if (r.deep)
        kinds.push_back(r.nPlanes == 24 || r.nPlanes == 32 ? std::to_string(r.nPlanes) + "-bit colours"
                                                           : std::to_string(r.nPlanes) + " planes");
    if (r.unknownCompression) kinds.push_back("compression " + std::to_string(r.compression));
    if (r.linePalettes) kinds.push_back("line palettes (" + fourCCText(r.linePalettes) + ")");
    if (r.bodyBeforeBitMapHeader) kinds.push_back("a BODY before its BMHD");
    // The reader stores a size only when it differs from 20, so ordinary pictures stay quiet only
    // while this field starts out as 20.
    if (r.bitMapHeaderSize != 20) kinds.push_back("a BMHD of " + std::to_string(r.bitMapHeaderSize) + " bytes");
    if (r.truncated) kinds.push_back("cut short");
    return kinds;
}

// What stopped an animation, and what it plays for it.
std::string animationClause(const PictureReport& r) {
    std::string frame = "frame " + std::to_string(r.stopFrame);
    std::string what;
    // There is no default case: a new AnimationStop value needs its own text here, or the clause
    // would begin with a bare semicolon.
    switch (r.animationStop) {
    case AnimationStop::none: return "";
    case AnimationStop::operation: what = "delta operation " + std::to_string(r.stopValue) + " in " + frame; break;
    case AnimationStop::interleave: what = "interleave " + std::to_string(r.stopValue) + " in " + frame; break;
    case AnimationStop::damaged: what = "a damaged " + frame; break;
    case AnimationStop::cutShort: what = "cut short in " + frame; break;
    case AnimationStop::tooLarge: what = "more than " + std::to_string(animationMemoryLimit >> 20) + " MiB of animation from " + frame + " on"; break;
    }
    if (r.animationFrames <= 1) return what + "; it shows its first frame";
    return what + "; it plays the " + std::to_string(r.animationFrames) + " frames before it";
}

}  // namespace

std::string pictureMessage(const char* sourceName, long formIndex, ReadStatus status, const PictureReport& report) {
    std::string form = "FORM " + std::to_string(formIndex);
    if (status == ReadStatus::cannotGoBack)
        return "Cannot read " + std::string(sourceName) + " past " + form +
               ": its end lies behind what a pipe still holds";
    // An empty string means there is nothing to tell, here and further down when neither a kind
    // nor a stop was found.
    if (status != ReadStatus::formRead) return "";
    std::vector<std::string> kinds = kindsOf(report);
    // The end an animation was cut at is said as where it stops playing.
    PictureReport stillKinds = report;
    std::string stopped = animationClause(report);
    if (!stopped.empty() && report.animationStop == AnimationStop::cutShort) {
        // Cleared on a copy because report is const. If truncated stayed set, the list would also
        // say "cut short" and, even with no other entry, bring in the mkshow advice below.
        stillKinds.truncated = false;
        kinds = kindsOf(stillKinds);
    }
    if (kinds.empty() && stopped.empty()) return "";
    std::string text = std::string(sourceName) + ", " + form + ": ";
    for (size_t i = 0; i < kinds.size(); ++i) text += (i ? ", " : "") + kinds[i];
    if (!kinds.empty()) text += "; it cannot be shown as painted, mkshow converts it";
    // A HAM6 animation stopped by a damaged frame 5 gets both parts: "HAM6 colours; it cannot be
    // shown as painted, mkshow converts it; a damaged frame 5; it plays the ... frames before it".
    if (!stopped.empty()) text += (kinds.empty() ? "" : "; ") + stopped;
    return text;
}
