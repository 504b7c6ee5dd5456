// ECB, CBC with the residual-block tail, CBC-MAC and CTR, written once for
// every 16-byte block cipher of the library.
//
// A cipher for this layer is an object bound to one key schedule with
//   void encryptBlock(const std::uint8_t* in, std::uint8_t* out) const;
// and, where a mode decrypts,
//   void decryptBlock(const std::uint8_t* in, std::uint8_t* out) const;
// (in may equal out; CBC decryption also encrypts one block for its tail).
// A cipher that can encrypt several independent blocks at once declares
//   static constexpr std::size_t kLanes;   // blocks per call, above 1
//   void encryptLanes(const std::uint8_t* in, std::uint8_t* out) const;
// and ECB encryption and CTR then run kLanes blocks per step; one that can
// decrypt several at once declares kLanes and
//   void decryptLanes(const std::uint8_t* in, std::uint8_t* out) const;
// and ECB and CBC decryption then run kLanes blocks per step. The bytes
// written do not depend on it.
//
// The whole blocks after the last step of kLanes go block by block, unless
// the cipher can also run fewer blocks than kLanes at once (a narrower
// vector, or a batch only partly filled). Each hook is optional on its own
// and takes 1 to kLanes - 1 blocks:
//   void encryptTail(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) const;
//   void decryptTail(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) const;
//     ECB encryption and decryption.
//   void cbcDecryptTail(std::uint8_t* chain, const std::uint8_t* in, std::uint8_t* out,
//                       std::size_t blocks) const;
//     CBC decryption, chain updated as in cbcDecryptLanes below.
//   void ctrTail(Counter&, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) const;
//     CTR over whole blocks, as ctrLanes below.
//
// A cipher that keeps its round keys and chaining values in registers may
// also take over inner loops of the modes. Each group below is optional on
// its own:
//   void cbcEncryptBlocks(std::uint8_t* chain, const std::uint8_t* in,
//                         std::uint8_t* out, std::size_t blocks) const;
//   void cbcMacBlocks(std::uint8_t* state, const std::uint8_t* in,
//                     std::size_t blocks) const;
//     (both or neither) the serial whole-block loops of CBC encryption and
//     CBC-MAC; chain or state holds the 16-byte chaining value on entry and
//     is updated on return.
//   void cbcDecryptLanes(std::uint8_t* chain, const std::uint8_t* in,
//                        std::uint8_t* out) const;
//     kLanes blocks of CBC decryption, chain updated as above.
//   class Counter;  // constructed from (ivec, nonce, counter)
//   void ctrBlock(Counter&, const std::uint8_t* in, std::uint8_t* out,
//                 std::size_t bytes) const;
//   void ctrLanes(Counter&, const std::uint8_t* in, std::uint8_t* out) const;
//     CTR keystream from the cipher's own form of the counter block:
//     ctrBlock advances the block counter by one and XORs the first bytes
//     (1 to 16) of the keystream block that carries the new value; ctrLanes
//     (optional, with kLanes) does the same for kLanes whole blocks.
//   void encryptBatches(const std::uint8_t* in, std::uint8_t* out, std::size_t batches) const;
//   void decryptBatches(const std::uint8_t* in, std::uint8_t* out, std::size_t batches) const;
//   void cbcDecryptBatches(std::uint8_t* chain, const std::uint8_t* in, std::uint8_t* out,
//                          std::size_t batches) const;
//   void ctrBatches(Counter&, const std::uint8_t* in, std::uint8_t* out,
//                   std::size_t batches) const;
//     (each optional beside its Lanes hook) the same as that hook called
//     for `batches` consecutive steps of kLanes blocks, for a cipher whose
//     best way depends on how many there are.
//   static constexpr std::size_t kCtrLongRunBatches;
//     (optional, with ctrBatches) CTR calls ctrBatches only in calls of
//     this many batches or more, and runs those calls out of line, so that
//     what the run keeps in registers costs the short calls nothing.
// The mode layer still owns the order of the steps, the lane and block
// split and the tails, so the bytes written are the same with or without
// the hooks.
//
// Every mode works in place: each input block is read completely before the
// output block at the same place is written. Nothing is written back to the
// chaining inputs.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "isa_namespace.h"

namespace blockforge::modes {
inline namespace BLOCKFORGE_ISA_NAMESPACE {

inline constexpr std::size_t kBlockBytes = 16;

template <class Cipher>
concept BlockCipher = requires(const Cipher& c, const std::uint8_t* in, std::uint8_t* out) {
    c.encryptBlock(in, out);
};

template <class Cipher>
concept MultiBlockEncryptor = BlockCipher<Cipher> &&
    requires(const Cipher& c, const std::uint8_t* in, std::uint8_t* out) {
    { Cipher::kLanes } -> std::convertible_to<std::size_t>;
    c.encryptLanes(in, out);
};

template <class Cipher>
concept MultiBlockDecryptor = requires(const Cipher& c, const std::uint8_t* in, std::uint8_t* out) {
    { Cipher::kLanes } -> std::convertible_to<std::size_t>;
    c.decryptBlock(in, out);
    c.decryptLanes(in, out);
};

template <class Cipher>
concept SerialCbcCipher = requires(const Cipher& c, std::uint8_t* chain, const std::uint8_t* in,
                                   std::uint8_t* out, std::size_t blocks) {
    c.cbcEncryptBlocks(chain, in, out, blocks);
    c.cbcMacBlocks(chain, in, blocks);
};

template <class Cipher>
concept CbcDecryptLanesCipher = MultiBlockDecryptor<Cipher> &&
    requires(const Cipher& c, std::uint8_t* chain, const std::uint8_t* in, std::uint8_t* out) {
    c.cbcDecryptLanes(chain, in, out);
};

template <class Cipher>
concept TailEncryptor = MultiBlockEncryptor<Cipher> &&
    requires(const Cipher& c, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) {
    c.encryptTail(in, out, blocks);
};

template <class Cipher>
concept TailDecryptor = MultiBlockDecryptor<Cipher> &&
    requires(const Cipher& c, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) {
    c.decryptTail(in, out, blocks);
};

template <class Cipher>
concept CbcDecryptTailCipher = CbcDecryptLanesCipher<Cipher> &&
    requires(const Cipher& c, std::uint8_t* chain, const std::uint8_t* in, std::uint8_t* out,
             std::size_t blocks) {
    c.cbcDecryptTail(chain, in, out, blocks);
};

template <class Cipher>
concept CounterCipher = std::constructible_from<typename Cipher::Counter, const std::uint8_t*,
                                                const std::uint8_t*, std::uint32_t> &&
    requires(const Cipher& c, typename Cipher::Counter& counter, const std::uint8_t* in,
             std::uint8_t* out, std::size_t bytes) {
    c.ctrBlock(counter, in, out, bytes);
};

template <class Cipher>
concept CounterLanesCipher = CounterCipher<Cipher> && MultiBlockEncryptor<Cipher> &&
    requires(const Cipher& c, typename Cipher::Counter& counter, const std::uint8_t* in,
             std::uint8_t* out) {
    c.ctrLanes(counter, in, out);
};

template <class Cipher>
concept CounterTailCipher = CounterLanesCipher<Cipher> &&
    requires(const Cipher& c, typename Cipher::Counter& counter, const std::uint8_t* in,
             std::uint8_t* out, std::size_t blocks) {
    c.ctrTail(counter, in, out, blocks);
};

inline void xorBlock(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* out) {
    std::uint64_t x[2], y[2];
    std::memcpy(x, a, kBlockBytes);
    std::memcpy(y, b, kBlockBytes);
    x[0] ^= y[0];
    x[1] ^= y[1];
    std::memcpy(out, x, kBlockBytes);
}

inline void xorBytes(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* out,
                     std::size_t n) {
    for (std::size_t k = 0; k < n; ++k) out[k] = a[k] ^ b[k];
}

template <BlockCipher Cipher>
void ecbEncrypt(const Cipher& cipher, const std::uint8_t* in, std::uint8_t* out,
                std::uint32_t length) {
    std::size_t blocks = length / kBlockBytes;
    if constexpr (MultiBlockEncryptor<Cipher>) {
        if constexpr (requires { cipher.encryptBatches(in, out, blocks); }) {
            const std::size_t batches = blocks / Cipher::kLanes;
            if (batches != 0) cipher.encryptBatches(in, out, batches);
            in += batches * Cipher::kLanes * kBlockBytes;
            out += batches * Cipher::kLanes * kBlockBytes;
            blocks -= batches * Cipher::kLanes;
        }
        for (; blocks >= Cipher::kLanes; blocks -= Cipher::kLanes) {
            cipher.encryptLanes(in, out);
            in += Cipher::kLanes * kBlockBytes;
            out += Cipher::kLanes * kBlockBytes;
        }
    }
    if constexpr (TailEncryptor<Cipher>) {
        if (blocks != 0) cipher.encryptTail(in, out, blocks);
        return;
    }
    for (; blocks != 0; --blocks, in += kBlockBytes, out += kBlockBytes)
        cipher.encryptBlock(in, out);
}

template <BlockCipher Cipher>
void ecbDecrypt(const Cipher& cipher, const std::uint8_t* in, std::uint8_t* out,
                std::uint32_t length) {
    std::size_t blocks = length / kBlockBytes;
    if constexpr (MultiBlockDecryptor<Cipher>) {
        if constexpr (requires { cipher.decryptBatches(in, out, blocks); }) {
            const std::size_t batches = blocks / Cipher::kLanes;
            if (batches != 0) cipher.decryptBatches(in, out, batches);
            in += batches * Cipher::kLanes * kBlockBytes;
            out += batches * Cipher::kLanes * kBlockBytes;
            blocks -= batches * Cipher::kLanes;
        }
        for (; blocks >= Cipher::kLanes; blocks -= Cipher::kLanes) {
            cipher.decryptLanes(in, out);
            in += Cipher::kLanes * kBlockBytes;
            out += Cipher::kLanes * kBlockBytes;
        }
    }
    if constexpr (TailDecryptor<Cipher>) {
        if (blocks != 0) cipher.decryptTail(in, out, blocks);
        return;
    }
    for (; blocks != 0; --blocks, in += kBlockBytes, out += kBlockBytes)
        cipher.decryptBlock(in, out);
}

// The final t < 16 bytes of a CBC message, in either direction: XOR with the
// first t bytes of E(chain), chain being the last whole ciphertext block or
// the IV.
template <BlockCipher Cipher>
void cbcResidualTail(const Cipher& cipher, const std::uint8_t* chain, const std::uint8_t* in,
                     std::uint8_t* out, std::size_t tailBytes) {
    std::uint8_t keystream[kBlockBytes];
    cipher.encryptBlock(chain, keystream);
    xorBytes(in, keystream, out, tailBytes);
}

template <BlockCipher Cipher>
void cbcEncrypt(const Cipher& cipher, const std::uint8_t* iv, const std::uint8_t* in,
                std::uint8_t* out, std::uint32_t length) {
    std::uint8_t chain[kBlockBytes];
    std::memcpy(chain, iv, kBlockBytes);
    const std::size_t blocks = length / kBlockBytes;
    if constexpr (SerialCbcCipher<Cipher>) {
        cipher.cbcEncryptBlocks(chain, in, out, blocks);
        in += blocks * kBlockBytes;
        out += blocks * kBlockBytes;
    } else {
        for (std::size_t left = blocks; left != 0; --left, in += kBlockBytes, out += kBlockBytes) {
            xorBlock(chain, in, chain);
            cipher.encryptBlock(chain, chain);
            std::memcpy(out, chain, kBlockBytes);
        }
    }
    if (const std::size_t tail = length % kBlockBytes)
        cbcResidualTail(cipher, chain, in, out, tail);
}

template <BlockCipher Cipher>
void cbcDecrypt(const Cipher& cipher, const std::uint8_t* iv, const std::uint8_t* in,
                std::uint8_t* out, std::uint32_t length) {
    std::uint8_t chain[kBlockBytes];
    std::memcpy(chain, iv, kBlockBytes);
    std::size_t blocks = length / kBlockBytes;
    if constexpr (MultiBlockDecryptor<Cipher>) {
        constexpr std::size_t kSpan = Cipher::kLanes * kBlockBytes;
        if constexpr (requires { cipher.cbcDecryptBatches(chain, in, out, blocks); }) {
            const std::size_t batches = blocks / Cipher::kLanes;
            if (batches != 0) cipher.cbcDecryptBatches(chain, in, out, batches);
            in += batches * kSpan;
            out += batches * kSpan;
            blocks -= batches * Cipher::kLanes;
        }
        for (; blocks >= Cipher::kLanes; blocks -= Cipher::kLanes) {
            if constexpr (CbcDecryptLanesCipher<Cipher>) {
                cipher.cbcDecryptLanes(chain, in, out);
            } else {
                // Keep the ciphertext: out may be in, and every block needs the
                // one before it as its chaining value.
                std::uint8_t ciphertext[kSpan];
                std::uint8_t plain[kSpan];
                std::memcpy(ciphertext, in, kSpan);
                cipher.decryptLanes(ciphertext, plain);
                xorBlock(plain, chain, out);
                for (std::size_t lane = 1; lane < Cipher::kLanes; ++lane)
                    xorBlock(plain + lane * kBlockBytes, ciphertext + (lane - 1) * kBlockBytes,
                             out + lane * kBlockBytes);
                std::memcpy(chain, ciphertext + kSpan - kBlockBytes, kBlockBytes);
            }
            in += kSpan;
            out += kSpan;
        }
    }
    if constexpr (CbcDecryptTailCipher<Cipher>) {
        if (blocks != 0) {
            cipher.cbcDecryptTail(chain, in, out, blocks);
            in += blocks * kBlockBytes;
            out += blocks * kBlockBytes;
            blocks = 0;
        }
    }
    for (; blocks != 0; --blocks, in += kBlockBytes, out += kBlockBytes) {
        std::uint8_t ciphertext[kBlockBytes];
        std::memcpy(ciphertext, in, kBlockBytes);
        cipher.decryptBlock(ciphertext, out);
        xorBlock(out, chain, out);
        std::memcpy(chain, ciphertext, kBlockBytes);
    }
    if (const std::size_t tail = length % kBlockBytes)
        cbcResidualTail(cipher, chain, in, out, tail);
}

// Plain CBC-MAC: a partial last block is padded with zero bytes, no length
// is mixed in. mac may be iv: it is read first and written last.
template <BlockCipher Cipher>
void cbcMac(const Cipher& cipher, const std::uint8_t* iv, const std::uint8_t* in, std::uint8_t* mac,
            std::uint32_t length) {
    std::uint8_t state[kBlockBytes];
    std::memcpy(state, iv, kBlockBytes);
    const std::size_t blocks = length / kBlockBytes;
    if constexpr (SerialCbcCipher<Cipher>) {
        cipher.cbcMacBlocks(state, in, blocks);
        in += blocks * kBlockBytes;
    } else {
        for (std::size_t left = blocks; left != 0; --left, in += kBlockBytes) {
            xorBlock(state, in, state);
            cipher.encryptBlock(state, state);
        }
    }
    if (const std::size_t tail = length % kBlockBytes) {
        std::uint8_t padded[kBlockBytes] = {};
        std::memcpy(padded, in, tail);
        xorBlock(state, padded, state);
        cipher.encryptBlock(state, state);
    }
    std::memcpy(mac, state, kBlockBytes);
}

// The CTR counter block nonce (4) || ivec (8) || 32-bit big-endian block
// counter. Only the counter field changes; it wraps modulo 2^32 without a
// carry into the ivec bytes.
class CounterBlock {
public:
    CounterBlock(const std::uint8_t* ivec, const std::uint8_t* nonce, std::uint32_t counter)
        : counter_(counter) {
        std::memcpy(bytes_, nonce, 4);
        std::memcpy(bytes_ + 4, ivec, 8);
    }

    // Advances the counter and writes the block that carries the new value.
    void next(std::uint8_t* block) {
        ++counter_;
        std::memcpy(block, bytes_, 12);
        block[12] = static_cast<std::uint8_t>(counter_ >> 24);
        block[13] = static_cast<std::uint8_t>(counter_ >> 16);
        block[14] = static_cast<std::uint8_t>(counter_ >> 8);
        block[15] = static_cast<std::uint8_t>(counter_);
    }

private:
    std::uint8_t bytes_[12];
    std::uint32_t counter_;
};

template <class Cipher>
concept CounterLongRunCipher = CounterLanesCipher<Cipher> &&
    requires(const Cipher& c, typename Cipher::Counter& counter, const std::uint8_t* in,
             std::uint8_t* out, std::size_t batches) {
    c.ctrBatches(counter, in, out, batches);
    { Cipher::kCtrLongRunBatches } -> std::convertible_to<std::size_t>;
};

template <BlockCipher Cipher>
void ctrCrypt(const Cipher& cipher, const std::uint8_t* ivec, const std::uint8_t* nonce,
              const std::uint8_t* in, std::uint8_t* out, std::uint32_t length,
              std::uint32_t counter);

// The whole batches of a long CTR call, out of line; the rest of the call,
// if any, goes back to ctrCrypt with the counter moved past them.
template <BlockCipher Cipher>
[[gnu::noinline]] void ctrLongRun(const Cipher& cipher, const std::uint8_t* ivec,
                                  const std::uint8_t* nonce, const std::uint8_t* in,
                                  std::uint8_t* out, std::uint32_t length, std::uint32_t counter) {
    const std::size_t batches = length / (Cipher::kLanes * kBlockBytes);
    {
        typename Cipher::Counter native(ivec, nonce, counter);
        cipher.ctrBatches(native, in, out, batches);
    }
    const std::size_t done = batches * Cipher::kLanes * kBlockBytes;
    if (done == length) return;
    ctrCrypt(cipher, ivec, nonce, in + done, out + done, static_cast<std::uint32_t>(length - done),
             counter + static_cast<std::uint32_t>(batches * Cipher::kLanes));
}

// CTR: block b of the call (from 0) is XORed with E(counter block carrying
// counter + b + 1); a tail uses part of one more keystream block.
template <BlockCipher Cipher>
void ctrCrypt(const Cipher& cipher, const std::uint8_t* ivec, const std::uint8_t* nonce,
              const std::uint8_t* in, std::uint8_t* out, std::uint32_t length,
              std::uint32_t counter) {
    if constexpr (CounterLongRunCipher<Cipher>) {
        if (length / kBlockBytes >= Cipher::kCtrLongRunBatches * Cipher::kLanes)
            return ctrLongRun(cipher, ivec, nonce, in, out, length, counter);
    }
    if constexpr (CounterCipher<Cipher>) {
        typename Cipher::Counter native(ivec, nonce, counter);
        std::size_t blocks = length / kBlockBytes;
        if constexpr (CounterLanesCipher<Cipher>) {
            if constexpr (!CounterLongRunCipher<Cipher> &&
                          requires { cipher.ctrBatches(native, in, out, blocks); }) {
                const std::size_t batches = blocks / Cipher::kLanes;
                if (batches != 0) cipher.ctrBatches(native, in, out, batches);
                in += batches * Cipher::kLanes * kBlockBytes;
                out += batches * Cipher::kLanes * kBlockBytes;
                blocks -= batches * Cipher::kLanes;
            }
            for (; blocks >= Cipher::kLanes; blocks -= Cipher::kLanes) {
                cipher.ctrLanes(native, in, out);
                in += Cipher::kLanes * kBlockBytes;
                out += Cipher::kLanes * kBlockBytes;
            }
        }
        if constexpr (CounterTailCipher<Cipher>) {
            if (blocks != 0) {
                cipher.ctrTail(native, in, out, blocks);
                in += blocks * kBlockBytes;
                out += blocks * kBlockBytes;
                blocks = 0;
            }
        }
        for (; blocks != 0; --blocks, in += kBlockBytes, out += kBlockBytes)
            cipher.ctrBlock(native, in, out, kBlockBytes);
        if (const std::size_t tail = length % kBlockBytes) cipher.ctrBlock(native, in, out, tail);
    } else {
        CounterBlock counterBlock(ivec, nonce, counter);
        std::size_t blocks = length / kBlockBytes;
        if constexpr (MultiBlockEncryptor<Cipher>) {
            constexpr std::size_t kSpan = Cipher::kLanes * kBlockBytes;
            for (; blocks >= Cipher::kLanes; blocks -= Cipher::kLanes) {
                std::uint8_t keystream[kSpan];
                for (std::size_t lane = 0; lane < Cipher::kLanes; ++lane)
                    counterBlock.next(keystream + lane * kBlockBytes);
                cipher.encryptLanes(keystream, keystream);
                for (std::size_t lane = 0; lane < Cipher::kLanes; ++lane)
                    xorBlock(in + lane * kBlockBytes, keystream + lane * kBlockBytes,
                             out + lane * kBlockBytes);
                in += kSpan;
                out += kSpan;
            }
        }
        std::uint8_t keystream[kBlockBytes];
        for (; blocks != 0; --blocks, in += kBlockBytes, out += kBlockBytes) {
            counterBlock.next(keystream);
            cipher.encryptBlock(keystream, keystream);
            xorBlock(in, keystream, out);
        }
        if (const std::size_t tail = length % kBlockBytes) {
            counterBlock.next(keystream);
            cipher.encryptBlock(keystream, keystream);
            xorBytes(in, keystream, out, tail);
        }
    }
}

}  // namespace BLOCKFORGE_ISA_NAMESPACE
}  // namespace blockforge::modes
