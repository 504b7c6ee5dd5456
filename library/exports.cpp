// The 25 exports: argument checks, then the routine of the call's engine.
// A rejected call returns -1 before any buffer is read or written.
#include <cstdint>

#include "aes_key_schedule.h"
#include "blockforge.h"
#include "camellia_routine_table.h"
#include "cpu_features.h"
#include "engines.h"

namespace {

using namespace blockforge;

constexpr std::int32_t kDone = 0;
constexpr std::int32_t kRejected = -1;
constexpr u32 kMaxSelector = kAutomaticSelector;

// Selector and key-size code, in the order the checks are made.
bool aesCodesValid(u32 selector, u32 keySize) {
    return selector <= kMaxSelector && keySize <= kAesMaxKeySizeCode && keySize % 2 == 0;
}

bool camCodeValid(u32 keySize) { return keySize <= camellia::kMaxKeySizeCode; }

template <class... Pointers>
bool allPresent(const Pointers*... pointers) {
    return ((pointers != nullptr) && ...);
}

// in and out may be the same buffer or lie apart; a partial overlap would
// have the mode read bytes it had already overwritten, so it is refused
// before anything is touched, as OpenSSL's EVP refuses it. Addresses are
// compared as integers: one subtraction and one comparison pair.
bool buffersApartOrSame(const std::uint8_t* in, const std::uint8_t* out, u32 length) {
    const std::uintptr_t distance =
        reinterpret_cast<std::uintptr_t>(out) - reinterpret_cast<std::uintptr_t>(in);
    return distance == 0 || (distance >= length && 0 - distance >= length);
}

// The raw-key CTR exports refuse a call whose last block counter, a partial
// block included, would pass 0xFFFFFFFF, so they never wrap.
bool ctrWithinLimit(u32 length, u32 counter) {
    const std::uint64_t lastCounter = (std::uint64_t{length} + 15) / 16 + counter;
    return lastCounter <= 0xFFFFFFFFu;
}

}  // namespace

namespace blockforge {

// Chosen again on every call from the features the load-time probe found.
const EngineRow& exportedAesEngineRow(std::uint32_t selector) {
    return aesEngineFor(selector, loadedCpuFeatures());
}

const EngineRow& exportedCamelliaEngineRow() { return camelliaEngineFor(loadedCpuFeatures()); }

}  // namespace blockforge

extern "C" {

int32_t AES_getProcStatus(uint32_t* status) {
    if (status == nullptr) return kRejected;
    *status = capabilityWord();
    return kDone;
}

int32_t AES_keyExpansion(uint32_t selector, uint32_t keySize, const uint8_t* key,
                         uint8_t* expandedKey) {
    if (!aesCodesValid(selector, keySize) || !allPresent(key, expandedKey)) return kRejected;
    exportedAesEngine(selector).keyExpansion(keySize, key, expandedKey);
    return kDone;
}

int32_t AES_CBC_encryptExp(uint32_t selector, uint32_t keySize, const uint8_t* expandedKey,
                           const uint8_t* iv, const uint8_t* in, uint8_t* out, uint32_t length) {
    if (!aesCodesValid(selector, keySize) || !allPresent(expandedKey, iv, in, out) ||
        !buffersApartOrSame(in, out, length))
        return kRejected;
    exportedAesEngine(selector).CBC_encryptExp(keySize, expandedKey, iv, in, out, length);
    return kDone;
}

int32_t AES_CBC_decryptExp(uint32_t selector, uint32_t keySize, const uint8_t* expandedKey,
                           const uint8_t* iv, const uint8_t* in, uint8_t* out, uint32_t length) {
    if (!aesCodesValid(selector, keySize) || !allPresent(expandedKey, iv, in, out) ||
        !buffersApartOrSame(in, out, length))
        return kRejected;
    exportedAesEngine(selector).CBC_decryptExp(keySize, expandedKey, iv, in, out, length);
    return kDone;
}

int32_t AES_CBC_encrypt(uint32_t selector, uint32_t keySize, const uint8_t* key, const uint8_t* iv,
                        const uint8_t* in, uint8_t* out, uint32_t length) {
    if (!aesCodesValid(selector, keySize) || !allPresent(key, iv, in, out) ||
        !buffersApartOrSame(in, out, length))
        return kRejected;
    exportedAesEngine(selector).CBC_encrypt(keySize, key, iv, in, out, length);
    return kDone;
}

int32_t AES_CBC_decrypt(uint32_t selector, uint32_t keySize, const uint8_t* key, const uint8_t* iv,
                        const uint8_t* in, uint8_t* out, uint32_t length) {
    if (!aesCodesValid(selector, keySize) || !allPresent(key, iv, in, out) ||
        !buffersApartOrSame(in, out, length))
        return kRejected;
    exportedAesEngine(selector).CBC_decrypt(keySize, key, iv, in, out, length);
    return kDone;
}

int32_t AES_CBC_mac(uint32_t selector, uint32_t keySize, const uint8_t* key, const uint8_t* iv,
                    const uint8_t* in, uint8_t* mac, uint32_t length) {
    if (!aesCodesValid(selector, keySize) || !allPresent(key, iv, in, mac)) return kRejected;
    exportedAesEngine(selector).CBC_mac(keySize, key, iv, in, mac, length);
    return kDone;
}

int32_t AES_ECB_encryptExp(uint32_t selector, uint32_t keySize, const uint8_t* expandedKey,
                           const uint8_t* in, uint8_t* out, uint32_t length) {
    if (!aesCodesValid(selector, keySize) || !allPresent(expandedKey, in, out) ||
        !buffersApartOrSame(in, out, length))
        return kRejected;
    exportedAesEngine(selector).ECB_encryptExp(keySize, expandedKey, in, out, length);
    return kDone;
}

int32_t AES_ECB_decryptExp(uint32_t selector, uint32_t keySize, const uint8_t* expandedKey,
                           const uint8_t* in, uint8_t* out, uint32_t length) {
    if (!aesCodesValid(selector, keySize) || !allPresent(expandedKey, in, out) ||
        !buffersApartOrSame(in, out, length))
        return kRejected;
    exportedAesEngine(selector).ECB_decryptExp(keySize, expandedKey, in, out, length);
    return kDone;
}

int32_t AES_ECB_encrypt(uint32_t selector, uint32_t keySize, const uint8_t* key, const uint8_t* in,
                        uint8_t* out, uint32_t length) {
    if (!aesCodesValid(selector, keySize) || !allPresent(key, in, out) ||
        !buffersApartOrSame(in, out, length))
        return kRejected;
    exportedAesEngine(selector).ECB_encrypt(keySize, key, in, out, length);
    return kDone;
}

int32_t AES_ECB_decrypt(uint32_t selector, uint32_t keySize, const uint8_t* key, const uint8_t* in,
                        uint8_t* out, uint32_t length) {
    if (!aesCodesValid(selector, keySize) || !allPresent(key, in, out) ||
        !buffersApartOrSame(in, out, length))
        return kRejected;
    exportedAesEngine(selector).ECB_decrypt(keySize, key, in, out, length);
    return kDone;
}

int32_t AES_CTR_encryptExp(uint32_t selector, uint32_t keySize, const uint8_t* expandedKey,
                           const uint8_t* ivec, const uint8_t* nonce, const uint8_t* in,
                           uint8_t* out, uint32_t length, uint32_t counter) {
    if (!aesCodesValid(selector, keySize) || !allPresent(expandedKey, ivec, nonce, in, out) ||
        !buffersApartOrSame(in, out, length))
        return kRejected;
    exportedAesEngine(selector).CTR_encryptExp(keySize, expandedKey, ivec, nonce, in, out, length,
                                               counter);
    return kDone;
}

int32_t AES_CTR_encrypt(uint32_t selector, uint32_t keySize, const uint8_t* key,
                        const uint8_t* ivec, const uint8_t* nonce, const uint8_t* in, uint8_t* out,
                        uint32_t length, uint32_t counter) {
    if (!aesCodesValid(selector, keySize) || !ctrWithinLimit(length, counter) ||
        !allPresent(key, ivec, nonce, in, out) || !buffersApartOrSame(in, out, length))
        return kRejected;
    exportedAesEngine(selector).CTR_encrypt(keySize, key, ivec, nonce, in, out, length, counter);
    return kDone;
}

int32_t CAM_keyExpansion(uint32_t keySize, const uint8_t* key, uint8_t* expandedKey) {
    if (!camCodeValid(keySize) || !allPresent(key, expandedKey)) return kRejected;
    exportedCamelliaEngine().keyExpansion(keySize, key, expandedKey);
    return kDone;
}

int32_t CAM_CBC_encryptExp(uint32_t keySize, const uint8_t* expandedKey, const uint8_t* iv,
                           const uint8_t* in, uint8_t* out, uint32_t length) {
    if (!camCodeValid(keySize) || !allPresent(expandedKey, iv, in, out) ||
        !buffersApartOrSame(in, out, length))
        return kRejected;
    exportedCamelliaEngine().CBC_encryptExp(keySize, expandedKey, iv, in, out, length);
    return kDone;
}

int32_t CAM_CBC_decryptExp(uint32_t keySize, const uint8_t* expandedKey, const uint8_t* iv,
                           const uint8_t* in, uint8_t* out, uint32_t length) {
    if (!camCodeValid(keySize) || !allPresent(expandedKey, iv, in, out) ||
        !buffersApartOrSame(in, out, length))
        return kRejected;
    exportedCamelliaEngine().CBC_decryptExp(keySize, expandedKey, iv, in, out, length);
    return kDone;
}

int32_t CAM_CBC_encrypt(uint32_t keySize, const uint8_t* key, const uint8_t* iv, const uint8_t* in,
                        uint8_t* out, uint32_t length) {
    if (!camCodeValid(keySize) || !allPresent(key, iv, in, out) ||
        !buffersApartOrSame(in, out, length))
        return kRejected;
    exportedCamelliaEngine().CBC_encrypt(keySize, key, iv, in, out, length);
    return kDone;
}

int32_t CAM_CBC_decrypt(uint32_t keySize, const uint8_t* key, const uint8_t* iv, const uint8_t* in,
                        uint8_t* out, uint32_t length) {
    if (!camCodeValid(keySize) || !allPresent(key, iv, in, out) ||
        !buffersApartOrSame(in, out, length))
        return kRejected;
    exportedCamelliaEngine().CBC_decrypt(keySize, key, iv, in, out, length);
    return kDone;
}

int32_t CAM_CBC_mac(uint32_t keySize, const uint8_t* key, const uint8_t* iv, const uint8_t* in,
                    uint8_t* mac, uint32_t length) {
    if (!camCodeValid(keySize) || !allPresent(key, iv, in, mac)) return kRejected;
    exportedCamelliaEngine().CBC_mac(keySize, key, iv, in, mac, length);
    return kDone;
}

int32_t CAM_ECB_encryptExp(uint32_t keySize, const uint8_t* expandedKey, const uint8_t* in,
                           uint8_t* out, uint32_t length) {
    if (!camCodeValid(keySize) || !allPresent(expandedKey, in, out) ||
        !buffersApartOrSame(in, out, length))
        return kRejected;
    exportedCamelliaEngine().ECB_encryptExp(keySize, expandedKey, in, out, length);
    return kDone;
}

int32_t CAM_ECB_decryptExp(uint32_t keySize, const uint8_t* expandedKey, const uint8_t* in,
                           uint8_t* out, uint32_t length) {
    if (!camCodeValid(keySize) || !allPresent(expandedKey, in, out) ||
        !buffersApartOrSame(in, out, length))
        return kRejected;
    exportedCamelliaEngine().ECB_decryptExp(keySize, expandedKey, in, out, length);
    return kDone;
}

int32_t CAM_ECB_encrypt(uint32_t keySize, const uint8_t* key, const uint8_t* in, uint8_t* out,
                        uint32_t length) {
    if (!camCodeValid(keySize) || !allPresent(key, in, out) || !buffersApartOrSame(in, out, length))
        return kRejected;
    exportedCamelliaEngine().ECB_encrypt(keySize, key, in, out, length);
    return kDone;
}

int32_t CAM_ECB_decrypt(uint32_t keySize, const uint8_t* key, const uint8_t* in, uint8_t* out,
                        uint32_t length) {
    if (!camCodeValid(keySize) || !allPresent(key, in, out) || !buffersApartOrSame(in, out, length))
        return kRejected;
    exportedCamelliaEngine().ECB_decrypt(keySize, key, in, out, length);
    return kDone;
}

int32_t CAM_CTR_encryptExp(uint32_t keySize, const uint8_t* expandedKey, const uint8_t* ivec,
                           const uint8_t* nonce, const uint8_t* in, uint8_t* out, uint32_t length,
                           uint32_t counter) {
    if (!camCodeValid(keySize) || !allPresent(expandedKey, ivec, nonce, in, out) ||
        !buffersApartOrSame(in, out, length))
        return kRejected;
    exportedCamelliaEngine().CTR_encryptExp(keySize, expandedKey, ivec, nonce, in, out, length,
                                            counter);
    return kDone;
}

int32_t CAM_CTR_encrypt(uint32_t keySize, const uint8_t* key, const uint8_t* ivec,
                        const uint8_t* nonce, const uint8_t* in, uint8_t* out, uint32_t length,
                        uint32_t counter) {
    if (!camCodeValid(keySize) || !ctrWithinLimit(length, counter) ||
        !allPresent(key, ivec, nonce, in, out) || !buffersApartOrSame(in, out, length))
        return kRejected;
    exportedCamelliaEngine().CTR_encrypt(keySize, key, ivec, nonce, in, out, length, counter);
    return kDone;
}

}  // extern "C"
