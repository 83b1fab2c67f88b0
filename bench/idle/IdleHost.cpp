// What a host process spends while nothing plays: it loads the built VST3 through JUCE's VST3
// hosting (or, for the comparison, nothing), optionally opens its editor in a window, runs the
// message loop without ever processing audio, and reports each thread's CPU time and wake-ups
// (context switches) over the window of time, from /proc.
//
//   QuorvaneIdleHost BUNDLE|none SECONDS [editor]
#include "PluginHost.h"
#include "ThreadFigures.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <functional>
#include <map>

using quorvane::testkit::ThreadFigures;
using quorvane::testkit::threadsNow;

int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf (stderr, "usage: %s BUNDLE|none SECONDS [editor]\n", argv[0]);
        return 2;
    }
    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::String bundle = juce::String::fromUTF8 (argv[1]);
    const int seconds = juce::String (argv[2]).getIntValue();
    const bool withEditor = argc > 3 && juce::String (argv[3]) == "editor";

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    if (bundle != "none")
    {
        juce::String error;
        plugin = quorvane::hosting::loadVst3 (juce::File (bundle), 48000.0, 512, error);
        if (plugin == nullptr)
        {
            std::fprintf (stderr, "%s\n", error.toRawUTF8());
            return 1;
        }
        if (withEditor)
        {
            editor.reset (plugin->createEditorIfNeeded());
            if (editor == nullptr)
            {
                std::fprintf (stderr, "no editor\n");
                return 1;
            }
            editor->addToDesktop (0);
            editor->setVisible (true);
        }
    }

    // The message loop as an application runs it, which sleeps until an event comes
    // (runDispatchLoopUntil would wake every millisecond to look at the clock), with two one-off
    // timers around the window of time. It settles first: opening a window and the first
    // paints are not idling.
    // A timer made in a late callback can fire at once, so the end checks the clock and waits
    // again for what is left.
    std::map<int, ThreadFigures> before, after;
    double start = 0.0, elapsed = 0.0;
    std::function<void()> endWhenDue = [&] {
        const double left = seconds * 1000.0 - (juce::Time::getMillisecondCounterHiRes() - start);
        if (left > 1.0)
        {
            juce::Timer::callAfterDelay (static_cast<int> (left), endWhenDue);
            return;
        }
        elapsed = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
        after = threadsNow();
        juce::MessageManager::getInstance()->stopDispatchLoop();
    };
    juce::Timer::callAfterDelay (2000, [&] {
        before = threadsNow();
        start = juce::Time::getMillisecondCounterHiRes();
        endWhenDue();
    });
    juce::MessageManager::getInstance()->runDispatchLoop();

    double cpu = 0.0;
    long long wakeUps = 0;
    std::printf ("%-28s %10s %12s\n", "thread", "cpu %", "wake-ups/s");
    for (const auto& [id, now] : after)
    {
        const auto then = before.find (id);
        const double threadCpu = now.cpuSeconds - (then != before.end() ? then->second.cpuSeconds : 0.0);
        const long long threadWakeUps = now.wakeUps - (then != before.end() ? then->second.wakeUps : 0);
        cpu += threadCpu;
        wakeUps += threadWakeUps;
        std::printf ("%-28s %10.3f %12.1f\n", now.name.c_str(), 100.0 * threadCpu / elapsed, static_cast<double> (threadWakeUps) / elapsed);
    }
    std::printf ("%-28s %10.3f %12.1f   over %.1f s\n", "process", 100.0 * cpu / elapsed, static_cast<double> (wakeUps) / elapsed, elapsed);

    editor.reset();
    plugin.reset();
    return 0;
}
