// Byte-sliced Camellia on AVX2 and GFNI: 32 blocks at a time, on the vector
// operations of camellia_gfni_avx2_ops.h.
//
// This file alone is compiled with -mavx2 -mgfni and its own
// BLOCKFORGE_ISA_NAMESPACE; everything in it has internal linkage or lies in
// that namespace apart from kCamelliaGfniAvx2Routines, which the dispatch offers only
// when the processor and the operating system support AVX2 and GFNI.
#include <immintrin.h>

#include "camellia_byte_sliced.h"
#include "camellia_gfni_avx2_ops.h"
#include "camellia_one_block.h"
#include "camellia_routine_table.h"

#if defined(__GNUC__) && (!defined(__AVX2__) || !defined(__GFNI__))
#error "camellia_gfni_avx2_engine.cpp is compiled with -mavx2 -mgfni (see library/CMakeLists.txt)"
#endif

namespace blockforge::camellia {

constinit const CamelliaRoutineTable kCamelliaGfniAvx2Routines =
    ModeRoutines<ByteSlicedCamelliaEngine<GfniAvx2Ops>>::table;

}  // namespace blockforge::camellia
