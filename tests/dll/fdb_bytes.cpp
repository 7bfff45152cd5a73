/*
 * Writes and reads the font database format byte by byte for the DLL tests: a 24-byte header,
 * 98-byte records, then a block of zero-terminated strings. BuildDatabase lays out faces in the
 * order given and takes their keys from the fixed table through KnownFamilyKey. ParseDatabaseBytes
 * goes the other way and sets ok only once every record has been read within bounds. Both sides
 * share the little-endian Put and Get helpers and the same record offsets, so a change to the
 * layout must be made in both.
 */
#include "dll/fdb_bytes.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
// Stores the low byte first, so 0x20000 becomes 00 00 02 00. It overwrites in place and never
// grows the string, so the four bytes must already exist.
void Put32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}
void Put16(std::string& s, size_t at, uint16_t v) {
  s[at] = static_cast<char>(v);
  s[at + 1] = static_cast<char>(v >> 8);
}
// Starts at the highest byte and shifts down to the lowest. The cast to unsigned char matters
// where char is signed: a byte 0xE9 would otherwise widen to 0xFFFFFFE9 and overwrite the upper
// bits.
uint32_t Get32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
  return v;
}
// Both bytes are cast for the same reason as in Get32; a negative low byte would set the whole
// upper half.
uint16_t Get16(const std::string& s, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(s[at]) | (static_cast<unsigned char>(s[at + 1]) << 8));
}
}  // namespace

// Texts that differ only in case share a key, as "abc" and "ABC" do, but each spelling a test
// stores needs its own row because the lookup compares exactly. The keys are literals on purpose:
// computing them here would hide a change in the library's key.
const std::vector<KnownKey> kKnownKeys = {
    {"", 0},  // the mark of a deleted record
    {"a", 610500055},
    {"abc", 2853781978},
    {"ABC", 2853781978},
    {"Caf\xE9", 3465048809},  // a byte above 0x7F counts negative; \xC9 lowers to \xE9
    {"CAF\xC9", 3465048809},
    // Families and full names.
    {" Full", 4215526489},
    {"Alpha Bold", 481910472},
    {"Alpha Full", 1673778188},
    {"Alpha Italic", 867610347},
    {"Alpha Regular", 1793173525},
    {"Alpha", 1762198546},
    {"Alpha-PS", 1897379400},
    {"Arial Full", 2782726842},
    {"Arial", 2871147200},
    {"Beta Bold", 3062456871},
    {"Beta Full", 2082373597},
    {"Beta Regular", 3845829297},
    {"Beta", 2465846272},
    {"DejaVu Sans Bold", 133876474},
    {"DejaVu Sans Book", 1202205349},
    {"DejaVu Math TeX Gyre Regular", 690438239},
    {"DejaVu Math TeX Gyre", 3151663342},
    {"DejaVu Sans Condensed Book", 152721982},
    {"DejaVu Sans Condensed", 3840578117},
    {"DejaVu Sans Full", 1918577466},
    {"DejaVu Sans Mono", 1741166869},
    {"DejaVu Sans", 3842079110},
    {"DejaVu Serif", 1098019056},
    {"Dropped Full", 2988123205},
    {"Dropped", 3908687309},
    {"Gamma Full", 86438869},
    {"Gamma", 174859227},
    {"Gara Full", 2546983422},
    {"Gara", 2930456097},
    {"Gara-PS", 1110466235},
    {"Gxinst Alpha Bold", 365200790},
    {"Gxinst Alpha Regular", 2247048488},
    {"Gxinst Alpha", 978593303},
    {"Gxinst Beta Regular", 684515698},
    {"Gxinst Beta", 1334656183},
    {"Gxinst Serif", 2464986907},
    {"Kept Full", 679499716},
    {"Kept", 1062972391},
    {"Liberation Sans", 1122174599},
    {"Mettle Full", 3093910570},
    {"Mettle", 371513131},
    {"Myri", 2744834235},
    {"Nimbus Sans", 3670335384},
    {"NimbusSans-Italic", 2980687065},
    {"Quillon Full", 1260052674},
    {"Quillon Extra Condensed Display Regular", 720109352},
    {"Quillon Extra Condensed Display", 2705577821},
    {"Quillon", 2180616778},
    {"Serra Full", 1851500302},
    {"Serra", 1939920660},
    {"Serra-PS", 2075101514},
    {"Shelved Full", 2571665594},
    {"Shelved", 3492229698},
    {"Shown Full", 1614665664},
    {"Shown", 1703086022},
    {"Times Full", 422932390},
    {"Times", 511352748},
    {"Zorbat Bold", 807624766},
    {"Zorbat Book", 4110435191},
    {"Zorbat Full", 2346755040},
    {"Zorbat Heavy", 2590083488},
    {"Zorbat Regular", 3917606570},
    {"Zorbat", 3919324897},
    {"Zorbat-Italic", 1681330181},
    {"Zorbat-PS", 3426891355},
    // Paths.
    {"C:\\apps\\LIBSANS.TTF", 2769951028},
    {"C:\\apps\\MONO.TTF", 2099824485},
    {"C:\\apps\\NIMBUSI.OTF", 1510323482},
    {"C:\\apps\\SERIF.TTF", 2750423685},
    {"C:\\b.ttf", 27493331},
    {"C:\\fonts\\400.ttf", 2465961788},
    {"C:\\fonts\\Alpha400.ttf", 3172234992},
    {"C:\\fonts\\Alpha66.pfm", 2090064948},
    {"C:\\fonts\\Alpha700.ttf", 1456031275},
    {"C:\\fonts\\Arial400.ttf", 4258909111},
    {"C:\\fonts\\Arial700.ttf", 2542705394},
    {"C:\\fonts\\Beta400.ttf", 2287939132},
    {"C:\\fonts\\Beta700.ttf", 610833734},
    {"C:\\fonts\\DejaVu Sans.ttf", 1550401786},
    {"C:\\fonts\\Dropped400.ttf", 1486385039},
    {"C:\\fonts\\Gamma400.ttf", 1836036464},
    {"C:\\fonts\\Gamma700.ttf", 119832747},
    {"C:\\fonts\\Gara17.pfm", 3162918734},
    {"C:\\fonts\\Gara400.ttf", 3656073666},
    {"C:\\fonts\\Kept400.ttf", 2405252087},
    {"C:\\fonts\\Mettle.ttf", 883642836},
    {"C:\\fonts\\none.ttf", 3470974606},
    {"C:\\fonts\\quillon.otf", 3937002212},
    {"C:\\fonts\\quillon.ttf", 3182958430},
    {"C:\\fonts\\Quillon400.ttf", 3896942022},
    {"C:\\fonts\\Serra17.pfm", 411085366},
    {"C:\\fonts\\Serra400.ttf", 2121048303},
    {"C:\\fonts\\Serra66.pfm", 1038878259},
    {"C:\\fonts\\Serra700.ttf", 404844586},
    {"C:\\fonts\\Serra800.ttf", 2696088211},
    {"C:\\fonts\\Shelved400.ttf", 1306869939},
    {"C:\\fonts\\Shown400.ttf", 3428222399},
    {"C:\\fonts\\Times400.ttf", 3604867166},
    {"C:\\fonts\\Times700.ttf", 1888663449},
    {"C:\\fonts\\zh.ttf", 2664993692},
    {"C:\\fonts\\zorbat.ttf", 819822919},
    {"C:\\fonts\\Zorbat17.pfm", 3166777745},
    {"C:\\fonts\\Zorbat400.ttf", 2333651547},
    {"C:\\fonts\\Zorbat66.pfm", 763085754},
    {"C:\\fonts\\zorbatb.ttf", 3634273243},
    {"C:\\g.pfm", 3846508249},
    {"C:\\psfonts\\pfm\\zorbati.pfm", 667379858},
    {"C:\\psfonts\\zorbat.pfm", 3699336745},
    {"C:\\tmp\\fix_0\\alpha.ttf", 2416929072},
    {"C:\\tmp\\fix_1\\alpha_bold.ttf", 3522760148},
    {"C:\\tmp\\fix_2\\beta.ttf", 3486374400},
    {"C:\\tmp\\ps_0\\GXSERIF.PFM", 1412781290},
    {"C:\\windows\\Fonts\\DejaVuSans.ttf", 854154249},
    {"C:\\z.pfm", 3243609765},
    {"C:\\zb.pfm", 352915434},
    {"C:\\zbi.pfm", 1536447731},
    {"C:\\zi.pfm", 2806542735},
    {"C:\\zl.pfm", 3244530536},
    {"Z:\\usr\\share\\fonts\\truetype\\dejavu\\DejaVuMathTeXGyre.ttf", 3119165983},
    {"Z:\\usr\\share\\fonts\\truetype\\dejavu\\DejaVuSans-Bold.ttf", 4283683418},
    {"Z:\\usr\\share\\fonts\\truetype\\dejavu\\DejaVuSans.ttf", 529519858},
    {"Z:\\usr\\share\\fonts\\truetype\\dejavu\\DejaVuSansCondensed.ttf", 2846766294},
};

// The comparison is by exact bytes, so "zorbat" is unknown although "Zorbat" is listed. The
// failure is non-fatal and the caller goes on with key 0, which is also the key of the empty text;
// only the recorded failure tells the two apart.
uint32_t KnownFamilyKey(const std::string& text) {
  for (const KnownKey& k : kKnownKeys)
    if (text == k.text) return k.key;
  ADD_FAILURE() << "no known key for \"" << text << "\": add it to kKnownKeys (tests/dll/fdb_bytes.cpp)";
  return 0;
}

// Callers must keep within the field widths: a family of at most 31 bytes, and names and path of
// at most 254 bytes each, since their lengths plus terminator are stored in one byte. An empty
// face list gives a valid file with no records and a one-byte string block.
std::string BuildDatabase(const std::vector<StoredFace>& faces) {
  std::string records(98 * faces.size(), '\0');
  // The block opens with a zero byte, so the first face's strings start at offset 1 and offset 0
  // never points to a real name.
  std::string strings(1, '\0');
  for (size_t n = 0; n < faces.size(); ++n) {
    const StoredFace& f = faces[n];
    size_t r = 98 * n;
    Put16(records, r + 0, static_cast<uint16_t>(n));
    // No terminator is copied; the zero-filled record supplies it. The field covers bytes 2 to 33,
    // and the format byte follows at 34.
    std::memcpy(&records[r + 2], f.family.c_str(), f.family.size());
    records[r + 34] = static_cast<char>(f.format);
    records[r + 35] = static_cast<char>(f.italic);
    Put16(records, r + 36, f.weight);
    records[r + 38] = static_cast<char>(f.styleClass);
    records[r + 39] = static_cast<char>(f.flags);
    records[r + 40] = static_cast<char>(f.installed);
    Put32(records, r + 42, KnownFamilyKey(f.family));
    // Without a tab, find returns npos and substr takes the whole string, so "Zorbat-Italic" is
    // keyed in full, while "Zorbat Bold\tBold" is keyed as "Zorbat Bold".
    Put32(records, r + 46, KnownFamilyKey(f.names.substr(0, f.names.find('\t'))));
    Put32(records, r + 50, KnownFamilyKey(f.path));
    // The offset is the block's size before this face's strings are appended, so this must come
    // before the append below. With names of 22 characters and a path of 19, the first face sits
    // at 1 and the second at 1 + 23 + 20 = 44.
    Put32(records, r + 56, static_cast<uint32_t>(strings.size()));
    records[r + 60] = static_cast<char>(f.names.size() + 1);
    records[r + 61] = static_cast<char>(f.path.size() + 1);
    Put32(records, r + 62, f.widthChecksum);
    Put32(records, r + 66, f.kernChecksum);
    // The zeros are added as characters; a "\0" literal would count as an empty string and add
    // nothing.
    strings += f.names + '\0' + f.path + '\0';
  }
  std::string header(24, '\0');
  Put32(header, 0, 0x20000);
  Put32(header, 4, 24);
  Put32(header, 8, static_cast<uint32_t>(records.size()));
  // The strings follow the records directly: three faces take 294 bytes, so their block starts at
  // 318.
  Put32(header, 12, static_cast<uint32_t>(24 + records.size()));
  Put32(header, 16, static_cast<uint32_t>(strings.size()));
  Put32(header, 20, 0);
  return header + records + strings;
}

// Each early return leaves ok false, but header fields and faces read up to then stay filled in,
// so callers must check ok first. The version is passed on without a check.
ParsedDatabase ParseDatabaseBytes(const std::string& b) {
  ParsedDatabase db;
  if (b.size() < 24) return db;
  db.version = Get32(b, 0);
  db.recordBlockOffset = Get32(b, 4);
  db.recordBlockSize = Get32(b, 8);
  db.stringBlockOffset = Get32(b, 12);
  db.stringBlockSize = Get32(b, 16);
  // The sums are made in 64 bits because 32-bit ones could wrap: 0xFFFFFFF0 + 0x20 would give 0x10
  // and pass. The remainder test ensures whole records, which keeps every fixed offset in the loop
  // inside the file.
  if (uint64_t(db.recordBlockOffset) + db.recordBlockSize > b.size() ||
      uint64_t(db.stringBlockOffset) + db.stringBlockSize > b.size() || db.recordBlockSize % 98)
    return db;
  db.strings = b.substr(db.stringBlockOffset, db.stringBlockSize);
  for (uint32_t r = db.recordBlockOffset; r < db.recordBlockOffset + db.recordBlockSize; r += 98) {
    ParsedFace f;
    f.recordIndex = Get16(b, r);
    f.family = std::string(b.c_str() + r + 2);
    // A name that fills its field has no terminator, so the read above runs on into the format
    // byte and beyond; the cut brings it back to 31 characters.
    if (f.family.size() > 31) f.family.resize(31);
    f.format = b[r + 34];
    f.italic = b[r + 35];
    f.weight = Get16(b, r + 36);
    f.flags = b[r + 39];
    f.installed = b[r + 40];
    f.familyKey = Get32(b, r + 42);
    uint32_t at = Get32(b, r + 56);
    uint8_t nl = b[r + 60], pl = b[r + 61];
    // Lengths include the terminator, so zero is invalid: subtracting 1 would give substr a huge
    // count and take the rest of the block.
    if (uint64_t(at) + nl + pl > db.strings.size() || nl == 0 || pl == 0) return db;
    f.names = db.strings.substr(at, nl - 1);
    f.path = db.strings.substr(at + nl, pl - 1);
    db.faces.push_back(f);
  }
  db.ok = true;
  return db;
}
