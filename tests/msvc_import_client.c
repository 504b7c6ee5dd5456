/* A program built the way an MSVC user builds one, without any C run time:
 * compiled for the MSVC ABI and linked by an MSVC-compatible linker against
 * the library's MSVC import library. Its entry point encrypts the FIPS-197
 * appendix C.1 block with AES-128 in ECB mode through the DLL, on the table
 * engine and on the automatic choice, and leaves with
 *   0  both calls gave the expected ciphertext
 *   1  a call returned -1
 *   2  a call gave other bytes. */
#include "blockforge.h"

__declspec(dllimport) void __stdcall ExitProcess(unsigned int status);

/* FIPS-197, appendix C.1. */
static const uint8_t kKey[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                                 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f};
static const uint8_t kPlaintext[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                       0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
static const uint8_t kCiphertext[16] = {0x69, 0xc4, 0xe0, 0xd8, 0x6a, 0x7b, 0x04, 0x30,
                                        0xd8, 0xcd, 0xb7, 0x80, 0x70, 0xb4, 0xc5, 0x5a};
static const uint32_t kSelectors[2] = {0 /* table engine */, 5 /* automatic */};

void start(void) {
    unsigned status = 0;
    for (int s = 0; s < 2 && status == 0; ++s) {
        uint8_t out[16] = {0};
        if (AES_ECB_encrypt(kSelectors[s], 0, kKey, kPlaintext, out, 16) != 0) {
            status = 1;
            break;
        }
        for (int i = 0; i < 16; ++i) {
            if (out[i] != kCiphertext[i]) status = 2;
        }
    }
    ExitProcess(status);
}
