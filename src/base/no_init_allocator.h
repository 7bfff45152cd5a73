// An allocator whose vectors grow without zeroing what they add: resize() leaves new
// elements of trivial types as the memory holds them. For blocks that a read fills at
// once, where zeroing first would touch every byte one more time.
#pragma once
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

template <typename T>
struct NoInitAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = NoInitAllocator<U>;
  };
  NoInitAllocator() = default;
  template <typename U>
  NoInitAllocator(const NoInitAllocator<U>&) noexcept {}

  // Default-initialisation: nothing is written for a trivial type.
  template <typename U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible<U>::value) {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
