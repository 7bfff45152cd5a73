// The working set of the refresh, owned by the catalogue: what one refresh counts and
// marks, and what the last complete refresh left marked; and the marking of listed faces,
// which the refresh and the entering of installed faces share. Only the catalogue's
// sources include this header.
#pragma once
#include <cstdint>
#include <vector>

struct RefreshWorkingSet {
  uint32_t ChangeCount = 0;     // records entered during the refresh
  int32_t DatabaseMode = 0;     // whose installed flags the records carry
  // The positions of the records this refresh marked; after a complete refresh, with the
  // records' version then, so that the next one clears only these when nothing else
  // changed the records in between.
  std::vector<uint32_t> Marked;
  bool MarkedComplete = false;
  bool MarkedLost = false;  // a position could not be kept
  bool MarkedClearsInstalled = false;
  uint32_t MarkedVersion = 0;
};
extern RefreshWorkingSet Refresh;

// The refresh set SystemListed or Installed of the record at position.
void NoteListedRecord(long position);

// A face Windows lists and the database holds (the record at position): SystemListed,
// and Installed outside the shared mode.
void MarkListedFace(long position);
