/*
 * Checks SHA-256 digests against fixed hex answers, then the content hash, which is a SHA-256 over
 * an extra value and a payload. One table of messages serves two tests: the first hashes each
 * message in one call, the second feeds it in two pieces at every cut. Hex turns a digest into
 * text to compare with the literals, and Counting makes messages of a given length. The content
 * hash tests pin down the byte order, equality and the way to hex and back, so a change in what
 * gets hashed fails here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/ContentHash.h"
#include "library/Sha256.h"

namespace {

using Library::CContentHash;
using Library::CSha256;

// High nibble first and in lower case, to match the literals: the byte 0xE3 becomes "e3". The byte
// is unsigned, so the shift gives an index from 0 to 15.
std::string Hex(const CSha256::Digest& digest) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (uint8_t byte : digest) {
    hex += digits[byte >> 4];
    hex += digits[byte & 0x0F];
  }
  return hex;
}

// Bytes 0, 1, 2 and so on, back to 0 after 255. At the lengths used here, up to 128, no byte
// repeats, so a lost or misplaced one changes the digest.
std::string Counting(size_t size) {
  std::string bytes;
  for (size_t i = 0; i < size; ++i) {
    bytes += static_cast<char>(i & 0xFF);
  }
  return bytes;
}

// The message is a std::string because those from Counting begin with a zero byte, where a C
// string would already end.
struct SKnownAnswer {
  const char* name;
  std::string message;
  const char* digest;
};

// FIPS 180-4's examples, and lengths at the edges of the padding: 55 bytes
// leave room for the length in the same block, 56 do not; 64 fill a block.
const std::vector<SKnownAnswer>& KnownAnswers() {
  static const std::vector<SKnownAnswer> answers = {
      {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"two blocks, 448 bits", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"896 bits",
       "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlm"
       "nopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {"55 bytes", Counting(55),
       "463eb28e72f82e0a96c0a4cc53690c571281131f672aa229e0d45ae59b598b59"},
      {"56 bytes", Counting(56),
       "da2ae4d6b36748f2a318f23e7ab1dfdf45acdc9d049bd80e59de82a60895f562"},
      {"63 bytes", Counting(63),
       "29af2686fd53374a36b0846694cc342177e428d1647515f078784d69cdb9e488"},
      {"64 bytes", Counting(64),
       "fdeab9acf3710362bd2658cdc9a29e8f9c757fcf9811603a8c447cd1d9151108"},
      {"65 bytes", Counting(65),
       "4bfd2c8b6f1eec7a2afeb48b934ee4b2694182027e6d0fc075074f2fabb31781"},
      {"119 bytes", Counting(119),
       "da18797ed7c3a777f0847f429724a2d8cd5138e6ed2895c3fa1a6d39d18f7ec6"},
      {"120 bytes", Counting(120),
       "f52b23db1fbb6ded89ef42a23ce0c8922c45f25c50b568a93bf1c075420bbb7c"},
      {"128 bytes", Counting(128),
       "471fb943aa23c511f6f72f8d1652d9c880cfa392ad80503120547703e56a2be5"},
  };
  return answers;
}

TEST(Sha256, KnownAnswers) {
  for (const SKnownAnswer& c : KnownAnswers()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.digest, Hex(CSha256::Of(c.message.data(), c.message.size())));
  }
}

// However the message is cut, the digest is the same.
TEST(Sha256, PiecesAtEveryCut) {
  for (const SKnownAnswer& c : KnownAnswers()) {
    SCOPED_TRACE(c.name);
    // Both ends count: a cut at 0 or at the full size makes one Update empty, which must change
    // nothing. For 65 bytes the cuts at 63, 64 and 65 fall before, on and after the edge of a
    // block.
    for (size_t cut = 0; cut <= c.message.size(); ++cut) {
      CSha256 sha;
      sha.Update(c.message.data(), cut);
      sha.Update(c.message.data() + cut, c.message.size() - cut);
      ASSERT_EQ(c.digest, Hex(sha.Final())) << "cut at " << cut;
    }
  }
}

TEST(Sha256, AMillionTimesA) {
  const std::string chunk(1000, 'a');
  CSha256 sha;
  // 1000 bytes are 15 blocks of 64 and 40 over, so seven calls in eight begin inside a block that
  // earlier ones left part full.
  for (int i = 0; i < 1000; ++i) {
    sha.Update(chunk.data(), chunk.size());
  }
  EXPECT_EQ("cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0", Hex(sha.Final()));
}

TEST(ContentHash, TheExtraValueThenThePayload) {
  // SHA-256 of 78 56 34 12 01 02 03.
  const CContentHash hash = CContentHash::Of(0x12345678, std::vector<unsigned char>{1, 2, 3});
  EXPECT_EQ("b765216f470b79b8c635d8bee29f88fbaad8e7d2379930f62fd40cf36092c686", hash.ToHex());
  // The fingerprint is the first eight hex digits, that is the first four bytes of the digest.
  EXPECT_EQ("b765216f", hash.GetFingerprint());
  // An empty program still has its extra value: SHA-256 of 00 00 00 00.
  EXPECT_EQ("df3f619804a92fdb4057192dc43dd748ea778adc52bc498ce80524c014b81119",
            CContentHash::Of(0, {}).ToHex());
}

TEST(ContentHash, EqualProgramsLookEqualOthersDiffer) {
  const std::vector<unsigned char> data = {9, 8, 7, 6, 5, 4, 3};
  const CContentHash hash = CContentHash::Of(5, data);
  EXPECT_EQ(hash, CContentHash::Of(5, std::vector<unsigned char>(data)));
  std::vector<unsigned char> other = data;
  // Flips one bit of the last byte, 3 to 2, which must be enough to tell the programs apart.
  other[6] ^= 1;
  EXPECT_NE(hash, CContentHash::Of(5, other));
  EXPECT_NE(hash, CContentHash::Of(6, data));
  // The extra value is not part of the payload: moving a byte across does
  // not give the same program.
  EXPECT_NE(CContentHash::Of(1, std::vector<unsigned char>{}),
            CContentHash::Of(0, std::vector<unsigned char>{1}));
}

TEST(ContentHash, HexBackAndForth) {
  const CContentHash hash = CContentHash::Of(7, std::vector<unsigned char>{42});
  CContentHash parsed;
  ASSERT_TRUE(CContentHash::FromHex(hash.ToHex(), &parsed));
  EXPECT_EQ(hash, parsed);
  std::string upper = hash.ToHex();
  // The cast to unsigned char is needed because std::toupper is undefined for negative values
  // other than EOF.
  for (char& c : upper) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  ASSERT_TRUE(CContentHash::FromHex(upper, &parsed));
  EXPECT_EQ(hash, parsed);
  // Nothing at all, 63 digits, 65 digits, 64 characters with one that is no hex digit, and the 8
  // digits of a fingerprint.
  const std::string wrong[] = {"", hash.ToHex().substr(1), hash.ToHex() + "0",
                               "g" + hash.ToHex().substr(1), hash.GetFingerprint()};
  for (const std::string& text : wrong) {
    // A failed parse must leave the output as it was, here the default value.
    CContentHash untouched;
    EXPECT_FALSE(CContentHash::FromHex(text, &untouched)) << text;
    EXPECT_EQ(CContentHash(), untouched);
  }
}

}  // namespace
