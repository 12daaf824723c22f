/*
 * Checks AES in CBC mode, Base64, MD5, random ids and the handling of secrets. Published vectors
 * pin the algorithms to fixed outputs, while round trips and malformed inputs cover padding,
 * limits and error texts. The AES and Base64 decoding calls return a result that holds either a
 * value or an error, so the tests assert success before they read the value. An error's parameter
 * is filled in for a missing argument and empty for the other failures tested here. The text form
 * of AES chains the parts: encrypt and then Base64, and the reverse on the way back.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "engine/crypto/aes.h"
#include "engine/crypto/base64.h"
#include "engine/crypto/md5.h"
#include "engine/crypto/secret.h"
#include "engine/crypto/uuid.h"

namespace arena {
namespace {

using Bytes = std::vector<uint8_t>;

// Two digits make one byte, and a lone last digit is dropped. The bound is written i + 1 < size
// because size - 1 would wrap round to a huge number for empty text.
Bytes FromHex(std::string_view hex) {
    Bytes out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

// Copies the bytes as they are, NULs included, provided the view was made with a length; a view
// made from a plain literal ends at its first NUL.
Bytes FromText(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// NIST SP 800-38A, F.2: the same four plain-text blocks and IV under each key size.
constexpr std::string_view NistIv = "000102030405060708090a0b0c0d0e0f";
// Four whole blocks of 16 bytes. Zero padding adds nothing to whole blocks, so the output can
// match the published cipher text in length too.
constexpr std::string_view NistPlain =
    "6bc1bee22e409f96e93d7e117393172a"
    "ae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52ef"
    "f69f2445df4f9b17ad2b417be66c3710";

// Just what differs between the cases; the plain text and IV are shared. The key's length picks
// the AES variant: 32, 48 or 64 hex digits are 16, 24 or 32 bytes.
struct NistCase {
    const char* name;
    std::string_view key;
    std::string_view cipher;
};

// The padding test below borrows the key of entry 0, so the list must not become empty.
const NistCase NistCases[] = {
    {"F.2.1 AES-128", "2b7e151628aed2a6abf7158809cf4f3c",
     "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
     "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"},
    {"F.2.3 AES-192", "8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b",
     "4f021db243bc633d7178183a9fa071e8b4d9ada9ad7dedf4e5e738763f69145a"
     "571b242012fb7ae07fa9baac3df102e008b0e27988598881d920a9e64f5615cd"},
    {"F.2.5 AES-256", "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
     "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
     "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b"},
};

// In CBC each block depends on the cipher block before it, so the four-block text also checks the
// chaining. Both directions start from the published data and not from each other's output, so two
// mistakes that cancel out can't pass.
TEST(Aes, MatchesNistCbcVectorsBothWays) {
    for (const auto& c : NistCases) {
        SCOPED_TRACE(c.name);
        auto encrypted = Aes::EncryptCbc(FromHex(NistPlain), FromHex(c.key), FromHex(NistIv));
        ASSERT_TRUE(encrypted) << encrypted.error().message;
        EXPECT_EQ(encrypted.value(), FromHex(c.cipher));
        auto decrypted = Aes::DecryptCbc(FromHex(c.cipher), FromHex(c.key), FromHex(NistIv));
        ASSERT_TRUE(decrypted) << decrypted.error().message;
        EXPECT_EQ(decrypted.value(), FromHex(NistPlain));
    }
}

TEST(Aes, PadsWithZerosToWholeBlocksAndKeepsThemOnDecrypt) {
    const Bytes key = FromHex(NistCases[0].key);
    const Bytes iv = FromHex(NistIv);
    // Sizes on both sides of the block edges: 15 and 17 need padding, 16 and 32 must get none.
    for (size_t size : {1u, 15u, 16u, 17u, 32u}) {
        SCOPED_TRACE(size);
        Bytes plain(size);
        for (size_t i = 0; i < size; ++i) plain[i] = static_cast<uint8_t>('a' + i % 26);
        Bytes padded = plain;
        // Rounds up to whole blocks: 17 gives (17 + 15) / 16 * 16 = 32, and 16 stays 16. The added
        // bytes are zeros.
        padded.resize((size + 15) / 16 * 16, 0);

        auto encrypted = Aes::EncryptCbc(plain, key, iv);
        ASSERT_TRUE(encrypted);
        EXPECT_EQ(encrypted.value().size(), padded.size()) << "no extra block for whole blocks";
        // Zero padding, not PKCS#7: the short text encrypts exactly like its zero-extended form.
        EXPECT_EQ(encrypted.value(), Aes::EncryptCbc(padded, key, iv).value());
        // Decrypting returns the padded form. The cipher text doesn't hold the original length, so
        // a caller that needs it has to know it or trim the zeros.
        EXPECT_EQ(Aes::DecryptCbc(encrypted.value(), key, iv).value(), padded);
    }
}

TEST(Aes, TextRoundTripKeepsTrailingNulsForEveryKeySize) {
    const std::string iv = "0123456789abcdef";
    for (std::string key : {std::string(16, 'k'), std::string(24, 'k'), std::string(32, 'k')}) {
        SCOPED_TRACE(key.size());
        auto balance = Aes::EncryptTextToBase64("1500", key, iv);
        ASSERT_TRUE(balance);
        // 16 bytes make six groups of up to three bytes, and each group becomes 4 characters: 6 *
        // 4 = 24.
        EXPECT_EQ(balance.value().size(), 24u) << "one block";
        EXPECT_EQ(Aes::DecryptBase64ToText(balance.value(), key, iv).value(),
                  std::string("1500") + std::string(12, '\0'));

        // A text of exactly one block comes back unchanged; NULs the caller wrote are kept too.
        const std::string oneBlock = R"({"itemNames":[]})";
        // Guards the test's own data: with any other length, the comparison below would also have
        // to expect padding.
        ASSERT_EQ(oneBlock.size(), 16u);
        EXPECT_EQ(
            Aes::DecryptBase64ToText(Aes::EncryptTextToBase64(oneBlock, key, iv).value(), key, iv).value(),
            oneBlock);
        // "h", a two-byte character, "llo" and two NULs are 8 bytes. The length is passed because
        // the string would otherwise end at the first NUL. Eight more NULs come back as padding,
        // and nothing marks where the written ones end.
        const std::string withNuls("h\xc3\xa9llo\0\0", 8);
        EXPECT_EQ(
            Aes::DecryptBase64ToText(Aes::EncryptTextToBase64(withNuls, key, iv).value(), key, iv).value(),
            withNuls + std::string(8, '\0'));
    }
}

// Zero padding has no form that could be checked, so decrypting with another key succeeds and
// returns a full block of other bytes. Success says nothing about the key; the caller has to judge
// the text.
TEST(Aes, WrongKeyGivesUnreadableTextNotAnError) {
    const std::string iv = "0123456789abcdef";
    auto cipherText = Aes::EncryptTextToBase64("1500", std::string(16, 'a'), iv).value();
    auto other = Aes::DecryptBase64ToText(cipherText, std::string(16, 'b'), iv);
    ASSERT_TRUE(other);
    EXPECT_EQ(other.value().size(), 16u);
    EXPECT_NE(other.value().substr(0, 4), "1500");
}

// The arguments are checked in the order text, key, IV, and all of them for being empty before any
// length is looked at. With the key "short" and no IV, the error therefore names the IV. The text
// is called plainText or cipherText by direction, which is why each row has two expected names.
TEST(Aes, ReportsTheFirstMissingArgumentInOrder) {
    const std::string text = "x", key(16, 'k'), iv(16, 'i'), none;
    struct Case {
        std::string text, key, iv;
        const char* encryptParameter;
        const char* decryptParameter;
    };
    const Case cases[] = {
        {none, none, none, "plainText", "cipherText"},
        {none, key, iv, "plainText", "cipherText"},
        {text, none, none, "Key", "Key"},
        {text, none, iv, "Key", "Key"},
        {text, key, none, "IV", "IV"},
        {text, "short", none, "IV", "IV"},  // missing beats wrong length
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "text=" << c.text.size() << " key=" << c.key.size() << " iv=" << c.iv.size());
        auto encrypted = Aes::EncryptTextToBase64(c.text, c.key, c.iv);
        ASSERT_FALSE(encrypted);
        EXPECT_EQ(encrypted.error().parameter, c.encryptParameter);
        EXPECT_THAT(encrypted.error().message, testing::HasSubstr(c.encryptParameter));
        // "x" is not Base64, so a decrypt that got past the argument checks would fail differently.
        auto decrypted = Aes::DecryptBase64ToText(c.text, c.key, c.iv);
        ASSERT_FALSE(decrypted);
        EXPECT_EQ(decrypted.error().parameter, c.decryptParameter);
        // The byte form must report the same parameter as the text form, though it has no Base64
        // step.
        auto bytes = Aes::DecryptCbc(FromText(c.text), FromText(c.key), FromText(c.iv));
        ASSERT_FALSE(bytes);
        EXPECT_EQ(bytes.error().parameter, c.decryptParameter);
    }
}

// Just one argument per row has a wrong length, so the message can be tied to it. Texts of 15 and
// 17 bytes appear as decrypt rows alone: encryption pads them, but cipher text has to be whole
// blocks.
TEST(Aes, RejectsBadKeyIvAndBlockLengthsWithTheLength) {
    const Bytes block(16, 1), key(16, 2), iv(16, 3);
    struct Case {
        Bytes text, key, iv;
        bool decrypt;
        const char* message;
    };
    const Case cases[] = {
        {block, Bytes(1, 2), iv, false, "got 1 bytes"},   {block, Bytes(15, 2), iv, false, "got 15 bytes"},
        {block, Bytes(17, 2), iv, true, "got 17 bytes"},  {block, Bytes(33, 2), iv, true, "got 33 bytes"},
        {block, Bytes(64, 2), iv, false, "got 64 bytes"}, {block, key, Bytes(15, 3), false, "IV must be 16"},
        {block, key, Bytes(32, 3), true, "got 32 bytes"}, {Bytes(15, 1), key, iv, true, "of 15 bytes"},
        {Bytes(17, 1), key, iv, true, "of 17 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        auto result = c.decrypt ? Aes::DecryptCbc(c.text, c.key, c.iv) : Aes::EncryptCbc(c.text, c.key, c.iv);
        ASSERT_FALSE(result);
        // The parameter stays empty because the argument was there; the length is given in the
        // message alone.
        EXPECT_EQ(result.error().parameter, "");
        EXPECT_THAT(result.error().message, testing::HasSubstr(c.message));
    }
}

TEST(Aes, DecryptOfBadBase64IsADecodingError) {
    // Key and IV have valid lengths, so the decoding step is what fails.
    auto result = Aes::DecryptBase64ToText("not base64!", std::string(16, 'k'), std::string(16, 'i'));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().parameter, "");
    EXPECT_THAT(result.error().message, testing::HasSubstr("Base64"));
}

TEST(CryptoResult, ReadingTheValueOfAnErrorAborts) {
    CryptoResult<int> failed(CryptoError::Failure("boom"));
    // EXPECT_DEATH runs the statement in a child process, so the abort doesn't end the test run.
    // It also requires "boom" in the child's error output, which proves that the stored message is
    // printed.
    EXPECT_DEATH((void)failed.value(), "boom");
}

// The prefixes of "foobar" go through each remainder of a division by three: one byte left over
// gives "==", two give "=", none gives no padding.
TEST(Base64, MatchesRfc4648VectorsBothWays) {
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : vectors) {
        SCOPED_TRACE(plain);
        EXPECT_EQ(Base64::Encode(FromText(plain)), encoded);
        auto decoded = Base64::Decode(encoded);
        ASSERT_TRUE(decoded) << decoded.error().message;
        EXPECT_EQ(decoded.value(), FromText(plain));
    }
}

TEST(Base64, RoundTripsEveryByteValueAcrossChunkBoundaries) {
    // Long enough to cross several block edges of a decoder or encoder that works in pieces. 7
    // more than a multiple of 3 leaves one byte over, so the long text also ends in "==".
    Bytes bytes(3 * 65536 + 7);
    // 7 and 256 share no factor, so every full run of 256 indices holds each byte value once; i /
    // 256 shifts the values by one from run to run.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 256);
    auto decoded = Base64::Decode(Base64::Encode(bytes));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded.value(), bytes);
}

// The length is checked first: "Zm9v" with a line break and "YmFy" has 10 characters and is
// refused for that, not for the break. Otherwise the byte and its position, counted from 0, are
// reported. "Zh==" has the right form, but the bits of "h" that belong to no byte aren't zero;
// "Zg==" is the one accepted spelling of "f".
TEST(Base64, RejectsMalformedText) {
    const std::pair<std::string, const char*> cases[] = {
        {"Zg=", "multiple of 4"},
        {"Zm9vY", "multiple of 4"},
        {"Zg===", "multiple of 4"},
        {"Zm9\n", "0x0a at position 3"},
        {"Zm9v\r\nYmFy", "multiple of 4"},
        {" Zm8", "0x20 at position 0"},
        {"Zm-v", "0x2d"},
        {"Zm_v", "0x5f"},
        {"Z=9v", "0x3d at position 1"},
        {"=Zm8", "0x3d at position 0"},
        {"Zg=A", "0x3d at position 2"},
        {"====", "0x3d at position 0"},
        {"Zh==", "padding bits"},
        {"Zm9=", "padding bits"},
        {std::string("Zm\0v", 4), "0x00"},
        {"\xc3\xa9"
         "AA",
         "0xc3"},
    };
    for (const auto& [text, message] : cases) {
        // PrintToString escapes control bytes and NULs, which would garble the trace if written
        // raw.
        SCOPED_TRACE(testing::PrintToString(text));
        auto decoded = Base64::Decode(text);
        ASSERT_FALSE(decoded);
        EXPECT_EQ(decoded.error().parameter, "");
        EXPECT_THAT(decoded.error().message, testing::HasSubstr(message));
    }
}

// MD5 works on 64-byte blocks and appends at least 9 bytes. The 62-character text therefore spills
// into a second block through its padding, and the 80-digit one through its own length. Each text
// runs through both the string and the byte overload, which must agree.
TEST(Md5, MatchesRfc1321Suite) {
    const std::pair<const char*, const char*> suite[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [text, digest] : suite) {
        EXPECT_EQ(Md5::HexDigest(std::string_view(text)), digest) << text;
        EXPECT_EQ(Md5::HexDigest(FromText(text)), digest) << text;
    }
}

TEST(Uuid, FormatsBytesCanonically) {
    Uuid id;
    // Gives 0x00, 0x11 and so on up to 15 * 17 = 255 = 0xff, so each byte shows its own index as a
    // doubled digit and the dashes can be checked by eye.
    for (size_t i = 0; i < id.bytes.size(); ++i) id.bytes[i] = static_cast<uint8_t>(i * 17);
    EXPECT_EQ(id.ToString(), "00112233-4455-6677-8899-aabbccddeeff");
}

TEST(Uuid, RandomIdsAreVersion4WithRfcVariantAndDistinct) {
    // The fixed 4 is the version digit. The digit after the next dash is 8, 9, a or b because the
    // top two bits of that byte must be 10.
    const std::regex canonical("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string text = Uuid::NewRandom().ToString();
        ASSERT_TRUE(std::regex_match(text, canonical)) << text;
        seen.insert(text);
    }
    // The set drops repeats, so the full count means that no id came up twice.
    EXPECT_EQ(seen.size(), 200u);
}

// The argument counts random bytes and each gives two hex digits: 4 bytes make 8 characters, and
// the default's 32 characters stand for 16 bytes.
TEST(Secret, TokensAreHexOfTheirLengthAndDistinct) {
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i) {
        const std::string token = Secret::NewToken();
        EXPECT_TRUE(std::regex_match(token, std::regex("[0-9a-f]{32}"))) << token;
        seen.insert(token);
    }
    EXPECT_EQ(seen.size(), 64u);
    EXPECT_EQ(Secret::NewToken(4).size(), 8u);
}

// The rows cover different lengths, case, a trailing space and a difference after a NUL. The last
// needs strings built with a length, and a comparison that doesn't stop at the NUL.
TEST(Secret, EqualOnlyForTheSameBytes) {
    const std::vector<std::tuple<std::string, std::string, bool>> cases = {
        {"", "", true},       {"pw", "pw", true}, {"pw", "pW", false},
        {"pw", "pw ", false}, {"", "pw", false},  {std::string("a\0b", 3), std::string("a\0c", 3), false},
    };
    for (const auto& [a, b, equal] : cases) EXPECT_EQ(Secret::Equal(a, b), equal) << a << " / " << b;
}

TEST(Secret, AFileGivesItsFirstLineAndTheEnvironmentStandsInWithoutOne) {
    // The random part of the name keeps test runs that overlap from sharing a folder.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("secret-" + Secret::NewToken(4));
    std::filesystem::create_directories(dir);
    // Each temporary stream is closed at the end of its statement, so the contents are written
    // before ReadFile opens the file.
    std::ofstream(dir / "crlf") << "s3cret\r\nsecond line\n";
    // An empty first line is a failure: ReadFile must not go on to the second line, and must not
    // quote it in the error.
    std::ofstream(dir / "empty") << "\nsecret on line two\n";
    std::string secret, error;
    ASSERT_TRUE(Secret::ReadFile((dir / "crlf").string(), secret, error)) << error;
    EXPECT_EQ(secret, "s3cret");
    for (const char* bad : {"empty", "missing"}) {
        // Set anew for each file, so the check after the failed read shows that the output was
        // left alone.
        secret = "kept";
        EXPECT_FALSE(Secret::ReadFile((dir / bad).string(), secret, error)) << bad;
        EXPECT_EQ(secret, "kept");
        EXPECT_EQ(error.find("secret on"), std::string::npos) << "the error never holds the secret";
    }
    setenv("ARENA_SECRET_TEST", "from-env", 1);
    // An empty path means that no file was named, so the variable is read instead.
    ASSERT_TRUE(Secret::FromFileOrEnvironment("", "ARENA_SECRET_TEST", secret, error));
    EXPECT_EQ(secret, "from-env");
    ASSERT_TRUE(Secret::FromFileOrEnvironment((dir / "crlf").string(), "ARENA_SECRET_TEST", secret, error));
    EXPECT_EQ(secret, "s3cret") << "the file wins";
    unsetenv("ARENA_SECRET_TEST");
    // Having neither source is no error: the call returns true and clears the value left from
    // before. A caller that needs a secret has to test for empty text itself.
    ASSERT_TRUE(Secret::FromFileOrEnvironment("", "ARENA_SECRET_TEST", secret, error));
    EXPECT_EQ(secret, "") << "neither: none";
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace arena
