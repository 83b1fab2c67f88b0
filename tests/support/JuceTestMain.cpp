// GoogleTest entry point for tests that need JUCE: the main thread becomes JUCE's message
// thread, as it is in a host, for the whole run.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
