/*
 * Pins down AES-128 in ECB mode with padding, through an encrypt and a decrypt function that
 * return an empty optional when they refuse their input. Known answers fix the encryption byte for
 * byte; the decryption tests then use that encryption to produce their input, including single
 * blocks with chosen padding. Padding is added to every text, so a cipher text is 1 to 16 bytes
 * longer than its plain text and is never empty.
 */
#include "platform/net/Crypto.h"
#include "platform/store/Base64.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

using platform::crypto::aes128EcbDecrypt;
using platform::crypto::aes128EcbEncrypt;

// Takes two digits at a time, so "0f" becomes the byte 15. An odd last digit is dropped, and a
// pair that does not start with a hex digit makes `stoi` throw.
std::string fromHex(std::string_view hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

std::string toHex(std::string_view bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    // The bytes must be read as unsigned: where char is signed, 0xc4 would be negative and its
    // shifted value would index before the digits. As unsigned it gives 12 and 4, hence "c4".
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

// FIPS-197 appendix C.1 (AES-128).
const std::string kFipsKey = fromHex("000102030405060708090a0b0c0d0e0f");
const std::string kFipsPlain = fromHex("00112233445566778899aabbccddeeff");
const char* kFipsCipher = "69c4e0d86a7b0430d8cdb78070b4c55a";
// The same key applied to a whole block of padding (sixteen 0x10 bytes).
const char* kPaddingBlockCipher = "954f64f2e4e86e9eee82d20216684899";

TEST(Aes128Ecb, MatchesFips197KnownAnswerAndAddsAFullPaddingBlock) {
    auto cipher = aes128EcbEncrypt(kFipsKey, kFipsPlain);
    ASSERT_TRUE(cipher.has_value());
    // Sixteen bytes already fill a block, but at least one byte of padding is required, so a
    // second block follows.
    ASSERT_EQ(cipher->size(), 32u);
    EXPECT_EQ(toHex(cipher->substr(0, 16)), kFipsCipher);
    EXPECT_EQ(toHex(cipher->substr(16)), kPaddingBlockCipher);

    auto plain = aes128EcbDecrypt(kFipsKey, *cipher);
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(*plain, kFipsPlain);
}

TEST(Aes128Ecb, EmptyInputIsOnePaddingBlock) {
    auto cipher = aes128EcbEncrypt(kFipsKey, "");
    ASSERT_TRUE(cipher.has_value());
    // The same bytes as the second block in the test above, because ECB encrypts each block
    // without regard to its neighbours.
    EXPECT_EQ(toHex(*cipher), kPaddingBlockCipher);
    auto plain = aes128EcbDecrypt(kFipsKey, *cipher);
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(*plain, "");
}

TEST(Aes128Ecb, WireFormOfAKnownDocument) {
    // What the reward server and the game put on the wire: Base64 of the sealed JSON text.
    const std::string key = "Q7x2Lm9PzR4kT1vB";
    // The text has 19 bytes, so it is padded to 32 and becomes 44 Base64 characters. A change to
    // the key, the padding or the encoding would alter this string.
    auto cipher = aes128EcbEncrypt(key, R"({"isSuccess":false})");
    ASSERT_TRUE(cipher.has_value());
    EXPECT_EQ(platform::base64Encode(*cipher), "myJXe8imwA/49C2wlD4CKO17ONKLCR5T9dhqW3qaGYQ=");
}

TEST(Aes128Ecb, CipherLengthIsTheNextWholeBlock) {
    for (size_t n = 0; n <= 48; ++n) {
        auto cipher = aes128EcbEncrypt(kFipsKey, std::string(n, 'x'));
        ASSERT_TRUE(cipher.has_value()) << n;
        // A length of 15 gives 16, while 16 gives 32: a length that is already a whole number of
        // blocks gains another one.
        EXPECT_EQ(cipher->size(), (n / 16 + 1) * 16) << n;
    }
}

TEST(Aes128Ecb, RefusesKeysThatAreNotSixteenBytes) {
    // AES itself also allows keys of 24 and 32 bytes, but these functions take 16 only. The cipher
    // text below is one whole block, so its length cannot be the cause of the refusal.
    for (size_t len : {0u, 1u, 15u, 17u, 24u, 32u}) {
        const std::string key(len, 'k');
        EXPECT_FALSE(aes128EcbEncrypt(key, "text").has_value()) << len;
        EXPECT_FALSE(aes128EcbDecrypt(key, std::string(16, '\0')).has_value()) << len;
    }
}

TEST(Aes128Ecb, RefusesCipherTextsThatAreNotWholeBlocks) {
    auto cipher = aes128EcbEncrypt(kFipsKey, "some text");
    ASSERT_TRUE(cipher.has_value());
    // The text seals to a single block, so the three lengths tried are 0, 15 and 17.
    EXPECT_FALSE(aes128EcbDecrypt(kFipsKey, "").has_value());
    EXPECT_FALSE(aes128EcbDecrypt(kFipsKey, cipher->substr(0, 15)).has_value());
    EXPECT_FALSE(aes128EcbDecrypt(kFipsKey, *cipher + "x").has_value());
}

// A single sealed block whose clear text is chosen: the first block of sealing 16 bytes is
// the raw cipher of those bytes, so decrypting it alone checks their last bytes as padding.
std::string rawBlock(const std::string& block16) {
    // The argument must be exactly 16 bytes; a shorter one would be padded inside the block and no
    // longer end in the chosen bytes.
    return aes128EcbEncrypt(kFipsKey, block16)->substr(0, 16);
}

TEST(Aes128Ecb, ChecksEveryPaddingByte) {
    struct Case {
        const char* name;
        std::string block;
        bool valid;
        size_t plainLength;
    };
    const std::string body(14, 'a');
    // The last byte says how many padding bytes there are, from 1 to 16, and each of them must
    // hold that same number. In "\x03\x02" the 2 claims two bytes but the other is 3. In the last
    // case the 16 claims the whole block and only the first byte is wrong, so a check that stops
    // early would miss it.
    const Case cases[] = {
        {"one byte of padding", body + "a\x01", true, 15},
        {"two bytes of padding", body + "\x02\x02", true, 14},
        {"whole block of padding", std::string(16, '\x10'), true, 0},
        {"zero padding byte", body + "a" + std::string(1, '\0'), false, 0},
        {"padding longer than a block", body + "a\x11", false, 0},
        {"inconsistent padding bytes", body + "\x03\x02", false, 0},
        {"full block claim with one wrong byte", "\x11" + std::string(15, '\x10'), false, 0},
    };
    for (const auto& c : cases) {
        auto plain = aes128EcbDecrypt(kFipsKey, rawBlock(c.block));
        EXPECT_EQ(plain.has_value(), c.valid) << c.name;
        if (plain && c.valid) {
            EXPECT_EQ(plain->size(), c.plainLength) << c.name;
        }
    }
}

TEST(Aes128Ecb, RoundTripsRandomLengthsAndBytes) {
    // A fixed seed repeats the same keys and texts on each run, so a failing round can be
    // reproduced.
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<size_t> length(0, 300);
    const std::string otherKey = "0123456789abcdef";
    for (int round = 0; round < 200; ++round) {
        std::string key(16, '\0'), plain(length(rng), '\0');
        for (auto& c : key) c = static_cast<char>(byte(rng));
        for (auto& c : plain) c = static_cast<char>(byte(rng));
        auto cipher = aes128EcbEncrypt(key, plain);
        ASSERT_TRUE(cipher.has_value());
        auto back = aes128EcbDecrypt(key, *cipher);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, plain);
        // Another key never hands back the clear text (it fails, or yields other bytes).
        auto wrong = aes128EcbDecrypt(otherKey, *cipher);
        // A value here is not an error in itself: about one wrong key in 256 leaves a last byte of
        // 1, which passes as padding. Padding therefore cannot show that the key was right.
        if (wrong) {
            EXPECT_NE(*wrong, plain);
        }
    }
}

}  // namespace
