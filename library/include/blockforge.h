/*
 * Blockforge: AES and Camellia in ECB, CBC (residual-block tail), CTR and
 * CBC-MAC for 128-, 192- and 256-bit keys.
 *
 * Every function returns 0 when it did its work and -1 when an argument was
 * rejected; a rejected call has read and written nothing. The caller owns
 * every buffer; the library keeps nothing between calls and is safe to call
 * from any number of threads on disjoint output.
 *
 * Common parameters:
 *   selector     AES engine family: 0-3 table engine, 4 AES-NI, 5 automatic
 *                (4 and 5 fall back to the table engine without AES-NI).
 *                Values above 5 are rejected.
 *   keySize      AES: 0, 2, 4; Camellia: 0, 1, 2 (128-, 192-, 256-bit keys).
 *   key          raw key, 16, 24 or 32 bytes.
 *   expandedKey  key schedule from the matching keyExpansion function, made
 *                with the same keySize (AES_SCHEDULE_BYTES_128/192/256,
 *                CAM_SCHEDULE_BYTES_128/192/256 below). Any address.
 *   iv           16 bytes, CBC initial chaining value / CBC-MAC start.
 *   ivec, nonce  8 and 4 bytes of the CTR counter block
 *                nonce || ivec || 32-bit big-endian block counter.
 *   in, out      length bytes each; may be the same buffer, else disjoint:
 *                a call whose in and out overlap in part returns -1 and
 *                writes nothing.
 *   length       byte count, any value. ECB leaves a partial final block
 *                alone; CBC encrypts it with the residual-block tail (XOR
 *                with E(last ciphertext block or iv)); CBC-MAC pads it with
 *                zero bytes; CTR XORs it with part of one more keystream
 *                block.
 *   counter      CTR block counter before the first block: the first block
 *                is encrypted with counter + 1.
 *
 * Chaining values and counters are never written back: to continue a stream
 * pass the last ciphertext block as the next iv, or counter plus the number
 * of whole blocks already processed.
 */
#ifndef BLOCKFORGE_H
#define BLOCKFORGE_H

#include <stdint.h>

#if defined(_WIN32)
#if defined(BLOCKFORGE_BUILDING)
#define BLOCKFORGE_API __declspec(dllexport)
#elif defined(BLOCKFORGE_STATIC)
#define BLOCKFORGE_API
#else
#define BLOCKFORGE_API __declspec(dllimport)
#endif
#define BLOCKFORGE_CALL __cdecl
#else
#define BLOCKFORGE_API __attribute__((visibility("default")))
#define BLOCKFORGE_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Capability word bits, filled from CPUID leaf 1 when the library loads. */
#define PROC_SSE 0x01u
#define PROC_SSE2 0x02u
#define PROC_SSE3 0x04u
#define PROC_SSSE3 0x08u
#define PROC_AESNI 0x10u

/* Bytes of a key schedule (expandedKey) by key length, and the largest of
 * each cipher: room for a schedule of any key size. */
#define AES_SCHEDULE_BYTES_128 176u
#define AES_SCHEDULE_BYTES_192 208u
#define AES_SCHEDULE_BYTES_256 240u
#define AES_SCHEDULE_BYTES_MAX 240u
#define CAM_SCHEDULE_BYTES_128 208u
#define CAM_SCHEDULE_BYTES_192 272u
#define CAM_SCHEDULE_BYTES_256 272u
#define CAM_SCHEDULE_BYTES_MAX 272u

/* Stores the capability word at status. -1 if status is null. */
BLOCKFORGE_API int32_t BLOCKFORGE_CALL AES_getProcStatus(uint32_t* status);

/* Writes the AES key schedule (16 * (rounds + 1) bytes) of key to
 * expandedKey. -1 on a bad selector or keySize, or a null pointer. */
BLOCKFORGE_API int32_t BLOCKFORGE_CALL AES_keyExpansion(uint32_t selector, uint32_t keySize,
                                                        const uint8_t* key, uint8_t* expandedKey);

/* AES-CBC encryption with a key schedule. -1 on a bad selector or keySize,
 * or a null expandedKey, iv, in or out. */
BLOCKFORGE_API int32_t BLOCKFORGE_CALL AES_CBC_encryptExp(uint32_t selector, uint32_t keySize,
                                                          const uint8_t* expandedKey,
                                                          const uint8_t* iv, const uint8_t* in,
                                                          uint8_t* out, uint32_t length);

/* AES-CBC decryption with a key schedule. -1 as AES_CBC_encryptExp. */
BLOCKFORGE_API int32_t BLOCKFORGE_CALL AES_CBC_decryptExp(uint32_t selector, uint32_t keySize,
                                                          const uint8_t* expandedKey,
                                                          const uint8_t* iv, const uint8_t* in,
                                                          uint8_t* out, uint32_t length);

/* AES-CBC encryption with a raw key. -1 on a bad selector or keySize, or a
 * null key, iv, in or out. */
BLOCKFORGE_API int32_t BLOCKFORGE_CALL AES_CBC_encrypt(uint32_t selector, uint32_t keySize,
                                                       const uint8_t* key, const uint8_t* iv,
                                                       const uint8_t* in, uint8_t* out,
                                                       uint32_t length);

/* AES-CBC decryption with a raw key. -1 as AES_CBC_encrypt. */
BLOCKFORGE_API int32_t BLOCKFORGE_CALL AES_CBC_decrypt(uint32_t selector, uint32_t keySize,
                                                       const uint8_t* key, const uint8_t* iv,
                                                       const uint8_t* in, uint8_t* out,
                                                       uint32_t length);

/* AES CBC-MAC (zero-padded last block) of in, 16 bytes to mac; mac may be
 * iv. length 0 leaves mac untouched. -1 on a bad selector or keySize, or a
 * null key, iv, in or mac. */
BLOCKFORGE_API int32_t BLOCKFORGE_CALL AES_CBC_mac(uint32_t selector, uint32_t keySize,
                                                   const uint8_t* key, const uint8_t* iv,
                                                   const uint8_t* in, uint8_t* mac,
                                                   uint32_t length);

/* AES-ECB encryption of the whole blocks of in with a key schedule. -1 on a
 * bad selector or keySize, or a null expandedKey, in or out. */
BLOCKFORGE_API int32_t BLOCKFORGE_CALL AES_ECB_encryptExp(uint32_t selector, uint32_t keySize,
                                                          const uint8_t* expandedKey,
                                                          const uint8_t* in, uint8_t* out,
                                                          uint32_t length);

/* AES-ECB decryption with a key schedule. -1 as AES_ECB_encryptExp. */
BLOCKFORGE_API int32_t BLOCKFORGE_CALL AES_ECB_decryptExp(uint32_t selector, uint32_t keySize,
                                                          const uint8_t* expandedKey,
                                                          const uint8_t* in, uint8_t* out,
                                                          uint32_t length);

/* AES-ECB encryption with a raw key. -1 on a bad selector or keySize, or a
 * null key, in or out. */
BLOCKFORGE_API int32_t BLOCKFORGE_CALL AES_ECB_encrypt(uint32_t selector, uint32_t keySize,
                                                       const uint8_t* key, const uint8_t* in,
                                                       uint8_t* out, uint32_t length);

/* AES-ECB decryption with a raw key. -1 as AES_ECB_encrypt. */
BLOCKFORGE_API int32_t BLOCKFORGE_CALL AES_ECB_decrypt(uint32_t selector, uint32_t keySize,
                                                       const uint8_t* key, const uint8_t* in,
                                                       uint8_t* out, uint32_t length);

/* AES-CTR (encryption and decryption) with a key schedule; the block
 * counter wraps modulo 2^32. -1 on a bad selector or keySize, or a null
 * expandedKey, ivec, nonce, in or out. */
BLOCKFORGE_API int32_t BLOCKFORGE_CALL AES_CTR_encryptExp(uint32_t selector, uint32_t keySize,
                                                          const uint8_t* expandedKey,
                                                          const uint8_t* ivec, const uint8_t* nonce,
                                                          const uint8_t* in, uint8_t* out,
                                                          uint32_t length, uint32_t counter);

/* AES-CTR with a raw key. -1 on a bad selector or keySize, when the last
 * block counter counter + (length + 15) / 16 would pass 0xFFFFFFFF, or on a
 * null key, ivec, nonce, in or out. */
BLOCKFORGE_API int32_t BLOCKFORGE_CALL AES_CTR_encrypt(uint32_t selector, uint32_t keySize,
                                                       const uint8_t* key, const uint8_t* ivec,
                                                       const uint8_t* nonce, const uint8_t* in,
                                                       uint8_t* out, uint32_t length,
                                                       uint32_t counter);

/* Writes the Camellia key schedule (208 bytes for keySize 0, 272 for 1 and
 * 2) of key to expandedKey. -1 on keySize above 2 or a null pointer. */
BLOCKFORGE_API int32_t BLOCKFORGE_CALL CAM_keyExpansion(uint32_t keySize, const uint8_t* key,
                                                        uint8_t* expandedKey);

/* Camellia-CBC encryption with a key schedule. -1 on keySize above 2 or a
 * null expandedKey, iv, in or out. */
BLOCKFORGE_API int32_t BLOCKFORGE_CALL CAM_CBC_encryptExp(uint32_t keySize,
                                                          const uint8_t* expandedKey,
                                                          const uint8_t* iv, const uint8_t* in,
                                                          uint8_t* out, uint32_t length);

/* Camellia-CBC decryption with a key schedule. -1 as CAM_CBC_encryptExp. */
BLOCKFORGE_API int32_t BLOCKFORGE_CALL CAM_CBC_decryptExp(uint32_t keySize,
                                                          const uint8_t* expandedKey,
                                                          const uint8_t* iv, const uint8_t* in,
                                                          uint8_t* out, uint32_t length);

/* Camellia-CBC encryption with a raw key. -1 on keySize above 2 or a null
 * key, iv, in or out. */
BLOCKFORGE_API int32_t BLOCKFORGE_CALL CAM_CBC_encrypt(uint32_t keySize, const uint8_t* key,
                                                       const uint8_t* iv, const uint8_t* in,
                                                       uint8_t* out, uint32_t length);

/* Camellia-CBC decryption with a raw key. -1 as CAM_CBC_encrypt. */
BLOCKFORGE_API int32_t BLOCKFORGE_CALL CAM_CBC_decrypt(uint32_t keySize, const uint8_t* key,
                                                       const uint8_t* iv, const uint8_t* in,
                                                       uint8_t* out, uint32_t length);

/* Camellia CBC-MAC (zero-padded last block), 16 bytes to mac; mac may be iv.
 * length 0 leaves mac untouched. -1 on keySize above 2 or a null key, iv,
 * in or mac. */
BLOCKFORGE_API int32_t BLOCKFORGE_CALL CAM_CBC_mac(uint32_t keySize, const uint8_t* key,
                                                   const uint8_t* iv, const uint8_t* in,
                                                   uint8_t* mac, uint32_t length);

/* Camellia-ECB encryption of the whole blocks of in with a key schedule.
 * -1 on keySize above 2 or a null expandedKey, in or out. */
BLOCKFORGE_API int32_t BLOCKFORGE_CALL CAM_ECB_encryptExp(uint32_t keySize,
                                                          const uint8_t* expandedKey,
                                                          const uint8_t* in, uint8_t* out,
                                                          uint32_t length);

/* Camellia-ECB decryption with a key schedule. -1 as CAM_ECB_encryptExp. */
BLOCKFORGE_API int32_t BLOCKFORGE_CALL CAM_ECB_decryptExp(uint32_t keySize,
                                                          const uint8_t* expandedKey,
                                                          const uint8_t* in, uint8_t* out,
                                                          uint32_t length);

/* Camellia-ECB encryption with a raw key. -1 on keySize above 2 or a null
 * key, in or out. */
BLOCKFORGE_API int32_t BLOCKFORGE_CALL CAM_ECB_encrypt(uint32_t keySize, const uint8_t* key,
                                                       const uint8_t* in, uint8_t* out,
                                                       uint32_t length);

/* Camellia-ECB decryption with a raw key. -1 as CAM_ECB_encrypt. */
BLOCKFORGE_API int32_t BLOCKFORGE_CALL CAM_ECB_decrypt(uint32_t keySize, const uint8_t* key,
                                                       const uint8_t* in, uint8_t* out,
                                                       uint32_t length);

/* Camellia-CTR with a key schedule; the block counter wraps modulo 2^32.
 * -1 on keySize above 2 or a null expandedKey, ivec, nonce, in or out. */
BLOCKFORGE_API int32_t BLOCKFORGE_CALL CAM_CTR_encryptExp(uint32_t keySize,
                                                          const uint8_t* expandedKey,
                                                          const uint8_t* ivec, const uint8_t* nonce,
                                                          const uint8_t* in, uint8_t* out,
                                                          uint32_t length, uint32_t counter);

/* Camellia-CTR with a raw key. -1 on keySize above 2, when the last block
 * counter counter + (length + 15) / 16 would pass 0xFFFFFFFF, or on a null
 * key, ivec, nonce, in or out. */
BLOCKFORGE_API int32_t BLOCKFORGE_CALL CAM_CTR_encrypt(uint32_t keySize, const uint8_t* key,
                                                       const uint8_t* ivec, const uint8_t* nonce,
                                                       const uint8_t* in, uint8_t* out,
                                                       uint32_t length, uint32_t counter);

#ifdef __cplusplus
}
#endif

#endif /* BLOCKFORGE_H */
