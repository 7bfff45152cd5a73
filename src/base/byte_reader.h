// Bounds-checked cursor over a byte buffer. Every read says whether it fitted;
// a read that does not fit leaves the cursor where it was.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

struct ByteReader {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t offset = 0;

  ByteReader() = default;
  ByteReader(const void* bytes, size_t length) : data(static_cast<const uint8_t*>(bytes)), size(length) {}

  size_t Remaining() const { return size - offset; }
  bool Fits(size_t n) const { return n <= size - offset; }
  bool Seek(size_t position) {
    if (position > size) return false;
    offset = position;
    return true;
  }
  bool Skip(size_t n) {
    if (!Fits(n)) return false;
    offset += n;
    return true;
  }
  bool Bytes(void* out, size_t n) {
    if (!Fits(n)) return false;
    if (n) std::memcpy(out, data + offset, n);
    offset += n;
    return true;
  }
  bool U8(uint8_t* v) {
    if (!Fits(1)) return false;
    *v = data[offset++];
    return true;
  }
  bool U16BE(uint16_t* v) {
    if (!Fits(2)) return false;
    *v = static_cast<uint16_t>((data[offset] << 8) | data[offset + 1]);
    offset += 2;
    return true;
  }
  bool S16BE(int16_t* v) {
    uint16_t u;
    if (!U16BE(&u)) return false;
    *v = static_cast<int16_t>(u);
    return true;
  }
  bool U32BE(uint32_t* v) {
    if (!Fits(4)) return false;
    *v = (uint32_t(data[offset]) << 24) | (uint32_t(data[offset + 1]) << 16) |
         (uint32_t(data[offset + 2]) << 8) | uint32_t(data[offset + 3]);
    offset += 4;
    return true;
  }
  bool U16LE(uint16_t* v) {
    if (!Fits(2)) return false;
    *v = static_cast<uint16_t>(data[offset] | (data[offset + 1] << 8));
    offset += 2;
    return true;
  }
  bool S16LE(int16_t* v) {
    uint16_t u;
    if (!U16LE(&u)) return false;
    *v = static_cast<int16_t>(u);
    return true;
  }
  bool U32LE(uint32_t* v) {
    if (!Fits(4)) return false;
    *v = uint32_t(data[offset]) | (uint32_t(data[offset + 1]) << 8) |
         (uint32_t(data[offset + 2]) << 16) | (uint32_t(data[offset + 3]) << 24);
    offset += 4;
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
