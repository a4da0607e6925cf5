// The mode loops for any processor of the target architecture.
#define MODE_KERNELS_NAMESPACE baselineKernels
#include "engine/modes/ModeKernels.inl"
