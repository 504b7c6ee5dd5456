/* A fixed battery of calls through the public exports, printed as one line
 * per call: the export, its arguments, its status and every output byte.
 * Both builds of the library run it; their outputs must be identical. */
#include <blockforge.h>
#include <stdio.h>
#include <string.h>

/* Equals the largest entry of kLengths. g_in and g_out have this size, so a longer length added
   there needs a larger value here. */
enum { kMaxLength = 300 };

/* Shared by all calls: main fills the inputs, the batteries only read them, and each call writes
   g_out. The 8 bytes of g_ivec and 4 of g_nonce leave 4 bytes of a 16-byte counter block for the
   counter. */
static uint8_t g_in[kMaxLength], g_out[kMaxLength], g_key[32], g_iv[16], g_ivec[8], g_nonce[4];
/* Both ciphers expand into this one buffer, hence the larger of the two maxima. Each expansion
   overwrites the other cipher's schedule. */
static uint8_t g_schedule[CAM_SCHEDULE_BYTES_MAX > AES_SCHEDULE_BYTES_MAX ? CAM_SCHEDULE_BYTES_MAX
                                                                          : AES_SCHEDULE_BYTES_MAX];

static void printLine(const char* name, unsigned keySize, unsigned length, int status,
                      const uint8_t* bytes, unsigned count) {
    unsigned i;
    printf("%s k%u n%u s%d ", name, keySize, length, status);
    for (i = 0; i < count; ++i) printf("%02x", bytes[i]);
    putchar('\n');
}

/* A linear congruential generator in wrapping unsigned arithmetic, so a seed gives the same bytes
   in every run. Bits 16 to 23 are taken because the lowest bits repeat after short periods. Seed 0
   starts at x = 1, steps to 0x41c67ea6 and gives 0xc6 first. */
static void fill(uint8_t* p, unsigned n, unsigned seed) {
    unsigned i, x = seed * 2654435761u + 1;
    for (i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        p[i] = (uint8_t)(x >> 16);
    }
}

/* Lengths on and beside multiples of the 16-byte block, up to 256, so that empty input, partial
   blocks and long runs all occur. */
static const unsigned kLengths[] = {0,  1,  5,  15,  16,  17,  31,  32,  33,  47,  48,
                                    63, 64, 65, 100, 127, 128, 129, 255, 256, 257, 300};

/* The key must be expanded first: the Exp calls read g_schedule, which still holds whatever the
   previous battery or main left there. */
static void aesBattery(unsigned selector, unsigned keySize, unsigned length) {
    int s;
    AES_keyExpansion(selector, keySize, g_key, g_schedule);
/* The filler makes a byte that a call leaves unwritten print as a5 instead of as the previous
   call's output. The line shows length bytes whatever the status, so a refused call also proves
   what it left alone. */
#define RUN(name, call)                \
    memset(g_out, 0xa5, sizeof g_out); \
    s = (call);                        \
    printLine(name, keySize, length, s, g_out, length);
    RUN("AES_ECB_encryptExp",
        AES_ECB_encryptExp(selector, keySize, g_schedule, g_in, g_out, length));
    RUN("AES_ECB_decryptExp",
        AES_ECB_decryptExp(selector, keySize, g_schedule, g_in, g_out, length));
    RUN("AES_ECB_encrypt", AES_ECB_encrypt(selector, keySize, g_key, g_in, g_out, length));
    RUN("AES_ECB_decrypt", AES_ECB_decrypt(selector, keySize, g_key, g_in, g_out, length));
    RUN("AES_CBC_encryptExp",
        AES_CBC_encryptExp(selector, keySize, g_schedule, g_iv, g_in, g_out, length));
    RUN("AES_CBC_decryptExp",
        AES_CBC_decryptExp(selector, keySize, g_schedule, g_iv, g_in, g_out, length));
    RUN("AES_CBC_encrypt", AES_CBC_encrypt(selector, keySize, g_key, g_iv, g_in, g_out, length));
    RUN("AES_CBC_decrypt", AES_CBC_decrypt(selector, keySize, g_key, g_iv, g_in, g_out, length));
    RUN("AES_CBC_mac", AES_CBC_mac(selector, keySize, g_key, g_iv, g_in, g_out, length));
    /* The counter starts just below the end of its 32-bit range, so longer lengths meet the limit
       that main also probes with 32 bytes. */
    RUN("AES_CTR_encryptExp", AES_CTR_encryptExp(selector, keySize, g_schedule, g_ivec, g_nonce,
                                                 g_in, g_out, length, 0xfffffffeu));
    RUN("AES_CTR_encrypt",
        AES_CTR_encrypt(selector, keySize, g_key, g_ivec, g_nonce, g_in, g_out, length, 7));
#undef RUN
}

static void camBattery(unsigned keySize, unsigned length) {
    int s;
    CAM_keyExpansion(keySize, g_key, g_schedule);
#define RUN(name, call)                \
    memset(g_out, 0xa5, sizeof g_out); \
    s = (call);                        \
    printLine(name, keySize, length, s, g_out, length);
    RUN("CAM_ECB_encryptExp", CAM_ECB_encryptExp(keySize, g_schedule, g_in, g_out, length));
    RUN("CAM_ECB_decryptExp", CAM_ECB_decryptExp(keySize, g_schedule, g_in, g_out, length));
    RUN("CAM_ECB_encrypt", CAM_ECB_encrypt(keySize, g_key, g_in, g_out, length));
    RUN("CAM_ECB_decrypt", CAM_ECB_decrypt(keySize, g_key, g_in, g_out, length));
    RUN("CAM_CBC_encryptExp", CAM_CBC_encryptExp(keySize, g_schedule, g_iv, g_in, g_out, length));
    RUN("CAM_CBC_decryptExp", CAM_CBC_decryptExp(keySize, g_schedule, g_iv, g_in, g_out, length));
    RUN("CAM_CBC_encrypt", CAM_CBC_encrypt(keySize, g_key, g_iv, g_in, g_out, length));
    RUN("CAM_CBC_decrypt", CAM_CBC_decrypt(keySize, g_key, g_iv, g_in, g_out, length));
    RUN("CAM_CBC_mac", CAM_CBC_mac(keySize, g_key, g_iv, g_in, g_out, length));
    RUN("CAM_CTR_encryptExp",
        CAM_CTR_encryptExp(keySize, g_schedule, g_ivec, g_nonce, g_in, g_out, length, 0xfffffffeu));
    RUN("CAM_CTR_encrypt",
        CAM_CTR_encrypt(keySize, g_key, g_ivec, g_nonce, g_in, g_out, length, 7));
#undef RUN
}

int main(void) {
    unsigned selector, keySize, i, round = 0;
    uint32_t status = 0;
    for (i = 0; i < sizeof kLengths / sizeof kLengths[0]; ++i) {
        const unsigned length = kLengths[i];
        for (keySize = 0; keySize <= 4; ++keySize) {
            /* Every buffer takes the next seed: the first pass uses 1 to 5, the second 6 to 10.
               Inserting a fill changes all later output. */
            fill(g_key, sizeof g_key, ++round);
            fill(g_iv, sizeof g_iv, ++round);
            fill(g_ivec, sizeof g_ivec, ++round);
            fill(g_nonce, sizeof g_nonce, ++round);
            fill(g_in, sizeof g_in, ++round);
            /* Selector 0 runs the table engine, 5 the best engine here. */
            for (selector = 0; selector <= 5; selector += 5) aesBattery(selector, keySize, length);
            camBattery(keySize, length);
            /* The whole maximum size is printed for every key size. Bytes beyond a shorter
               schedule come from earlier calls, so these lines depend on the order of the calls
               above. */
            AES_keyExpansion(0, keySize, g_key, g_schedule);
            printLine("AES_keyExpansion", keySize, 0, 0, g_schedule, AES_SCHEDULE_BYTES_MAX);
            CAM_keyExpansion(keySize, g_key, g_schedule);
            printLine("CAM_keyExpansion", keySize, 0, 0, g_schedule, CAM_SCHEDULE_BYTES_MAX);
        }
    }
    /* Rejected calls print their status only. */
    printf("AES_ECB_encrypt selector 6: %d\n", AES_ECB_encrypt(6, 0, g_key, g_in, g_out, 16));
    printf("AES_CTR_encrypt over the limit: %d\n",
           AES_CTR_encrypt(0, 0, g_key, g_ivec, g_nonce, g_in, g_out, 32, 0xfffffffeu));
    printf("AES_getProcStatus(NULL): %d\n", AES_getProcStatus(NULL));
    (void)status;
    return 0;
}
