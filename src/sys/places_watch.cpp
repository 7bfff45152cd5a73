#include "sys/places_watch.h"

#include <new>
#include <utility>

#include "base/fault.h"
#include "sys/files.h"
#include "sys/pool_work.h"
#include "sys/syscalls.h"

namespace {
PlacesSeen LookNow(const RegistryChangeWatch& keys, const std::vector<std::string>& paths) {
  PlacesSeen seen;
  seen.keysChanged = keys.Changed();
  seen.stamps.resize(paths.size());
  for (size_t i = 0; i < paths.size(); ++i) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    seen.stamps[i].present = !paths[i].empty() && FileAttributeData(paths[i].c_str(), &data);
    if (seen.stamps[i].present) seen.stamps[i].written = data.ftLastWriteTime;
  }
  Sys.GetSystemTimeAsFileTime(&seen.takenAt);
  return seen;
}
}  // namespace

// A look ahead: taken on the pool's thread, kept until the caller takes it.
struct PlacesWatch::Ahead {
  PoolWork work;
  const RegistryChangeWatch* keys = nullptr;
  std::vector<std::string> paths;
  PlacesSeen seen;
  bool pending = false;  // started, not taken yet
  bool ok = false;       // the look ended without running out of memory
  static void Run(void* self) {
    auto* ahead = static_cast<Ahead*>(self);
    ahead->ok = Guarded(false, [&] {
      ahead->seen = LookNow(*ahead->keys, ahead->paths);
      return true;
    });
  }
};

PlacesWatch::PlacesWatch() = default;

PlacesWatch::~PlacesWatch() { Settle(); }

PlacesWatch::PlacesWatch(PlacesWatch&& other) noexcept { *this = std::move(other); }

PlacesWatch& PlacesWatch::operator=(PlacesWatch&& other) noexcept {
  if (this == &other) return *this;
  // Neither look may still use what it was given while the watch moves or closes.
  Settle();
  other.Settle();
  ahead_ = std::move(other.ahead_);
  keys_ = std::move(other.keys_);
  return *this;
}

bool PlacesWatch::WatchKeys(const HKEY* roots, size_t rootCount, const char* keyName) {
  Settle();
  return keys_.Watch(roots, rootCount, keyName);
}

void PlacesWatch::LookAhead(const std::vector<std::string>& paths) {
  Settle();
  // The pool is set up at the first look ahead; a shortage of memory leaves the looks to Look.
  if (!ahead_) ahead_.reset(new (std::nothrow) Ahead);
  if (!ahead_ || !ahead_->work.Ready(&Ahead::Run, ahead_.get())) return;
  if (!Guarded(false, [&] {
        ahead_->paths = paths;
        return true;
      }))
    return;
  ahead_->keys = &keys_;
  ahead_->ok = false;
  ahead_->pending = true;
  ahead_->work.Submit();
}

PlacesSeen PlacesWatch::Look(const std::vector<std::string>& paths) {
  if (ahead_ && ahead_->pending) {
    Settle();
    if (ahead_->ok && ahead_->paths == paths) return std::move(ahead_->seen);
  }
  return LookNow(keys_, paths);
}

void PlacesWatch::Settle() {
  if (!ahead_ || !ahead_->pending) return;
  ahead_->work.Wait();
  ahead_->pending = false;
}
