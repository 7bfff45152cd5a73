// The two guards that turn faults into result codes. Running out of memory (std::bad_alloc)
// is the one failure that inner steps raise instead of answering a code; everything else
// is a result code.
#pragma once
#include <new>
#include <utility>

// An inner operation that answers a fault code of its own: running out of memory inside
// body becomes faultValue. Nothing is rolled back. Any other exception is a programming
// error and goes on to the nearest fault guard.
template <typename R, typename Body>
R Guarded(R faultValue, Body&& body) {
  try {
    return std::forward<Body>(body)();
  } catch (const std::bad_alloc&) {
    return faultValue;
  }
}

// Where nothing may pass: the export frame, each face of a refresh, each path of a list,
// and every callback that the system or the caller runs. Any exception becomes faultValue.
template <typename R, typename Body>
R FaultGuard(R faultValue, Body&& body) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (...) {
    return faultValue;
  }
}
