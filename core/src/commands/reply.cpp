#include "commands/reply.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace tessary {
namespace {

// Each byte's decimal digits followed by a comma, packed little-endian into four bytes, and
// how many of them count: the encoder stores all four at once and moves on by the count, so
// the loop has no branch and one store per byte.
struct DecimalByte {
  uint32_t text;
  uint32_t length;
};

constexpr std::array<DecimalByte, 256> make_decimal_bytes() {
  std::array<DecimalByte, 256> table{};
  for (unsigned b = 0; b < 256; ++b) {
    std::array<unsigned char, 4> chars{};
    unsigned n = 0;
    if (b >= 100) chars[n++] = static_cast<unsigned char>('0' + b / 100);
    if (b >= 10) chars[n++] = static_cast<unsigned char>('0' + b / 10 % 10);
    chars[n++] = static_cast<unsigned char>('0' + b % 10);
    chars[n++] = ',';
    table[b] = DecimalByte{static_cast<uint32_t>(chars[0] | chars[1] << 8 | chars[2] << 16 |
                                                 chars[3] << 24),
                           n};
  }
  return table;
}

constexpr std::array<DecimalByte, 256> kDecimalBytes = make_decimal_bytes();

void store_le32(char* at, uint32_t v) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(at, &v, 4);
  } else {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  }
}

}  // namespace

std::string encode_byte_array(std::string_view bytes) {
  // Three digits and a comma per byte at most, plus the brackets: sized once, written through
  // a pointer, then cut to the length used. The last comma is overwritten by the bracket.
  std::string out(bytes.size() * 4 + 2, '\0');
  char* at = out.data();
  *at++ = '[';
  for (const char c : bytes) {
    const DecimalByte& d = kDecimalBytes[static_cast<unsigned char>(c)];
    store_le32(at, d.text);
    at += d.length;
  }
  if (!bytes.empty()) --at;
  *at++ = ']';
  out.resize(static_cast<size_t>(at - out.data()));
  return out;
}

}  // namespace tessary
