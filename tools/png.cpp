// PNG files of 24-bit pictures: zlib with deflate's fixed codes and a small LZ77 search,
// which takes a dialog's flat colours to a few per cent of their raw size.
#include "png.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace gxfont {
namespace {

// Passing an earlier result as crc continues the checksum over further data, because the inversion
// at the start undoes the one at the end.
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// Reducing after every byte keeps both sums below 65521, so each fits its 16-bit half. Bytes 1 and
// 2 give a = 4 and b = 6, so 0x00060004.
uint32_t Adler32(const std::vector<uint8_t>& data) {
  uint32_t a = 1, b = 0;
  for (uint8_t byte : data) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  return (b << 16) | a;
}

// Fills each byte from its lowest bit upwards. It does not own the vector, which must outlive it.
// Flush pads the last byte with zeros and must come before whole bytes are appended directly.
class BitWriter {
 public:
  explicit BitWriter(std::vector<uint8_t>* out) : out_(out) {}
  void Bits(uint32_t value, int count) {  // least significant bit first
    for (int i = 0; i < count; ++i) Bit((value >> i) & 1);
  }
  void Code(uint32_t code, int length) {  // Huffman codes go most significant bit first
    for (int i = length - 1; i >= 0; --i) Bit((code >> i) & 1);
  }
  void Flush() {
    if (used_) out_->push_back(current_);
    current_ = 0;
    used_ = 0;
  }

 private:
  void Bit(uint32_t bit) {
    current_ |= static_cast<uint8_t>(bit << used_);
    if (++used_ == 8) Flush();
  }
  std::vector<uint8_t>* out_;
  uint8_t current_ = 0;
  int used_ = 0;
};

// Deflate's fixed code: literals are 0 to 255, 256 ends the block, 257 and up are match lengths.
// Literal 65 becomes 0x71 in 8 bits, literal 200 becomes 0x1C8 in 9.
void Symbol(BitWriter& w, int symbol) {
  if (symbol < 144) w.Code(0x30 + symbol, 8);
  else if (symbol < 256) w.Code(0x190 + symbol - 144, 9);
  else if (symbol < 280) w.Code(symbol - 256, 7);
  else w.Code(0xC0 + symbol - 280, 8);
}

// Base values and extra bits of deflate's length (257..285) and distance (0..29) codes.
constexpr uint16_t kLengthBase[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                    31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
// Goes index by index with kLengthBase: index 8 has base 11 and one extra bit, so it covers
// lengths 11 and 12.
constexpr uint8_t kLengthExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t kDistanceBase[] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                                      193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistanceExtra[] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Needs a length of 3 to 258 and a distance of 1 to 32768; smaller values would run off the front
// of the tables. Length 20 at distance 100 gives l = 12, symbol 269 with extra value 1 in 2 bits,
// then d = 13 with 3 in 5 bits.
void Match(BitWriter& w, int length, int distance) {
  int l = 28;
  while (kLengthBase[l] > length) --l;
  Symbol(w, 257 + l);
  w.Bits(length - kLengthBase[l], kLengthExtra[l]);
  int d = 29;
  while (kDistanceBase[d] > distance) --d;
  w.Code(d, 5);
  w.Bits(distance - kDistanceBase[d], kDistanceExtra[d]);
}

std::vector<uint8_t> Deflate(const std::vector<uint8_t>& data) {
  std::vector<uint8_t> out = {0x78, 0x01};  // zlib header: deflate, 32 KiB window
  BitWriter w(&out);
  w.Bits(1, 1);  // the one and last block
  w.Bits(1, 2);  // fixed codes
  constexpr int kWindow = 32768, kMaxMatch = 258, kHashSize = 1 << 15;
  // head holds the latest position for each hash, previous links a position to the one before it
  // with the same hash, and -1 ends the chain.
  std::vector<int> head(kHashSize, -1), previous(data.size(), -1);
  // Reads three bytes, so callers first check that i + 3 stays within the data. Collisions do no
  // harm, as the search compares the bytes themselves.
  auto hash = [&](size_t i) { return ((data[i] << 10) ^ (data[i + 1] << 5) ^ data[i + 2]) & (kHashSize - 1); };
  size_t i = 0;
  while (i < data.size()) {
    int bestLength = 0, bestDistance = 0;
    if (i + 3 <= data.size()) {
      int h = hash(i);
      int limit = static_cast<int>(std::min<size_t>(kMaxMatch, data.size() - i));
      // Limits the time spent where many positions share a hash, as in flat colour. A longer match
      // may be missed, but the output stays correct.
      int tries = 32;
      for (int j = head[h]; j >= 0 && static_cast<int>(i) - j <= kWindow && tries-- > 0; j = previous[j]) {
        // A match may run past i into the bytes it produces itself: 100 equal bytes become one
        // literal and a match of length 99 at distance 1.
        int length = 0;
        while (length < limit && data[j + length] == data[i + length]) ++length;
        // The chain runs from newest to oldest, so on equal length the nearest match is kept,
        // which never needs more extra bits.
        if (length > bestLength) {
          bestLength = length;
          bestDistance = static_cast<int>(i) - j;
          if (length == limit) break;
        }
      }
    }
    size_t step = bestLength >= 3 ? bestLength : 1;
    if (bestLength >= 3) Match(w, bestLength, bestDistance);
    else Symbol(w, data[i]);
    // Positions inside a match enter the chains too, so later matches can start there. The last
    // two positions have no three bytes to hash and are only stepped over.
    for (size_t k = 0; k < step; ++k, ++i) {
      if (i + 3 > data.size()) continue;
      int h = hash(i);
      previous[i] = head[h];
      head[h] = static_cast<int>(i);
    }
  }
  // The end-of-block symbol, then padding to a whole byte, because the checksum after it starts on
  // a byte boundary. It covers the uncompressed data, high byte first.
  Symbol(w, 256);
  w.Flush();
  uint32_t adler = Adler32(data);
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(adler >> shift));
  return out;
}

// The size counts the data alone, while the checksum covers the four letters of kind and the data;
// that is why start is taken after the size.
void Chunk(std::vector<uint8_t>* png, const char* kind, const std::vector<uint8_t>& data) {
  uint32_t size = static_cast<uint32_t>(data.size());
  for (int shift = 24; shift >= 0; shift -= 8) png->push_back(static_cast<uint8_t>(size >> shift));
  size_t start = png->size();
  png->insert(png->end(), kind, kind + 4);
  png->insert(png->end(), data.begin(), data.end());
  uint32_t crc = Crc32(png->data() + start, png->size() - start);
  for (int shift = 24; shift >= 0; shift -= 8) png->push_back(static_cast<uint8_t>(crc >> shift));
}

}  // namespace

// rgb must hold width * height * 3 bytes: rows from top to bottom, red, green, blue, with no
// padding between rows.
std::vector<uint8_t> EncodePng(int width, int height, const std::vector<uint8_t>& rgb) {
  // Each row starts with its filter: 1 (the difference to the pixel on the left), which
  // turns runs of one colour into runs of zeros.
  std::vector<uint8_t> raw;
  raw.reserve(static_cast<size_t>(height) * (width * 3 + 1));
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = rgb.data() + static_cast<size_t>(y) * width * 3;
    raw.push_back(1);
    // The first pixel has no left neighbour and is stored as it is. Differences wrap modulo 256:
    // 10 after 20 is stored as 246, and the reader's addition gives 10 again.
    for (int x = 0; x < width * 3; ++x) raw.push_back(static_cast<uint8_t>(row[x] - (x >= 3 ? row[x - 3] : 0)));
  }
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The last three bytes stay zero: deflate compression, the standard filter set, no interlacing.
  std::vector<uint8_t> header(13, 0);
  for (int i = 0; i < 4; ++i) {
    // PNG stores numbers high byte first: a width of 800 is written as 00 00 03 20.
    header[i] = static_cast<uint8_t>(width >> (24 - 8 * i));
    header[4 + i] = static_cast<uint8_t>(height >> (24 - 8 * i));
  }
  header[8] = 8;  // bits per sample
  header[9] = 2;  // RGB
  Chunk(&png, "IHDR", header);
  Chunk(&png, "IDAT", Deflate(raw));
  Chunk(&png, "IEND", {});
  return png;
}

}  // namespace gxfont
