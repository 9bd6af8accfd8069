// SPDX-License-Identifier: MIT
#pragma once
// The order a person expects of names in a folder: img2 before img10.
#include <string>

// Digit runs compare as numbers (leading zeros aside), the rest without
// regard to the case of A to Z; names equal that way fall back to bytes.
bool naturalLess(const std::string& a, const std::string& b);
