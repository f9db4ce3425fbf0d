/*
 * Pins down how numbers are written as text and read back, and how server messages, currency
 * names, encrypted bodies, saved files and server addresses are handled. The plain tests call
 * static RdmBase functions on literal inputs and share no state. Those on RdmBaseFiles use the
 * fixture, since they depend on a data folder or on service settings.
 */
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "reward_engine/RdmBase.h"
#include "reward_engine/RdmFakes.h"

// Plain notation covers decimal exponents from -4 to 14. So 0.0001 and 123456789012345 stay plain,
// while 0.00001 and 1e15 switch to an exponent with a sign and at least two digits.
TEST(RdmBaseNumbers, DoublesUseTheGeneralFormWithFifteenDigits) {
    struct Case {
        double v;
        const char* text;
    } cases[] = {
        {0, "0"},
        {1, "1"},
        {0.1, "0.1"},
        {1.25, "1.25"},
        {-2.5, "-2.5"},
        {3.2, "3.2"},
        {0.1 + 0.2, "0.3"},  // 15 digits hide the binary tail
        {0.0001, "0.0001"},
        {0.00001, "1E-05"},
        {0.000012345, "1.2345E-05"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E+15"},
        {1.5e20, "1.5E+20"},
        {1234.5678, "1234.5678"},
        {100, "100"},
    };
    for (const auto& c : cases) EXPECT_EQ(RdmBase::DoubleToString(c.v), c.text) << c.v;
}

TEST(RdmBaseNumbers, StoredDoubleTextsReadBack) {
    for (double v : {0.0, 0.1, 1e-05, 3.2, 1e15, 1.5e20, -7.25, 0.00123})
        EXPECT_DOUBLE_EQ(*RdmBase::ParseDouble(RdmBase::DoubleToString(v)), v);
}

// Printing 0.1f with the 15 digits used for doubles would give 0.100000001490116, so floats need
// their own conversion. Their exponent form starts at 1e7.
TEST(RdmBaseNumbers, FloatsUseTheShortestRoundTripForm) {
    EXPECT_EQ(RdmBase::FloatToString(0.1f), "0.1");
    EXPECT_EQ(RdmBase::FloatToString(0.5f), "0.5");
    EXPECT_EQ(RdmBase::FloatToString(1234567.f), "1234567");
    EXPECT_EQ(RdmBase::FloatToString(1e7f), "1E+07");
    EXPECT_EQ(RdmBase::FloatToString(1e-5f), "1E-05");
}

TEST(RdmBaseNumbers, ParseDoubleTakesDecimalTextsOnly) {
    EXPECT_DOUBLE_EQ(*RdmBase::ParseDouble("2.5"), 2.5);
    EXPECT_DOUBLE_EQ(*RdmBase::ParseDouble(" 0.01 "), 0.01);
    EXPECT_DOUBLE_EQ(*RdmBase::ParseDouble("+1"), 1);
    EXPECT_DOUBLE_EQ(*RdmBase::ParseDouble("-0.5"), -0.5);
    EXPECT_DOUBLE_EQ(*RdmBase::ParseDouble(".5"), 0.5);
    EXPECT_DOUBLE_EQ(*RdmBase::ParseDouble("1E-05"), 1e-05);
    // C library parsers accept hex, nan and inf, so those texts need an explicit refusal, as does
    // 1e999, which overflows a double.
    for (const char* bad : {"", " ", "abc", "1,5", "0x10", "nan", "NaN", "inf", "-inf", "Infinity", "1e999", "1.2.3",
                            "5 apples", "--1", "+-1"})
        EXPECT_FALSE(RdmBase::ParseDouble(bad)) << bad;
}

TEST(RdmBaseNumbers, ParseInt32TakesWhole32BitNumbersOnly) {
    EXPECT_EQ(*RdmBase::ParseInt32("42"), 42);
    EXPECT_EQ(*RdmBase::ParseInt32("-7"), -7);
    EXPECT_EQ(*RdmBase::ParseInt32(" +3 "), 3);
    EXPECT_EQ(*RdmBase::ParseInt32("2147483647"), std::numeric_limits<int>::max());
    // 2147483648 is one above the largest int, and 1e3 is refused although its value is whole.
    for (const char* bad : {"", "1.5", "2147483648", "x", "3x", "1e3"}) EXPECT_FALSE(RdmBase::ParseInt32(bad)) << bad;
}

TEST(RdmBaseText, ServerMessagesLoseTheirMarkup) {
    EXPECT_EQ(RdmBase::StripMarkup("<color=#ff0000>Daily</color> limit <b>reached</b>"), "Daily limit reached");
    EXPECT_EQ(RdmBase::StripMarkup("line\none"), "line one");
    EXPECT_EQ(RdmBase::StripMarkup("<size=200>"), "");
    // Stray brackets vanish but the spaces around them stay, hence two spaces between a and b. The
    // space left at the end is trimmed.
    EXPECT_EQ(RdmBase::StripMarkup("a > b <"), "a  b");
    EXPECT_LE(RdmBase::StripMarkup(std::string(1000, 'x')).size(), 200u);
}

TEST(RdmBaseText, CurrencyNamesAreWordCharacters) {
    EXPECT_TRUE(RdmBase::IsValidCurrencyName("PayPal"));
    EXPECT_TRUE(RdmBase::IsValidCurrencyName("Gift_Card2"));
    for (const char* bad : {"", "Pay Pal", "Pay-Pal", "a#4", "x,y", "é"}) EXPECT_FALSE(RdmBase::IsValidCurrencyName(bad)) << bad;
}

TEST(RdmBaseCrypto, TheWireFormatRoundTripsAndAnotherKeyFails) {
    auto sealed = RdmBase::AesEncryptorBase64(R"({"a":1})", rdmtest::KEY);
    ASSERT_TRUE(sealed);
    EXPECT_EQ(sealed->size() % 4, 0u);
    EXPECT_EQ(RdmBase::AesDecryptorBase64(*sealed, rdmtest::KEY), R"({"a":1})");
    // The other key has a valid length too, so this failure comes from its content and not from
    // its size.
    EXPECT_FALSE(RdmBase::AesDecryptorBase64(*sealed, rdmtest::OTHER_KEY));
    EXPECT_FALSE(RdmBase::AesDecryptorBase64("not base64!", rdmtest::KEY));
    // AES takes keys of 16, 24 or 32 bytes, and this one has 9.
    EXPECT_FALSE(RdmBase::AesEncryptorBase64("x", "short key"));
}

class RdmBaseFiles : public rdmtest::RdmFixture {};

// The second text is shorter than the first, so a save that failed to truncate would leave a
// visible tail.
TEST_F(RdmBaseFiles, SaveFileReplacesTheWholeFile) {
    ASSERT_TRUE(RdmBase::SaveFile("f.dat", "first, longer text"));
    ASSERT_TRUE(RdmBase::SaveFile("f.dat", "second"));
    EXPECT_EQ(RdmBase::LoadFile("f.dat"), "second");
    EXPECT_FALSE(RdmBase::LoadFile("missing.dat"));
}

TEST(RdmBaseText, TheServerAddressIsHttpsOrLoopback) {
    for (const char* good : {"https://rewards.example.com", "HTTPS://rewards.example.com:8443/api", "https://10.0.0.7",
                             "http://127.0.0.1:8765", "http://127.8.9.10", "http://localhost:80", "http://LOCALHOST",
                             "http://[::1]:9000", "http://127.0.0.1/base"})
        EXPECT_TRUE(RdmBase::IsAllowedServerAddress(good)) << good;
    for (const char* bad : {"http://rewards.example.com", "http://10.0.0.7:80", "http://127.0.0.1.example.com",
                            "http://127.0.0.1@rewards.example.com", "https://user@rewards.example.com",
                            "http://localhost.example.com", "http://128.0.0.1", "http://127.0.0.256", "http://127.0.0",
                            "http://[::2]", "http://127.0.0.1:80x", "ftp://127.0.0.1", "rewards.example.com", "https://",
                            "file:///tmp/x"})
        EXPECT_FALSE(RdmBase::IsAllowedServerAddress(bad)) << bad;
}

// The URLs follow the current setting without a start of the engine. A refused address yields an
// empty URL, and a trailing slash in the setting is not doubled.
TEST_F(RdmBaseFiles, AnAddressInTheClearIsNeverUsed) {
    ts.services.settings.rewardServerUrl = "http://rewards.example.com/";
    EXPECT_EQ(RdmApi::CASH_URL(), "");
    EXPECT_EQ(RdmApi::RULE_URL(), "");
    ts.services.settings.rewardServerUrl = "https://rewards.example.com/";
    EXPECT_EQ(RdmApi::CASH_URL(), "https://rewards.example.com/submitV2_1");
}
