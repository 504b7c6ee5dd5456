#include "camellia_cipher.h"
#include "camellia_key_schedule.h"
#include "camellia_routine_table.h"

namespace blockforge::camellia {

static_assert(kMaxKeySizeCode == kCamMaxKeySizeCode);

namespace {

// The cipher for the schedule's key size: three six-round groups (18
// rounds) for code 0, four (24 rounds) for codes 1 and 2. CamelliaCipher
// both encrypts and decrypts.
struct CamelliaTableEngine {
    using KeySchedule = CamKeySchedule;

    template <class Mode>
    static void withEncryptor(u32 keySize, const u8* schedule, Mode&& mode) {
        if (keySize == 0)
            mode(CamelliaCipher<3>(schedule));
        else
            mode(CamelliaCipher<4>(schedule));
    }
    template <class Mode>
    static void withDecryptor(u32 keySize, const u8* schedule, Mode&& mode) {
        withEncryptor(keySize, schedule, mode);
    }
};

}  // namespace

constinit const CamelliaRoutineTable kCamelliaTableRoutines =
    ModeRoutines<CamelliaTableEngine>::table;

}  // namespace blockforge::camellia
