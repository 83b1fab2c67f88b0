// An editor on a fresh processor, opened the way a host opens it, and rendered into images.
#pragma once

#include "editor/PluginEditor.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

#include <memory>

// The label a slider shows its value in (and in which the user types a value), or null.
inline juce::Label* valueBoxOf (juce::Component& slider)
{
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label;
    return nullptr;
}

class EditorFixture : public ::testing::Test
{
protected:
    void TearDown() override { editor.reset(); }

    void setParameter (const char* id, float plainValue)
    {
        auto* parameter = processor.parameterState.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    float parameterValue (const char* id) { return processor.parameterState.getRawParameterValue (id)->load(); }

    OrvalumeAudioProcessorEditor& openEditor()
    {
        editor = std::make_unique<OrvalumeAudioProcessorEditor> (processor);
        editor->setVisible (true); // as a host shows it, so that it answers the mouse
        return *editor;
    }

    // One animation tick, as the display's refresh runs it.
    void tick() { editor->stepAnimation(); }

    // The window as it shows on a display of the given pixel scale (2 for a high-density one).
    juce::Image render (float pixelScale = 1.0f) const
    {
        return editor->createComponentSnapshot (editor->getLocalBounds(), true, pixelScale);
    }

    // A part of the window as it shows on a display of the given pixel scale.
    juce::Image render (juce::Rectangle<int> area, float pixelScale) const
    {
        return editor->createComponentSnapshot (area, true, pixelScale);
    }

    // The window at 1x and 2x, kept for a look by eye.
    void keepBothScales (const juce::String& name) const
    {
        keepForInspection (render(), name);
        keepForInspection (render (2.0f), name + "@2x");
    }

    // Rendered states are kept beside the test binary for a look by eye.
    static void keepForInspection (const juce::Image& image, const juce::String& name)
    {
        const auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                                .getSiblingFile ("screenshots");
        folder.createDirectory();
        const auto file = folder.getChildFile (name + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }

    // The artwork alone drawn where the editor draws the scene: the window's top 750 x 500.
    static juce::Image sceneFrom (const void* png, int size)
    {
        const auto artwork = juce::ImageCache::getFromMemory (png, size);
        juce::Image scene (juce::Image::ARGB, 750, 500, true);
        juce::Graphics g (scene);
        g.drawImage (artwork, 0, 0, 750, 500, 0, 0, artwork.getWidth(), artwork.getHeight());
        return scene;
    }

    template <typename Predicate>
    static juce::Component* findChild (juce::Component& parent, Predicate&& matches)
    {
        for (auto* child : parent.getChildren())
            if (matches (*child))
                return child;
        return nullptr;
    }

    static juce::Component* childNamed (juce::Component& parent, const juce::String& name)
    {
        return findChild (parent, [&] (juce::Component& c) { return c.getName() == name; });
    }

    OrvalumeAudioProcessor processor;
    std::unique_ptr<OrvalumeAudioProcessorEditor> editor;
};
