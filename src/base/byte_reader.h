// Bounds-checked reads of numbers from bytes: the one way the parsers read a field.
//  - ByteReader: a cursor over a buffer. Every read says whether it fitted; a read that
//    does not fit leaves the cursor where it was. The answers are [[nodiscard]]: a read
//    whose answer is not wanted says so (for instance through a frame, below).
//  - ByteFrame<N>: N bytes whose size was checked once (by the type of the array it views,
//    or by ByteReader::Frame); fields are then read at named offsets that the compiler
//    checks against N, so they cannot fail.
// Big-endian for sfnt files, little-endian for PFM, PFB and database files.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace byte_order {
inline uint16_t U16BE(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
inline uint32_t U32BE(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
inline uint16_t U16LE(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t U32LE(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
}  // namespace byte_order

template <size_t N>
class ByteFrame {
 public:
  // Until a reader hands it bytes, a frame reads as N zero bytes.
  ByteFrame() : data_(kZeros) {}
  explicit ByteFrame(const uint8_t (&bytes)[N]) : data_(bytes) {}

  template <size_t At>
  [[nodiscard]] uint8_t U8() const {
    static_assert(At + 1 <= N, "field lies outside the frame");
    return data_[At];
  }
  template <size_t At>
  [[nodiscard]] uint16_t U16BE() const {
    static_assert(At + 2 <= N, "field lies outside the frame");
    return byte_order::U16BE(data_ + At);
  }
  template <size_t At>
  [[nodiscard]] int16_t S16BE() const {
    return static_cast<int16_t>(U16BE<At>());
  }
  template <size_t At>
  [[nodiscard]] uint32_t U32BE() const {
    static_assert(At + 4 <= N, "field lies outside the frame");
    return byte_order::U32BE(data_ + At);
  }
  template <size_t At>
  [[nodiscard]] uint16_t U16LE() const {
    static_assert(At + 2 <= N, "field lies outside the frame");
    return byte_order::U16LE(data_ + At);
  }
  template <size_t At>
  [[nodiscard]] int16_t S16LE() const {
    return static_cast<int16_t>(U16LE<At>());
  }
  template <size_t At>
  [[nodiscard]] uint32_t U32LE() const {
    static_assert(At + 4 <= N, "field lies outside the frame");
    return byte_order::U32LE(data_ + At);
  }
  template <size_t At, size_t Count>
  void Bytes(void* out) const {
    static_assert(At + Count <= N, "field lies outside the frame");
    std::memcpy(out, data_ + At, Count);
  }

 private:
  friend struct ByteReader;
  struct Checked {};
  ByteFrame(const uint8_t* checked, Checked) : data_(checked) {}
  static constexpr uint8_t kZeros[N] = {};
  const uint8_t* data_;
};

struct ByteReader {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t offset = 0;

  ByteReader() = default;
  ByteReader(const void* bytes, size_t length) : data(static_cast<const uint8_t*>(bytes)), size(length) {}

  size_t Remaining() const { return size - offset; }
  bool Fits(size_t n) const { return n <= size - offset; }
  [[nodiscard]] bool Seek(size_t position) {
    if (position > size) return false;
    offset = position;
    return true;
  }
  [[nodiscard]] bool Skip(size_t n) {
    if (!Fits(n)) return false;
    offset += n;
    return true;
  }
  [[nodiscard]] bool Bytes(void* out, size_t n) {
    if (!Fits(n)) return false;
    if (n) std::memcpy(out, data + offset, n);
    offset += n;
    return true;
  }
  // The next N bytes as a frame, checked once; the cursor moves past them.
  template <size_t N>
  [[nodiscard]] bool Frame(ByteFrame<N>* frame) {
    if (!Fits(N)) return false;
    *frame = ByteFrame<N>(data + offset, typename ByteFrame<N>::Checked{});
    offset += N;
    return true;
  }
  [[nodiscard]] bool U8(uint8_t* v) {
    if (!Fits(1)) return false;
    *v = data[offset++];
    return true;
  }
  [[nodiscard]] bool U16BE(uint16_t* v) { return Number<2>(v, byte_order::U16BE); }
  [[nodiscard]] bool S16BE(int16_t* v) {
    uint16_t u;
    if (!U16BE(&u)) return false;
    *v = static_cast<int16_t>(u);
    return true;
  }
  [[nodiscard]] bool U32BE(uint32_t* v) { return Number<4>(v, byte_order::U32BE); }
  [[nodiscard]] bool U16LE(uint16_t* v) { return Number<2>(v, byte_order::U16LE); }
  [[nodiscard]] bool S16LE(int16_t* v) {
    uint16_t u;
    if (!U16LE(&u)) return false;
    *v = static_cast<int16_t>(u);
    return true;
  }
  [[nodiscard]] bool U32LE(uint32_t* v) { return Number<4>(v, byte_order::U32LE); }

 private:
  template <size_t Width, typename T>
  bool Number(T* v, T (*load)(const uint8_t*)) {
    if (!Fits(Width)) return false;
    *v = load(data + offset);
    offset += Width;
    return true;
  }
};

// Little-endian stores for building images (no alignment assumptions).
inline void StoreU16LE(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void StoreU32LE(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}
