/*
 * Computes a SHA-256 digest in one call and returns it as hexadecimal text. Sha256Hex passes the
 * whole 64-byte blocks of the input straight to Compress, then builds the padded end in a local
 * buffer and passes that too. The eight state words carry the result from block to block, so
 * blocks must be compressed in input order.
 */
#include "rtl/Sha256.h"

#include <array>
#include <cstdint>

namespace {

constexpr std::array<std::uint32_t, 64> RoundConstants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// N must be 1 to 31; with 0 the left shift would be by 32, which is undefined for a 32-bit value.
constexpr std::uint32_t Rotate(std::uint32_t X, int N) { return (X >> N) | (X << (32 - N)); }

void Compress(std::array<std::uint32_t, 8>& State, const unsigned char* Block) {
  std::array<std::uint32_t, 64> W{};
  // Words are read big-endian on any host: bytes 61 62 63 80 give 0x61626380.
  for (int I = 0; I < 16; ++I)
    W[I] = static_cast<std::uint32_t>(Block[4 * I]) << 24 | static_cast<std::uint32_t>(Block[4 * I + 1]) << 16 |
           static_cast<std::uint32_t>(Block[4 * I + 2]) << 8 | static_cast<std::uint32_t>(Block[4 * I + 3]);
  for (int I = 16; I < 64; ++I) {
    const std::uint32_t S0 = Rotate(W[I - 15], 7) ^ Rotate(W[I - 15], 18) ^ (W[I - 15] >> 3);
    const std::uint32_t S1 = Rotate(W[I - 2], 17) ^ Rotate(W[I - 2], 19) ^ (W[I - 2] >> 10);
    W[I] = W[I - 16] + S0 + W[I - 7] + S1;
  }
  std::array<std::uint32_t, 8> V = State;
  for (int I = 0; I < 64; ++I) {
    const std::uint32_t S1 = Rotate(V[4], 6) ^ Rotate(V[4], 11) ^ Rotate(V[4], 25);
    const std::uint32_t Choice = (V[4] & V[5]) ^ (~V[4] & V[6]);
    const std::uint32_t T1 = V[7] + S1 + Choice + RoundConstants[I] + W[I];
    const std::uint32_t S0 = Rotate(V[0], 2) ^ Rotate(V[0], 13) ^ Rotate(V[0], 22);
    const std::uint32_t Majority = (V[0] & V[1]) ^ (V[0] & V[2]) ^ (V[1] & V[2]);
    const std::uint32_t T2 = S0 + Majority;
    // The list is built from the old V before it is assigned, so every element sees the values
    // from before this round.
    V = {T1 + T2, V[0], V[1], V[2], V[3] + T1, V[4], V[5], V[6]};
  }
  for (int I = 0; I < 8; ++I) State[I] += V[I];
}

}  // namespace

std::string Sha256Hex(std::string_view Bytes) {
  std::array<std::uint32_t, 8> State = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                        0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  const auto* Data = reinterpret_cast<const unsigned char*>(Bytes.data());
  // Rounds down to whole blocks: 150 bytes give 128 and leave 22 for the tail.
  std::size_t Whole = Bytes.size() / 64 * 64;
  for (std::size_t At = 0; At < Whole; At += 64) Compress(State, Data + At);
  // The rest, a 1 bit, zeros, and the length in bits: one block or two.
  std::array<unsigned char, 128> Tail{};
  const std::size_t Rest = Bytes.size() - Whole;
  for (std::size_t I = 0; I < Rest; ++I) Tail[I] = Data[Whole + I];
  Tail[Rest] = 0x80;
  // The 0x80 byte and the 8 length bytes need 9 bytes, so a rest of 55 just fills one block and 56
  // takes two.
  const std::size_t TailSize = Rest < 56 ? 64 : 128;
  const std::uint64_t Bits = static_cast<std::uint64_t>(Bytes.size()) * 8;
  // The length goes big-endian into the last 8 bytes: for a 3-byte input, 24 bits, the final byte
  // is 0x18.
  for (int I = 0; I < 8; ++I) Tail[TailSize - 1 - I] = static_cast<unsigned char>(Bits >> (8 * I));
  for (std::size_t At = 0; At < TailSize; At += 64) Compress(State, Tail.data() + At);

  static constexpr char Digits[] = "0123456789abcdef";
  std::string Hex;
  Hex.reserve(64);
  for (const std::uint32_t Word : State)
    for (int Shift = 28; Shift >= 0; Shift -= 4) Hex += Digits[(Word >> Shift) & 0xF];
  return Hex;
}
