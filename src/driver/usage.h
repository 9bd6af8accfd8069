// SPDX-License-Identifier: MIT
#pragma once
// The conventions of a Unix program: --help, --version, and an option the
// program does not know. Answered before the platform starts, so that
// `vgashow --help | less` leaves the terminal to the pager.

// The status to end with when the first argument is one of these (its text
// already written), or -1 when it names a mode or a file.
int answerConventions(int argc, char** argv);

extern const char helpText[];
extern const char licenceNotice[];  // MIT, whole
