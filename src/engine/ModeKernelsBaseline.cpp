// The mode loops for any x86-64 processor.
#define MODE_KERNELS_NAMESPACE baselineKernels
#include "ModeKernels.inl"
