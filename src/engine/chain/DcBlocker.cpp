/*
 * Filters the mono signal in place, carrying the last input and output from run to run so that the
 * split into runs does not change the result.
 */
#include "DcBlocker.h"

#include <bit>
#include <cstdint>

namespace dunmere
{
void DcBlocker::prepare (double, int) { reset(); }

void DcBlocker::reset()
{
    lastInput = 0.0f;
    lastOutput = 0.0f;
}

void DcBlocker::process (StageRun& run)
{
    // The memory stays in registers across the run.
    auto input = lastInput;
    auto output = lastOutput;
    for (int k = 0; k < run.length; ++k)
    {
        const auto x = run.mono[k];
        output = x - input + pole * output;
        input = x;
        run.mono[k] = output;
    }
    lastInput = input;
    lastOutput = output;
}

// The bits are compared because -0.0f equals 0.0f yet is not a positive zero.
bool DcBlocker::atRest() const { return std::bit_cast<std::uint32_t> (lastInput) == 0 && std::bit_cast<std::uint32_t> (lastOutput) == 0; }
} // namespace dunmere
