// Runs the tests with JUCE initialised, so message-thread objects (async
// updaters, components, timers) can be created and their messages dispatched.
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace dunmere
{
namespace
{
int runCommandLine (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
} // namespace
} // namespace dunmere

int main (int argc, char** argv) { return dunmere::runCommandLine (argc, argv); }
