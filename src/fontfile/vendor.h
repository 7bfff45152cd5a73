// Vendor detection: which of the twelve vendors of the string table a notice names.
#pragma once
#include <cstdint>

constexpr uint8_t kNoVendor = 255;
constexpr int kVendorCount = 12;

// The vendor table: names[n - 1] is vendor n (string resource 100 + n), at most 63 characters.
struct VendorNames {
  char names[kVendorCount][64];
};

// First vendor n = 1..12 whose name occurs in text (exact bytes); kNoVendor when none.
uint8_t DetectVendorInText(const char* text, const VendorNames& vendors);
