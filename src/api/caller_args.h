// The caller's arguments as the exports take them: each copied into the library's own
// memory through the guarded operations of sys/caller_memory, the work done on the
// copies, the results copied back out. A false answer means the caller's memory cannot
// be used; the export then answers its fault code and does no work.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/fault.h"
#include "da3zor.h"
#include "install/disk_prompt.h"
#include "sys/caller_memory.h"

// A caller's text, or none.
class CallerText {
 public:
  // Copies the whole text in; null stays null. False when it cannot be read to its NUL.
  bool Take(const char* text) {
    present_ = text != nullptr;
    return !present_ || ReadCallerText(text, kWholeText, &text_);
  }
  const char* get() const { return present_ ? text_.c_str() : nullptr; }

 private:
  bool present_ = false;
  std::string text_;
};

// The disk-prompt text of the install exports: null (the library's own text) and
// GX_NEVER_PROMPT stay as they are; a caller's text is copied as far as a prompt shows it.
// A text that cannot be read becomes kUnreadablePromptText: the installation goes on, and
// only a prompt that needs the text answers a fault.
class CallerPromptText {
 public:
  void Take(const char* text) {
    if (!text || text == GX_NEVER_PROMPT)
      kept_ = text;
    else
      kept_ = ReadCallerText(text, kMostPromptChars, &text_) ? text_.c_str() : kUnreadablePromptText;
  }
  const char* get() const { return kept_; }

 private:
  const char* kept_ = nullptr;
  std::string text_;
};

// A caller's list of texts ended by an empty one, or none. An offset into the copy is the
// same offset into the caller's list.
class CallerTextList {
 public:
  bool Take(const char* list) {
    present_ = list != nullptr;
    return !present_ || ReadCallerTextList(list, &list_);
  }
  const char* get() const { return present_ ? list_.data() : nullptr; }

 private:
  bool present_ = false;
  std::string list_;
};

// A caller's buffer that the library reads and writes: records, an array of them, or the
// first bytes of one. Taken in whole, its pages judged writable, before any work, so that a
// buffer that could not take the results is refused before anything changes; Return()
// writes it back. A buffer the work leaves alone is written back as it was.
template <typename T>
class CallerBuffer {
 public:
  // bytes from caller (null stays null).
  bool Take(T* caller, size_t bytes) {
    caller_ = caller;
    bytes_ = bytes;
    // Zeroed, with room for a partial last record and never empty.
    own_.assign(bytes / sizeof(T) + 1, T{});
    return !caller_ || CopyFromWritableCaller(own_.data(), caller_, bytes_);
  }
  // count records (a count below 1 is none); null is refused when any record is asked for.
  bool TakeArray(T* caller, int32_t count) {
    size_t bytes = 0;
    if (!CallerArrayBytes(count, sizeof(T), &bytes) || (!caller && bytes)) return false;
    return Take(caller, bytes);
  }
  T* get() { return caller_ ? own_.data() : nullptr; }
  bool Return() const { return !caller_ || CopyToCaller(caller_, own_.data(), bytes_); }

 private:
  T* caller_ = nullptr;
  size_t bytes_ = 0;
  std::vector<T> own_;
};

// Writes size bytes of own at offset into the caller's record at caller, only when the whole
// record may be written (judged without writing it): a record that cannot take all of its
// results takes none. False when nothing was written (null, or not writable).
template <typename T>
bool WriteIntoCallerRecord(T* caller, size_t offset, const void* own, size_t size) {
  if (!caller || !IsWritableCaller(caller, sizeof(T))) return false;
  return CopyToCaller(reinterpret_cast<char*>(caller) + offset, own, size);
}

// Runs work on the copies, then writes every buffer back, whatever the work answered: what
// it stored before a fault stays, as it would have in the caller's own memory. A fault of
// the work answers faultValue; a buffer that no longer takes its bytes too.
template <typename Work, typename... Buffers>
int32_t WorkOnCopies(int32_t faultValue, Work&& work, const Buffers&... buffers) {
  int32_t code = FaultGuard<int32_t>(faultValue, std::forward<Work>(work));
  bool returned = (buffers.Return() & ... & true);
  return returned ? code : faultValue;
}

// The bytes of a FontDescription that a description at level fills: all of them at
// level 2, the basic part otherwise.
inline size_t DescriptionBytes(int32_t level) { return level == 2 ? sizeof(FontDescription) : kDescriptionBasicSize; }

// A caller's callback may be called: none, or one that points into code.
inline bool CallableOrNone(const void* callback) { return !callback || IsExecutableMemory(callback); }
