// The Printer Font Metrics (".pfm") file of a Type 1 font (pure code over its bytes).
#pragma once
#include <cstddef>
#include <cstdint>

#include "da3zor_fdb.h"
#include "fontfile/reader_env.h"

constexpr size_t kMinMetricsFileSize = 199;  // 147-byte header with extension + 52-byte ETM

struct MetricsParse {
  // The notice names Adobe and the record has an outline file: the vendor must come
  // from the outline file's own notice, which only the caller can open.
  bool vendorFromOutline = false;
};

// Fills the record's names, keys, weight, italic flag, style class, vendor (from the
// metrics notice), width and kerning checksums, average width and coverage from the
// whole metrics file held in data. False when the file is not a usable PostScript
// metrics file; the record may then be partly filled and is to be discarded.
// Names longer than their fields are cut: the family name to 31 characters, the
// PostScript name to 63.
bool ParseType1Metrics(const uint8_t* data, size_t size, const ReaderEnv& env, FontFileRecord* record,
                       MetricsParse* parse);
