// The digest against the standard's test vectors, and at every length around the block edges,
// where the padding takes one block or two.
#include "rtl/Sha256.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

TEST(Sha256Test, TheStandardsVectors) {
  const struct {
    std::string Input;
    const char* Digest;
  } Cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrst"
       "u",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Input.substr(0, 20));
    EXPECT_EQ(Sha256Hex(Case.Input), Case.Digest);
  }
}

TEST(Sha256Test, EveryLengthAroundABlocksEdgeGivesItsOwnDigest) {
  std::set<std::string> Seen;
  for (std::size_t Size = 50; Size <= 140; ++Size) Seen.insert(Sha256Hex(std::string(Size, 'x')));
  EXPECT_EQ(Seen.size(), 91u);
  // 55 bytes pad in one block, 56 need a second: known digests on both sides.
  EXPECT_EQ(Sha256Hex(std::string(55, 'a')), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318");
  EXPECT_EQ(Sha256Hex(std::string(56, 'a')), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a");
  EXPECT_EQ(Sha256Hex(std::string(64, 'a')), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb");
}
