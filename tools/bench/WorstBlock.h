#pragma once

namespace dunmere
{
// Plays a hard live phrase through the real processor at 32, 64 and 128
// frames a block and prints the distribution of the CPU time per block
// against the block's deadline, with the kind of block behind the worst ones:
// once with the rig off and once with every stage of it on.
int benchWorstBlock();
} // namespace dunmere
