/*
 * Sets a listed face's flags in its record, then keeps the position so the next refresh can clear
 * just those.
 */
#include "catalogue/refresh_state.h"

#include <new>

#include "da3zor.h"
#include "db/font_database.h"

RefreshWorkingSet Refresh;

void NoteListedRecord(long position) {
  // A negative position would become a huge unsigned one in the cast below.
  if (position < 0) return;
  try {
    Refresh.Marked.push_back(static_cast<uint32_t>(position));
  } catch (const std::bad_alloc&) {
    Refresh.MarkedLost = true;  // the next refresh must visit every record
  }
}

void MarkListedFace(long position) {
  MarkRecordListed(position, Refresh.DatabaseMode != database_mode::Shared);
  NoteListedRecord(position);
}
