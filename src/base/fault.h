// The one internal failure signal and the guard that turns faults into result codes.
#pragma once
#include <cstdint>
#include <exception>
#include <utility>

// Raised by inner steps for short reads and other failures they do not handle themselves.
struct InternalFailure : std::exception {
  const char* what() const noexcept override { return "internal failure"; }
};

[[noreturn]] inline void RaiseFailure() { throw InternalFailure(); }

// Runs body; any exception (the internal failure, bad_alloc, anything else) becomes faultValue.
// Nothing is rolled back.
template <typename R, typename Body>
R Guarded(R faultValue, Body&& body) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (...) {
    return faultValue;
  }
}
