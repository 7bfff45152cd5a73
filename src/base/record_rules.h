// Rules on a catalogue record's own fields that several modules apply.
#pragma once
#include <cstdint>

#include "da3zor_fdb.h"

// Discarded or Hidden: a face that the main application keeps aside. No lookup answers
// with it, and the walks show it only while it is installed.
inline bool IsShelved(const FontRecord& r) {
  return (r.Flags & (record_flags::Discarded | record_flags::Hidden)) != 0;
}

// The face's metrics checksum, as descriptions, info lookups and the metrics report it
// (modulo 2^32).
inline uint32_t MetricsChecksumOf(const FontRecord& r) { return r.WidthChecksum + r.KernChecksum; }
