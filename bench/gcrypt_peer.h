// libgcrypt's cipher as the peer of a benchmark row.
#pragma once

#include <gcrypt.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace bench {

// One libgcrypt cipher handle, set up once (key, and the IV or counter
// block where the mode has one); every run() continues the stream in place
// over the buffer.
class GcryptPeer {
public:
    GcryptPeer(int algorithm, int mode, bool encrypt, const std::uint8_t* key, std::size_t keyBytes,
               const std::uint8_t* iv)
        : encrypt_(encrypt) {
        static const bool initialised = [] {
            gcry_check_version(nullptr);
            gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
            gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
            return true;
        }();
        (void)initialised;
        if (gcry_cipher_open(&handle_, algorithm, mode, 0) != 0)
            throw std::runtime_error("libgcrypt cipher open failed");
        gcry_error_t error = gcry_cipher_setkey(handle_, key, keyBytes);
        if (error == 0 && mode == GCRY_CIPHER_MODE_CBC) error = gcry_cipher_setiv(handle_, iv, 16);
        if (error == 0 && mode == GCRY_CIPHER_MODE_CTR) error = gcry_cipher_setctr(handle_, iv, 16);
        if (error != 0) {
            gcry_cipher_close(handle_);
            throw std::runtime_error("libgcrypt cipher setup failed");
        }
    }
    ~GcryptPeer() { gcry_cipher_close(handle_); }
    GcryptPeer(const GcryptPeer&) = delete;
    GcryptPeer& operator=(const GcryptPeer&) = delete;

    void run(std::uint8_t* data, std::size_t bytes) {
        const gcry_error_t error = encrypt_ ? gcry_cipher_encrypt(handle_, data, bytes, nullptr, 0)
                                            : gcry_cipher_decrypt(handle_, data, bytes, nullptr, 0);
        if (error != 0) throw std::runtime_error("libgcrypt cipher run failed");
    }

private:
    gcry_cipher_hd_t handle_ = nullptr;
    bool encrypt_;
};

}  // namespace bench
