// What an editor asks to have repainted. Every repaint of a component, or of any child of it,
// passes its cached-image hook on the way to the window; a recorder put there keeps the areas.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>

class RepaintRecorder : private juce::CachedComponentImage
{
public:
    // The component owns the hook it is given; the recorder lives as long as the component.
    static RepaintRecorder& attachTo (juce::Component& component)
    {
        auto* recorder = new RepaintRecorder (component);
        component.setCachedComponentImage (recorder);
        recorder->areas.clear(); // the framework repaints a component given a new hook
        return *recorder;
    }

    // The areas asked for since the last call, in the component's coordinates.
    juce::Array<juce::Rectangle<int>> take() { return std::exchange (areas, {}); }

    // As a window gathers the areas and paints them in one go, clipped to all of them.
    static void paintInOneGo (juce::Component& component, juce::Graphics& g, const juce::Array<juce::Rectangle<int>>& areas)
    {
        if (areas.isEmpty())
            return;
        juce::RectangleList<int> region;
        for (const auto& area : areas)
            region.add (area);
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (region);
        component.paintEntireComponent (g, false);
    }

private:
    explicit RepaintRecorder (juce::Component& c) : component (c) {}

    void paint (juce::Graphics& g) override { component.paintEntireComponent (g, false); }
    bool invalidateAll() override
    {
        areas.add (component.getLocalBounds());
        return true;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.add (area);
        return true;
    }
    void releaseResources() override {}

    juce::Component& component;
    juce::Array<juce::Rectangle<int>> areas;
};
