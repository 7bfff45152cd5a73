#include "sys/listed_faces.h"

#include <cstring>
#include <new>

#include "sys/handles.h"

namespace {
struct Listing {
  std::vector<ListedFace>* faces;
  size_t maxFaces;
  bool failed;
};

int CALLBACK CollectFace(const LOGFONTA* font, const TEXTMETRICA* metrics, DWORD fontType, LPARAM param) {
  auto* listing = reinterpret_cast<Listing*>(param);
  // No exception may unwind through GDI: a failure ends the listing.
  try {
    ListedFace face;
    std::memset(&face, 0, sizeof face);
    // EnumFontFamiliesA hands an ENUMLOGFONTA and a NEWTEXTMETRICA behind these pointers.
    if (font) std::memcpy(&face.font, font, sizeof face.font);
    if (metrics) std::memcpy(&face.metrics, metrics, sizeof face.metrics);
    face.fontType = fontType;
    listing->faces->push_back(face);
  } catch (...) {
    listing->failed = true;
    return 0;
  }
  return listing->maxFaces == 0 || listing->faces->size() < listing->maxFaces;
}
}  // namespace

std::vector<ListedFace> ListFamilyFaces(const char* familyName, size_t maxFaces) {
  std::vector<ListedFace> faces;
  if (!familyName || !familyName[0]) return faces;
  Listing listing{&faces, maxFaces, false};
  ScreenDC screen;
  Sys.EnumFontFamiliesA(screen.Get(), familyName, CollectFace, reinterpret_cast<LPARAM>(&listing));
  if (listing.failed) throw std::bad_alloc();
  return faces;
}
