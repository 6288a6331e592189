#include "zentavo/rsa/PEM.h"

#include <gmock/gmock.h>

#include "tests/rsa/MadeUpKey.h"

namespace zentavo::rsa::tests {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

std::string block(const std::string& label, const std::string& body) {
    return "-----BEGIN " + label + "-----\n" + body + "\n-----END " + label + "-----\n";
}

Bytes bytesOf(const Result<PEM>& pem) { return {pem->der.span().begin(), pem->der.span().end()}; }

std::string errorOf(const std::string& text) {
    const auto pem = PEM::read(text);
    return pem ? "none" : pem.error().message;
}

TEST(PEMTest, TheFirstBlockIsDecoded) {
    const Bytes foobar{'f', 'o', 'o', 'b', 'a', 'r'};
    for (const auto& text : {block("PRIVATE KEY", "Zm9vYmFy"), block("RSA PRIVATE KEY", "Zm9v\r\n\tYmFy\r"),
                             "Bag Attributes: a\n" + block("PRIVATE KEY", "Zm9v\nYmFy") + block("PUBLIC KEY", "Zg=="),
                             std::string("-----BEGIN PRIVATE KEY-----Zm9v YmFy-----END PRIVATE KEY-----")}) {
        const auto pem = PEM::read(text);
        ASSERT_TRUE(pem) << pem.error().message;
        EXPECT_EQ(pem->kind, PEM::Kind::privateKey);
        EXPECT_EQ(bytesOf(pem), foobar) << text;
    }
    for (const char* label : {"PUBLIC KEY", "RSA PUBLIC KEY"}) {
        EXPECT_EQ(PEM::read(block(label, "Zm9vYmFy"))->kind, PEM::Kind::publicKey);
    }
}

TEST(PEMTest, WhatIsNoKeyIsNamed) {
    EXPECT_THAT(errorOf(""), HasSubstr("no line that begins"));
    EXPECT_THAT(errorOf("Zm9vYmFy"), HasSubstr("no line that begins"));
    EXPECT_THAT(errorOf("-----BEGIN PRIVATE KEY"), HasSubstr("no line that begins"));
    EXPECT_THAT(errorOf("-----BEGIN PRIVATE KEY-----\nZm9vYmFy\n"), HasSubstr("does not end"));
    EXPECT_THAT(errorOf("-----BEGIN PRIVATE KEY-----\nZm9v\n-----END PUBLIC KEY-----"), HasSubstr("does not end"));
    EXPECT_THAT(errorOf("-----BEGIN PRIVATE KEY-----\nZm9v\n-----END PRIVATE KEY----"), HasSubstr("does not end"));
    for (const char* label : {"CERTIFICATE", "EC PRIVATE KEY", "", "private key", "PRIVATE KEY "}) {
        EXPECT_THAT(errorOf(block(label, "Zm9vYmFy")), HasSubstr("not labelled as a key")) << label;
    }
    EXPECT_THAT(errorOf(block("PRIVATE KEY", "Zm9vY")), HasSubstr("not base64"));
    EXPECT_THAT(errorOf(block("PRIVATE KEY", "Zg==Zg==")), HasSubstr("not base64"));
}

TEST(PEMTest, EncryptedKeysAreRefusedAsSuch) {
    EXPECT_THAT(errorOf(block("ENCRYPTED PRIVATE KEY", "Zm9vYmFy")), HasSubstr("is encrypted"));
    EXPECT_THAT(errorOf(block("RSA PRIVATE KEY", "Proc-Type: 4,ENCRYPTED\nDEK-Info: AES-128-CBC,00\n\nZm9vYmFy")),
                HasSubstr("is encrypted"));
    EXPECT_THAT(errorOf(block("RSA PRIVATE KEY", "Comment: mine\n\nZm9vYmFy")), HasSubstr("fields"));
}

TEST(PEMTest, TheTextIsBoundedAndNeverQuoted) {
    EXPECT_THAT(errorOf(block("PRIVATE KEY", "Zm9vYmFy") + std::string(PEM::longest, '\n')), HasSubstr("64 KiB"));
    for (const auto& text :
         {block("PRIVATE KEY", "c2VjcmV0c2VjcmV0c"), block("c2VjcmV0c2VjcmV0c", ""),
          block("PRIVATE KEY", "c2VjcmV0c2VjcmV0c: x"), std::string("-----BEGIN PRIVATE KEY-----c2VjcmV0c2VjcmV0c")}) {
        EXPECT_THAT(errorOf(text), Not(HasSubstr("c2Vj")));
    }
}

} // namespace
} // namespace zentavo::rsa::tests
