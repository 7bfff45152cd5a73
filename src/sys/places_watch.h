// The places that the discovery of a face reads, watched for change in one look: the Fonts
// keys through a registry watch, and files and folders through their last-write times. A
// look can be started ahead on a thread of the watch's own pool, so that its requests
// overlap the caller's work; before Windows Vista (no pool) it is taken when asked for.
#pragma once
#include <windows.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "sys/registry.h"

struct PlaceStamp {
  bool present = false;
  FILETIME written = {0, 0};
  bool operator==(const PlaceStamp& o) const {
    return present == o.present && (!present || (written.dwLowDateTime == o.written.dwLowDateTime &&
                                                  written.dwHighDateTime == o.written.dwHighDateTime));
  }
};

// What one look saw.
struct PlacesSeen {
  bool keysChanged = true;         // since the keys were watched (or they are not watched)
  std::vector<PlaceStamp> stamps;  // of the paths, in their order
  FILETIME takenAt = {0, 0};       // the system's time once the stamps were taken
};

class PlacesWatch {
 public:
  PlacesWatch();
  // A look in flight ends before the watch goes.
  ~PlacesWatch();
  PlacesWatch(PlacesWatch&& other) noexcept;
  PlacesWatch& operator=(PlacesWatch&& other) noexcept;

  // Watches keyName under each of roots afresh (RegistryChangeWatch::Watch); a look in
  // flight ends first.
  bool WatchKeys(const HKEY* roots, size_t rootCount, const char* keyName);
  // Starts a look at the keys and at paths (files, or folders named without their closing
  // backslash) on the pool's thread. Nothing where the system has no pool.
  void LookAhead(const std::vector<std::string>& paths);
  // The look started ahead at the same paths, once it ended; otherwise one taken now.
  // (bad_alloc when memory runs short.)
  PlacesSeen Look(const std::vector<std::string>& paths);
  // Returns once no look is in flight (a look not taken is dropped).
  void Settle();

 private:
  struct Ahead;
  std::unique_ptr<Ahead> ahead_;
  RegistryChangeWatch keys_;
};
