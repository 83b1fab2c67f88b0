#include "PendingFile.h"
#include "Tool.h"

#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    quorvane::render::installInterruptCleanup();
    const juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));
    return quorvane::render::runTool (arguments, QUORVANE_VERSION);
}
