// Walks over the catalogue for callers: every face, one family's faces, or one entry per
// family; and the rules of which records these walks and the cursor show.
#pragma once
#include <cstdint>

#include "da3zor_fdb.h"

// Shown by enumeration and the cursor: not deleted, and neither discarded nor hidden
// unless the face is installed.
bool IsVisible(const FontRecord& record);

// A record the info lookup and the metrics may answer with: neither discarded nor hidden,
// whatever its installed state. The caller compares the family key.
bool IsLookupCandidate(const FontRecord& record);

// Every visible record whose format matches formatMask (low 8 bits), in array order,
// described at level without a live check and handed to callback until it answers 0.
// The callback's last answer; 0 when it never ran; -1 when a description failed. The
// caller runs the installed-state refresh first.
int32_t EnumerateFaces(int32_t level, uint32_t formatMask, EnumCallback callback, uint32_t value);

// With familyName: that family's visible faces of the matching formats, each with a live
// installed check. Without: one entry per run of adjacent visible records of the same
// family and format (the caller runs the refresh first). Without the Type 1 manager no
// Type 1 format matches. The callback's last answer; 0 when it never ran; -1 when a
// description failed.
int32_t EnumerateFamilies(const char* familyName, int32_t level, uint32_t formatMask, EnumCallback callback,
                          uint32_t value);
