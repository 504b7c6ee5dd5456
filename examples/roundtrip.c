/* Encrypts and decrypts one buffer with every mode of both ciphers, prints
 * the capability word and the AES engine that runs, and checks that every
 * round trip restores the buffer. Exit status 0 when all of them do. */
#include <blockforge.h>
#include <stdio.h>
#include <string.h>

enum { kLength = 100, kSelectorAuto = 5 };

/* Prints and returns whether both calls succeeded, the ciphertext differs
 * from the plaintext and the first `compared` bytes came back; then clears
 * both buffers for the next mode. */
static int report(const char* name, int status, const uint8_t* plain, uint8_t* cipher,
                  uint8_t* restored, size_t compared) {
    int ok = status == 0 && memcmp(plain, cipher, compared) != 0 &&
             memcmp(plain, restored, compared) == 0;
    printf("  %-12s %s\n", name, ok ? "ok" : "FAILED");
    memset(cipher, 0, kLength);
    memset(restored, 0, kLength);
    return ok;
}

int main(void) {
    uint8_t key[32], iv[16], ivec[8], nonce[4], plain[kLength];
    uint8_t cipher[kLength], restored[kLength], mac[16];
    uint8_t aesSchedule[AES_SCHEDULE_BYTES_MAX], camSchedule[CAM_SCHEDULE_BYTES_MAX];
    uint32_t capabilities = 0;
    int ok = 1;
    int status;
    size_t i;

    for (i = 0; i < sizeof key; ++i) key[i] = (uint8_t)i;
    for (i = 0; i < sizeof iv; ++i) iv[i] = (uint8_t)(0xa0 + i);
    memcpy(ivec, "\x01\x02\x03\x04\x05\x06\x07\x08", 8);
    memcpy(nonce, "\xde\xad\xbe\xef", 4);
    for (i = 0; i < kLength; ++i) plain[i] = (uint8_t)(i * 7);

    AES_getProcStatus(&capabilities);
    printf("capability word: 0x%02x\n", (unsigned)capabilities);
    printf("AES engine for selector %d: %s\n", kSelectorAuto,
           (capabilities & PROC_AESNI) ? "AES-NI" : "table");

    printf("AES-256, %d bytes:\n", kLength);
    AES_keyExpansion(kSelectorAuto, 4, key, aesSchedule);
    /* ECB leaves a partial final block alone: compare the whole blocks. */
    status = AES_ECB_encryptExp(kSelectorAuto, 4, aesSchedule, plain, cipher, kLength);
    status |= AES_ECB_decrypt(kSelectorAuto, 4, key, cipher, restored, kLength);
    ok &= report("ECB", status, plain, cipher, restored, kLength / 16 * 16);
    status = AES_CBC_encrypt(kSelectorAuto, 4, key, iv, plain, cipher, kLength);
    status |= AES_CBC_decryptExp(kSelectorAuto, 4, aesSchedule, iv, cipher, restored, kLength);
    ok &= report("CBC", status, plain, cipher, restored, kLength);
    status = AES_CTR_encrypt(kSelectorAuto, 4, key, ivec, nonce, plain, cipher, kLength, 0);
    status |= AES_CTR_encryptExp(kSelectorAuto, 4, aesSchedule, ivec, nonce, cipher, restored,
                                 kLength, 0);
    ok &= report("CTR", status, plain, cipher, restored, kLength);
    ok &= AES_CBC_mac(kSelectorAuto, 4, key, iv, plain, mac, kLength) == 0;
    printf("  CBC-MAC      %02x%02x%02x%02x...\n", mac[0], mac[1], mac[2], mac[3]);

    printf("Camellia-256, %d bytes:\n", kLength);
    CAM_keyExpansion(2, key, camSchedule);
    status = CAM_ECB_encryptExp(2, camSchedule, plain, cipher, kLength);
    status |= CAM_ECB_decrypt(2, key, cipher, restored, kLength);
    ok &= report("ECB", status, plain, cipher, restored, kLength / 16 * 16);
    status = CAM_CBC_encrypt(2, key, iv, plain, cipher, kLength);
    status |= CAM_CBC_decryptExp(2, camSchedule, iv, cipher, restored, kLength);
    ok &= report("CBC", status, plain, cipher, restored, kLength);
    status = CAM_CTR_encrypt(2, key, ivec, nonce, plain, cipher, kLength, 0);
    status |= CAM_CTR_encryptExp(2, camSchedule, ivec, nonce, cipher, restored, kLength, 0);
    ok &= report("CTR", status, plain, cipher, restored, kLength);
    ok &= CAM_CBC_mac(2, key, iv, plain, mac, kLength) == 0;
    printf("  CBC-MAC      %02x%02x%02x%02x...\n", mac[0], mac[1], mac[2], mac[3]);

    puts(ok ? "all round trips restored the buffer" : "a round trip FAILED");
    return ok ? 0 : 1;
}
