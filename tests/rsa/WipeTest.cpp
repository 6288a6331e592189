// What was decoded of a private key is nowhere in the memory that is given back.

#include <algorithm>
#include <optional>

#include <gtest/gtest.h>

#include "ports/memory/MemoryKeyServices.h"
#include "tests/rsa/FreedMemory.h"
#include "tests/rsa/MadeUpKey.h"
#include "zentavo/foundation/Base64.h"
#include "zentavo/rsa/PrivateKey.h"
#include "zentavo/rsa/SecureBytes.h"

namespace zentavo::rsa::tests {
namespace {

const Bytes secret(20, 0x37); // a piece of the first prime of the made-up key

std::string pemOf(const Bytes& der) {
    return "-----BEGIN PRIVATE KEY-----\n" + base64::encode(der) + "\n-----END PRIVATE KEY-----\n";
}

TEST(WipeTest, TheWatchSeesWhatIsNotWiped) {
    const FreedMemory memory(secret);
    { const Bytes careless(100, 0x37); }
    EXPECT_EQ(memory.betrayals(), 1u);
    {
        SecureBytes careful(Bytes(100, 0x37));
        careful.vector().resize(50); // what is behind the end goes as well
        SecureBytes moved(std::move(careful));
        careful = std::move(moved);
    }
    EXPECT_EQ(memory.betrayals(), 1u);
    EXPECT_GE(memory.blocks(), 2u);
}

TEST(WipeTest, AKeyLeavesNothingBehind) {
    const testing::MemoryKeyServices services{};
    const std::string whole = pemOf(MadeUpKey().privateInfo());
    std::string brokenInside = pemOf(MadeUpKey().privateInfo() + Bytes{0});
    std::string brokenBase64 = whole;
    brokenBase64.insert(brokenBase64.find("\n-----END"), "A===="); // found out at the very end
    for (const auto& [pem, taken] :
         {std::pair(whole, true), std::pair(brokenInside, false), std::pair(brokenBase64, false)}) {
        const FreedMemory memory(secret);
        EXPECT_EQ(PrivateKey::fromPEM(pem, services).ok(), taken);
        EXPECT_GE(memory.blocks(), 1u);
        EXPECT_EQ(memory.betrayals(), 0u) << pem.size();
    }
}

} // namespace
} // namespace zentavo::rsa::tests
