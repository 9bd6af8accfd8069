// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A web show: the web viewer page (vgashow.html: the viewer compiled to
// WebAssembly, with its script, all inline) with the pictures put inside it
// as a self-contained show carries them, FORM after FORM, in base64.
#include <cstdint>
#include <string>
#include <vector>

// NAME.html or NAME.htm, in any case.
bool isWebShowPath(const std::string& path);

// The page beside this program (or, installed, in ../share/vgashow), unless
// $MKSHOW_WEB_VIEWER names another.
std::string defaultWebViewerPath();

// The page with the pictures inside and `title` as its title; empty, with
// why set, when `page` is no web viewer page.
std::string webShowPage(const std::string& page, const std::vector<uint8_t>& pictures, const std::string& title,
                        std::string& why);

// Whether the file at path is a web show or the web viewer page itself (an
// existing one mkshow may replace): its top holds the viewer's element.
bool isWebShow(const std::string& path);

// Builds the show in workDir (a folder of the user's alone, beside the show)
// from the page and the pictures, and renames it over showPath once every
// byte is on the disk.
bool makeWebShow(const std::string& pagePath, const std::string& workDir, const std::string& showPath,
                 const std::vector<std::string>& pictures, std::string& why);
