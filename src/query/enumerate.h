// Walks over the catalogue for callers: every face, one family's faces, or one entry per
// family; and the rules of which records these walks and the cursor show.
#pragma once
#include <cstdint>

#include "da3zor.h"

// The installed-state refresh that some walks run first. The caller hands it in: it lives
// with the catalogue, which this module does not depend on. May be null (no refresh).
using RefreshFn = void (*)();

// Shown by enumeration and the cursor: not deleted, and neither discarded nor hidden
// unless the face is installed.
bool IsVisible(const FontRecord& record);

// A record the info lookup and the metrics may answer with: neither discarded nor hidden,
// whatever its installed state. The caller compares the family key.
bool IsLookupCandidate(const FontRecord& record);

// Every visible record whose format matches formatMask (low 8 bits), in array order,
// described at level without a live check and handed to callback until it answers 0.
// Runs refresh first. The callback's last answer; 0 when it never ran; -1 on a fault.
int32_t EnumerateFaces(int32_t level, uint32_t formatMask, EnumCallback callback, uint32_t value,
                       RefreshFn refresh);

// With familyName: that family's visible faces of the matching formats, each with a live
// installed check (no refresh). Without: refresh, then one entry per run of adjacent
// visible records of the same family and format. Without the Type 1 manager no Type 1
// format matches. The callback's last answer; 0 when it never ran; -1 on a fault.
int32_t EnumerateFamilies(const char* familyName, int32_t level, uint32_t formatMask, EnumCallback callback,
                          uint32_t value, RefreshFn refresh);
