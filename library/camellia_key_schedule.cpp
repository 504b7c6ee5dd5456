#include "camellia_key_schedule.h"

#include "camellia_key_expansion.h"

namespace blockforge::camellia {

void camKeyExpansion(std::uint32_t keySize, const std::uint8_t* key, std::uint8_t* expandedKey) {
    expandCamelliaKey<TableRound>(keySize, key, expandedKey);
}

}  // namespace blockforge::camellia
