// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "webshow.h"

namespace {

// Checks that webShowPage puts a show's pictures as base64 into a viewer page, sets the title and
// refuses unsuitable pages, and that isWebShowPath knows an HTML name. This small page has the
// parts the tests rely on: a title, a filled viewer element and an empty pictures element.
// picturesText cuts the inserted text out again and unbase64 decodes it on its own, so the encoder
// is not tested against itself.
const std::string viewerPage =
    "<html><head><title>vgashow</title></head><body>\n<script type=\"application/octet-stream\" "
    "id=\"viewer\">AGFzbQ==</script>\n<script type=\"application/octet-stream\" id=\"pictures\"></script>\n"
    "<script>start()</script></body></html>\n";

std::vector<uint8_t> unbase64(const std::string& text) {
    std::vector<uint8_t> out;
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        if (c == '=') break;
        bits = bits << 6 |
               uint32_t(std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/").find(c));
        // A byte is ready once 8 bits have gathered: two letters give 12 bits, one byte out and 4
        // left over. Bits left at the end are padding and are dropped.
        if ((count += 6) >= 8) out.push_back(uint8_t(bits >> (count -= 8)));
    }
    return out;
}

// What the page carries between the pictures element's tags.
std::string picturesText(const std::string& page) {
    // The page must contain this element, as a failed search is not caught.
    const std::string open = "id=\"pictures\">";
    size_t from = page.find(open) + open.size();
    return page.substr(from, page.find("</script>", from) - from);
}

TEST(WebShowPage, CarriesThePicturesByteForByteAndNothingElseChanges) {
    // The lengths cover the three remainders by 3, and so no, two and one padding sign.
    for (size_t n : {0, 1, 2, 3, 4, 5, 1000}) {
        std::vector<uint8_t> pictures(n);
        for (size_t i = 0; i < n; ++i) pictures[i] = uint8_t(i * 37 + 11);
        std::string why;
        std::string page = webShowPage(viewerPage, pictures, "vgashow", why);
        ASSERT_FALSE(page.empty()) << why;
        std::string text = picturesText(page);
        EXPECT_EQ(text.size(), (n + 2) / 3 * 4);
        EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
                  std::string::npos);
        EXPECT_EQ(unbase64(text), pictures) << n << " bytes";
        // Holds only because the title passed in is the one the page already has.
        EXPECT_EQ(page.substr(0, page.find(text)) + page.substr(page.find(text) + text.size()), viewerPage);
    }
}

TEST(WebShowPage, TitleIsTheShowsNameEscaped) {
    std::string why;
    std::string page = webShowPage(viewerPage, {1, 2, 3}, "Tom & \"Jerry\" <3", why);
    EXPECT_NE(page.find("<title>Tom &amp; &quot;Jerry&quot; &lt;3</title>"), std::string::npos) << page;
}

TEST(WebShowPage, RefusesWhatIsNoEmptyViewerPage) {
    std::string why;
    std::string withPictures = webShowPage(viewerPage, {1, 2, 3}, "vgashow", why);
    std::string noTitle = viewerPage;
    // 22 is the length of the whole title element.
    noTitle.replace(noTitle.find("<title>vgashow</title>"), 22, "");
    // In turn: no elements at all, pictures already present, no title, and everything twice.
    for (const std::string& page : {std::string("<html></html>"), withPictures, noTitle, viewerPage + viewerPage}) {
        why.clear();
        EXPECT_EQ(webShowPage(page, {1, 2, 3}, "x", why), "");
        EXPECT_FALSE(why.empty());
    }
}

TEST(WebShowPath, IsAnHtmlName) {
    for (const char* yes : {"show.html", "dir/Show.HTM", "./a.b.html"}) EXPECT_TRUE(isWebShowPath(yes)) << yes;
    // Only the ending of the last path component counts, and it needs its dot.
    for (const char* no : {"show", "html", "show.html.bak", "dir.html/show", "show.xhtml"})
        EXPECT_FALSE(isWebShowPath(no)) << no;
}

}  // namespace
