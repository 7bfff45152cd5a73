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

// The screen's device context, released on scope exit; any display DC lists the same fonts,
// so a memory DC stands in where the screen's cannot be had.
class ListingDC {
 public:
  ListingDC() : screen_(Sys.GetDC(nullptr)), dc_(screen_ ? screen_ : Sys.CreateCompatibleDC(nullptr)) {}
  ~ListingDC() {
    if (screen_)
      Sys.ReleaseDC(nullptr, screen_);
    else if (dc_)
      Sys.DeleteDC(dc_);
  }
  ListingDC(const ListingDC&) = delete;
  ListingDC& operator=(const ListingDC&) = delete;
  HDC Get() const { return dc_; }

 private:
  HDC screen_;
  HDC dc_;
};
}  // namespace

std::vector<ListedFace> ListFamilyFaces(const char* familyName, size_t maxFaces) {
  std::vector<ListedFace> faces;
  if (!familyName || !familyName[0]) return faces;
  Listing listing{&faces, maxFaces, false};
  ListingDC screen;
  Sys.EnumFontFamiliesA(screen.Get(), familyName, CollectFace, reinterpret_cast<LPARAM>(&listing));
  if (listing.failed) throw std::bad_alloc();
  return faces;
}
