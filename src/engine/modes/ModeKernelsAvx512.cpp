// The mode loops for processors with AVX-512 (F, BW, DQ, VL); compiled with those enabled.
#define MODE_KERNELS_NAMESPACE avx512Kernels
#include "engine/modes/ModeKernels.inl"
