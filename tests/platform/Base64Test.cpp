#include "platform/store/Base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Vector {
    const char* plain;
    const char* encoded;
};

// RFC 4648, section 10.
const Vector kRfcVectors[] = {
    {"", ""},          {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
};

TEST(Base64, EncodesRfcVectors) {
    for (const auto& v : kRfcVectors) EXPECT_EQ(platform::base64Encode(std::string_view(v.plain)), v.encoded) << v.plain;
}

TEST(Base64, DecodesRfcVectors) {
    for (const auto& v : kRfcVectors) {
        auto out = platform::base64DecodeToString(v.encoded);
        ASSERT_TRUE(out.has_value()) << v.encoded;
        EXPECT_EQ(*out, v.plain);
    }
}

TEST(Base64, RoundTripsEveryByteValueAndLength) {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<uint8_t>(i));
    for (size_t len : {size_t{1}, size_t{2}, size_t{3}, size_t{254}, size_t{255}, size_t{256}}) {
        std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(len));
        const std::string text = platform::base64Encode(part);
        EXPECT_EQ(text.size() % 4, 0u);
        auto back = platform::base64Decode(text);
        ASSERT_TRUE(back.has_value()) << len;
        EXPECT_EQ(*back, part);
    }
    // The two alphabet characters beyond letters and digits.
    EXPECT_EQ(platform::base64Encode(std::vector<uint8_t>{0xFB, 0xFF}), "+/8=");
}

TEST(Base64, RejectsInvalidText) {
    const char* bad[] = {
        "Zg",        // missing padding
        "Zg=",       // length not a multiple of 4
        "Z===",      // three padding characters
        "====",      // padding only
        "Zm9v\n",    // line break
        "Zm 9v",     // space
        "Zm9-",      // URL-safe alphabet is not standard Base64
        "Zm=v",      // padding in the middle
        "Zg==Zg==",  // data after padding
        "Zh==",      // non-zero bits under the padding
        "Zm9=",      // same, one padding character
        "\xC3\xA9xx",  // non-ASCII
    };
    for (const char* t : bad) EXPECT_FALSE(platform::base64Decode(t).has_value()) << t;
}

}  // namespace
