// libgcrypt's cipher as the peer of a benchmark row.
#pragma once

#include <gcrypt.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace bench {

// Initialises libgcrypt once, as a program that uses it must.
inline const char* gcryptVersion() {
    static const char* version = [] {
        const char* v = gcry_check_version(GCRYPT_VERSION);
        if (v == nullptr) throw std::runtime_error("libgcrypt version mismatch");
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        return v;
    }();
    return version;
}

// One libgcrypt cipher handle, set up once; every run() continues the
// stream in place over the buffer (the CBC-MAC writes its 16 bytes to a
// MAC buffer of its own).
class GcryptPeer {
public:
    GcryptPeer(int algorithm, int mode, unsigned flags, bool encrypt, const std::uint8_t* key,
               std::size_t keyBytes, const std::uint8_t* iv)
        : encrypt_(encrypt), mac_((flags & GCRY_CIPHER_CBC_MAC) != 0) {
        gcryptVersion();
        if (gcry_cipher_open(&handle_, algorithm, mode, flags) != 0)
            throw std::runtime_error("gcry_cipher_open failed");
        if (gcry_cipher_setkey(handle_, key, keyBytes) != 0)
            throw std::runtime_error("gcry_cipher_setkey failed");
        if (iv != nullptr) {
            const gcry_error_t error = mode == GCRY_CIPHER_MODE_CTR
                                           ? gcry_cipher_setctr(handle_, iv, 16)
                                           : gcry_cipher_setiv(handle_, iv, 16);
            if (error != 0) throw std::runtime_error("libgcrypt IV setup failed");
        }
    }
    ~GcryptPeer() { gcry_cipher_close(handle_); }
    GcryptPeer(const GcryptPeer&) = delete;
    GcryptPeer& operator=(const GcryptPeer&) = delete;

    void run(std::uint8_t* data, std::size_t bytes) {
        gcry_error_t error;
        if (mac_)
            error = gcry_cipher_encrypt(handle_, macOut_, sizeof macOut_, data, bytes);
        else if (encrypt_)
            error = gcry_cipher_encrypt(handle_, data, bytes, nullptr, 0);
        else
            error = gcry_cipher_decrypt(handle_, data, bytes, nullptr, 0);
        if (error != 0) throw std::runtime_error("libgcrypt cipher call failed");
    }

private:
    gcry_cipher_hd_t handle_ = nullptr;
    bool encrypt_;
    bool mac_;
    std::uint8_t macOut_[16] = {};
};

}  // namespace bench
