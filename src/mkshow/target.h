// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The kind of machine a show is for ("linux-x86_64", "linux-arm64"), and the
// viewer a show for it is made from.
#include <string>

// The name of the machine a viewer runs on, from its ELF header; empty when
// the file is no viewer for Linux on a machine named here.
std::string viewerMachine(const std::string& viewerPath);

// The machine mkshow itself runs on.
std::string thisMachine();

// The folder mkshow's own file is in, where it looks for viewers; "." when
// the system does not say.
std::string ownDirectory();

bool knownMachine(const std::string& machine);

// The viewer for machine: for this machine $MKSHOW_VIEWER when set, else
// vgashow beside mkshow; then vgashow-linux-... beside mkshow or in dist/
// beside the folder mkshow is in (what make dist makes). Empty when none is
// there; `looked` then says where it looked.
std::string findViewer(const std::string& machine, std::string& looked);
