// The portable AES engine: FIPS-197 driven by 256-entry byte tables, one
// 16-byte block at a time, the state held in input byte order (byte j is
// row j mod 4, column j / 4).
#pragma once

#include <cstdint>

namespace blockforge {

class AesTableCipher {
public:
    AesTableCipher(const std::uint8_t* expandedKey, std::uint32_t rounds)
        : roundKeys_(expandedKey), rounds_(rounds) {}

    // FIPS-197 Cipher. in may equal out.
    void encryptBlock(const std::uint8_t* in, std::uint8_t* out) const;
    // FIPS-197 InvCipher, walking the forward round keys from Nr down to 0.
    void decryptBlock(const std::uint8_t* in, std::uint8_t* out) const;

private:
    const std::uint8_t* roundKeys_;
    std::uint32_t rounds_;
};

}  // namespace blockforge
