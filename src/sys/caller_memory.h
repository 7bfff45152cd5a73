// Reading and writing memory that a caller of the library handed in. A pointer from
// outside may point anywhere: every operation here survives memory that is unmapped,
// released, inaccessible, read-only or a guard page, and answers false instead of ending
// the process. What the pages allow is asked of the system first, so a guard page is never
// touched (it stays armed for its owner) and a caller's bytes are written only to store
// results.
// These are the only operations that touch a caller's memory; everything else works on
// the library's own copies. Safe for any thread; the fault handler they rely on is set
// up on first use and taken away by ReleaseCallerMemoryGuard.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Copies size bytes from the caller's memory at from into own. False when any of them
// cannot be read (own then holds the bytes before the first page that could not).
bool CopyFromCaller(void* own, const void* from, size_t size);

// Copies size bytes of own into the caller's memory at to. False when any of them cannot
// be written (the bytes before the first page that cannot are written).
bool CopyToCaller(void* to, const void* own, size_t size);

// True when the size bytes at at may all be written, judged by the pages' protection
// without writing any of them.
bool IsWritableCaller(const void* at, size_t size);

// As CopyFromCaller, when the caller's bytes may also be written (IsWritableCaller), so
// that an operation can refuse a buffer it could not return its results into before it
// does any work.
bool CopyFromWritableCaller(void* own, const void* from, size_t size);

// The caller's NUL-terminated text at text, copied into out: up to its NUL, at most
// maxChars characters (the bytes past them are not read). False when text is null or
// a byte before its end cannot be read.
bool ReadCallerText(const char* text, size_t maxChars, std::string* out);
constexpr size_t kWholeText = SIZE_MAX;

// A caller's list of NUL-terminated texts ended by an empty one, copied byte for byte
// (each text's NUL and the final NUL included), so that an offset into out is the same
// offset into the caller's list. False when list is null or cannot be read to its end.
bool ReadCallerTextList(const char* list, std::string* out);

// Bytes of count elements of elementSize bytes (a count below 1 is no element); false
// when they would exceed what a 32-bit address space can hold.
bool CallerArrayBytes(int32_t count, size_t elementSize, size_t* bytes);

// True when address lies in committed memory that may be executed: a caller's
// callback is called only then.
bool IsExecutableMemory(const void* address);

// Takes the fault handler away again (process detach: the handler's code goes with
// the module).
void ReleaseCallerMemoryGuard();
