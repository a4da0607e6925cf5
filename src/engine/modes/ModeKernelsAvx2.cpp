// The mode loops for processors with AVX2 and FMA; compiled with those enabled.
#define MODE_KERNELS_NAMESPACE avx2Kernels
#include "engine/modes/ModeKernels.inl"
