// The window as a user meets it: its fixed size, the controls in their places and stacking
// order, their captions, tooltips and value boxes, and what double-clicks and typing do.
#include "EditorFixture.h"

#include <array>
#include <stdexcept>

namespace
{
// The component types that isKind tells apart by dynamic_cast.
enum class Kind
{
    Slider,
    Label,
    Button,
    Tooltip
};

// One expected child of the editor. Its place in expectedChildren is also its child index, so the
// bare child numbers in the tests below refer to that table: 0 is the macro, 1 the rainbow button,
// 14 the mono slider.
struct Child
{
    Kind kind;
    const char* name;
    // In the editor's coordinates. Left empty for the tooltip window, whose bounds are not
    // compared.
    juce::Rectangle<int> bounds;
};

// Bottom to top, as the user sees them overlap.
const std::array<Child, 17> expectedChildren { {
    { Kind::Slider, "macro", { 194, 355, 74, 74 } },
    { Kind::Button, "Rainbow Bloom", { 0, 0, 750, 500 } },
    { Kind::Slider, "width", { 34, 539, 112, 112 } },
    { Kind::Label, "", { 20, 527, 140, 30 } },
    { Kind::Slider, "harmonics", { 179, 539, 112, 112 } },
    { Kind::Label, "", { 165, 527, 140, 30 } },
    { Kind::Slider, "micro_delay", { 324, 539, 112, 112 } },
    { Kind::Label, "", { 310, 527, 140, 30 } },
    { Kind::Slider, "depth", { 469, 539, 112, 112 } },
    { Kind::Label, "", { 455, 527, 140, 30 } },
    { Kind::Slider, "glue", { 614, 539, 112, 112 } },
    { Kind::Label, "", { 600, 527, 140, 30 } },
    { Kind::Slider, "rainbow_amount", { 602, 276, 104, 104 } },
    { Kind::Label, "cloudAmountCaption", { 636, 347, 116, 54 } },
    { Kind::Slider, "", { 171, 658, 539, 34 } },
    { Kind::Label, "", { 36, 660, 130, 30 } },
    { Kind::Tooltip, "", {} },
} };

// Casting the pointer gives null on a mismatch instead of throwing, and a subclass passes as its
// base, so a customised slider still counts as a Slider.
bool isKind (juce::Component& c, Kind kind)
{
    switch (kind)
    {
        case Kind::Slider: return dynamic_cast<juce::Slider*> (&c) != nullptr;
        case Kind::Label: return dynamic_cast<juce::Label*> (&c) != nullptr;
        case Kind::Button: return dynamic_cast<RainbowSecretButton*> (&c) != nullptr;
        case Kind::Tooltip: return dynamic_cast<juce::TooltipWindow*> (&c) != nullptr;
    }
    // Each enumerator returns above, so this is reached just for a value outside them.
    return false;
}

// Returns a reference, so a missing box has to throw. GoogleTest reports the exception as a
// failure of the running test, where a null dereference could end the whole run.
juce::Label& valueBox (juce::Component& slider)
{
    if (auto* box = valueBoxOf (slider))
        return *box;
    throw std::logic_error ("a slider without a value box");
}

// A click count of 2, no modifier keys and no drag, at the centre of the target in its own
// coordinates. The event is handed straight to the target's handler, so it passes no hit test and
// whatever lies on top of the target does not matter.
juce::MouseEvent doubleClickOn (juce::Component& target)
{
    const auto centre = target.getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), centre, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &target, &target, now, centre, now, 2, false };
}
} // namespace

using EditorWindow = EditorFixture;

TEST_F (EditorWindow, IsAFixedWindowWithEveryControlInItsPlace)
{
    auto& ui = openEditor();
    EXPECT_EQ (ui.getWidth(), 750);
    EXPECT_EQ (ui.getHeight(), 730);
    EXPECT_FALSE (ui.isResizable());
    EXPECT_EQ (findChild (ui, [] (juce::Component& c) { return dynamic_cast<juce::ResizableCornerComponent*> (&c) != nullptr; }),
               nullptr);

    // A failed ASSERT leaves just this lambda, not the test, so the second layout is still run and
    // checked after a failed first one. The text in when tells the two apart.
    const auto check = [&] (const char* when) {
        // The count is settled first because getChildComponent gives null for an index past the
        // end, and the loop dereferences its result.
        ASSERT_EQ (ui.getNumChildComponents(), static_cast<int> (expectedChildren.size())) << when;
        for (size_t i = 0; i < expectedChildren.size(); ++i)
        {
            const auto& expected = expectedChildren[i];
            auto& child = *ui.getChildComponent (static_cast<int> (i));
            EXPECT_TRUE (isKind (child, expected.kind)) << when << ": child " << i;
            if (expected.kind == Kind::Tooltip)
                continue;
            EXPECT_EQ (child.getName(), expected.name) << when << ": child " << i;
            EXPECT_EQ (child.getBounds(), expected.bounds) << when << ": child " << i << " " << expected.name;
            EXPECT_TRUE (child.isVisible()) << when << ": child " << i;
        }
    };
    check ("after construction");
    // Laying out again at the same size must change nothing. A step that added children or worked
    // from the previous bounds would show here.
    ui.resized();
    check ("after another layout");
}

TEST_F (EditorWindow, CaptionsAreScribbledInWhite)
{
    auto& ui = openEditor();
    struct Caption
    {
        int child;
        const char* text;
        float height;
        juce::Justification justification;
    };
    const Caption captions[] = {
        { 3, "WIDTH", 24.0f, juce::Justification::centred },
        { 5, "HARMONICS", 24.0f, juce::Justification::centred },
        { 7, "MICRO DELAY", 24.0f, juce::Justification::centred },
        { 9, "DEPTH", 24.0f, juce::Justification::centred },
        { 11, "GLUE", 24.0f, juce::Justification::centred },
        { 13, "Rainbow Amount", 16.0f, juce::Justification::centred }, // resized() makes the sixth smaller
        { 15, "MONO BELOW", 24.0f, juce::Justification::centredLeft },
    };

    // The second pass follows another resized(), so a font height scaled from its current value,
    // rather than set, would fail: 24 to 16 the first time, then smaller still.
    for (int pass = 0; pass < 2; ++pass)
    {
        for (const auto& c : captions)
        {
            auto* label = dynamic_cast<juce::Label*> (ui.getChildComponent (c.child));
            ASSERT_NE (label, nullptr) << c.text;
            // A component without a look-and-feel of its own takes its parent's, and in the end
            // the default one, for which this cast gives null.
            const auto* lookAndFeel = dynamic_cast<OrvalumeLookAndFeel*> (&label->getLookAndFeel());
            ASSERT_NE (lookAndFeel, nullptr) << "the editor's look-and-feel reaches every child";
            ASSERT_NE (lookAndFeel->scribbleTypeface, nullptr);

            EXPECT_EQ (label->getText(), c.text);
            EXPECT_EQ (label->getFont().getHeight(), c.height) << c.text;
            EXPECT_EQ (label->getFont().getTypefaceName(), lookAndFeel->scribbleTypeface->getName()) << c.text;
            EXPECT_EQ (label->getJustificationType(), c.justification) << c.text;
            EXPECT_EQ (label->findColour (juce::Label::textColourId), juce::Colours::white) << c.text;
        }
        ui.resized();
    }
}

TEST_F (EditorWindow, ControlsExplainThemselvesInTooltips)
{
    auto& ui = openEditor();
    const juce::String knobTip = "100% = original contribution. Double-click to restore.";
    struct Tip
    {
        int child;
        juce::String text;
    };
    const Tip tips[] = {
        { 0, "Analog soundstage expansion" },
        { 2, knobTip },
        { 4, knobTip },
        { 6, knobTip },
        { 8, knobTip },
        { 10, knobTip },
        { 12, knobTip },
        { 14, "ORIGINAL preserves Brelan bass behavior. Otherwise 20-500 Hz, gradual 12 dB/oct Side roll-off. "
              "Double-click for ORIGINAL." },
        { 1, "" }, // the secret stays secret
    };
    for (const auto& t : tips)
    {
        // TooltipClient is not a base of Component, so this is a cast across to another base of
        // the same object. It gives null for a component that offers no tooltips.
        auto* client = dynamic_cast<juce::TooltipClient*> (ui.getChildComponent (t.child));
        ASSERT_NE (client, nullptr) << t.child;
        EXPECT_EQ (client->getTooltip(), t.text) << t.child;
    }
}

TEST_F (EditorWindow, ValueBoxesShowTheParameterTextAndTheMacroHasNone)
{
    // Set before the editor exists, so the boxes must pick up the current values while it is being
    // built.
    setParameter ("glue", 42.5f);
    // The plain value of this parameter is not in hertz: 501 reads as 100.2 Hz.
    setParameter ("mono_below", 501.0f);
    auto& ui = openEditor();

    struct Box
    {
        int child;
        const char* shown;
        int width, height;
    };
    const Box boxes[] = {
        { 2, "100.00%", 98, 24 },
        { 10, "42.50%", 98, 24 },
        { 12, "100.00%", 98, 24 },
        { 14, "100.2 Hz", 108, 26 },
    };
    for (const auto& b : boxes)
    {
        auto& slider = dynamic_cast<juce::Slider&> (*ui.getChildComponent (b.child));
        EXPECT_EQ (valueBox (slider).getText(), b.shown) << slider.getName();
        EXPECT_EQ (slider.getTextBoxWidth(), b.width);
        EXPECT_EQ (slider.getTextBoxHeight(), b.height);
        EXPECT_TRUE (slider.isTextBoxEditable());
    }

    // Changed while the editor is open. The box is read right afterwards with no message loop run
    // in between, so the text must follow the parameter at once. Zero reads as a word, not a
    // frequency.
    setParameter ("mono_below", 0.0f);
    auto& mono = dynamic_cast<juce::Slider&> (*ui.getChildComponent (14));
    EXPECT_EQ (valueBox (mono).getText(), "ORIGINAL");
    EXPECT_EQ (mono.getTextBoxPosition(), juce::Slider::TextBoxRight);

    auto& macro = dynamic_cast<juce::Slider&> (*ui.getChildComponent (0));
    EXPECT_EQ (macro.getTextBoxPosition(), juce::Slider::NoTextBox);
    // A label that exists but is hidden is accepted, since the user would not see it.
    EXPECT_EQ (findChild (macro, [] (juce::Component& c) { return c.isVisible() && dynamic_cast<juce::Label*> (&c) != nullptr; }),
               nullptr);
}

TEST_F (EditorWindow, DoubleClicksRestoreTheDefaults)
{
    struct Case
    {
        int child;
        const char* id;
        float moved;
        float restored;
    };
    // Each moved value differs from the restored one, so a double-click that does nothing fails
    // its case.
    const Case cases[] = {
        { 0, "orvalume", 63.0f, 0.0f },
        { 2, "width", 12.0f, 100.0f },
        { 4, "harmonics", 0.0f, 100.0f },
        { 6, "micro_delay", 55.5f, 100.0f },
        { 8, "depth", 99.0f, 100.0f },
        { 10, "glue", 1.0f, 100.0f },
        { 12, "rainbow_amount", 30.0f, 100.0f },
        { 14, "mono_below", 640.0f, 0.0f },
    };
    auto& ui = openEditor();
    for (const auto& c : cases)
    {
        setParameter (c.id, c.moved);
        auto& slider = *ui.getChildComponent (c.child);
        slider.mouseDoubleClick (doubleClickOn (slider));
        EXPECT_EQ (parameterValue (c.id), c.restored) << c.id;
    }
    EXPECT_EQ (valueBox (*ui.getChildComponent (14)).getText(), "ORIGINAL");
}

TEST_F (EditorWindow, TypedValuesReachTheParameters)
{
    struct Case
    {
        int child;
        const char* id;
        const char* typed;
        float value;
        const char* shown;
    };
    // The cases share one editor and run in order: "original" has to bring mono_below back from
    // the 501 left by the case before it. "100 Hz" lands on 501, so the box then shows 100.2 Hz
    // and not the text typed.
    const Case cases[] = {
        { 2, "width", "42.5", 42.5f, "42.50%" },
        { 12, "rainbow_amount", "7", 7.0f, "7.00%" },
        { 14, "mono_below", "100 Hz", 501.0f, "100.2 Hz" },
        { 14, "mono_below", "original", 0.0f, "ORIGINAL" },
    };
    auto& ui = openEditor();
    for (const auto& c : cases)
    {
        auto& label = valueBox (*ui.getChildComponent (c.child));

        label.showEditor();
        auto* typing = label.getCurrentTextEditor();
        ASSERT_NE (typing, nullptr) << c.id;
        // False sends no change message. The text counts once the editor is closed below.
        typing->setText (c.typed, false);
        // False keeps the typed text and commits it to the slider; true would discard it.
        label.hideEditor (false);

        // The tolerance allows for rounding when a value passes through the 0 to 1 range. The text
        // below must match exactly, and shows that the box is rewritten in the parameter's format,
        // as "7" becomes "7.00%".
        EXPECT_NEAR (parameterValue (c.id), c.value, 1.0e-3f) << c.id << " <- " << c.typed;
        EXPECT_EQ (label.getText(), c.shown) << c.id << " <- " << c.typed;
    }
}

TEST_F (EditorWindow, OpensOnTheCurrentStateAndDropsAStalePeak)
{
    setParameter ("orvalume", 100.0f);
    setParameter ("rainbow", 1.0f);
    setParameter ("depth", 12.0f);
    processor.inputPeak.store (1.0f); // gathered while no editor was open

    auto& ui = openEditor();
    // No tick has run yet, so opening alone must clear the peak. Otherwise the lamps would first
    // show a level from before the window was there.
    EXPECT_EQ (processor.inputPeak.load(), 0.0f);
    EXPECT_EQ (dynamic_cast<juce::Slider&> (*ui.getChildComponent (0)).getValue(), 100.0);
    EXPECT_EQ (dynamic_cast<juce::Slider&> (*ui.getChildComponent (8)).getValue(), 12.0);
    EXPECT_TRUE (dynamic_cast<juce::Button&> (*ui.getChildComponent (1)).getToggleState());
}

TEST_F (EditorWindow, OnlyTheRainbowArcCatchesTheMouse)
{
    auto& ui = openEditor();
    auto& button = dynamic_cast<juce::Button&> (*ui.getChildComponent (1));
    const auto rainbow = juce::ImageCache::getFromMemory (BinaryData::RainbowFlash_png, BinaryData::RainbowFlash_pngSize);

    // The macro knob lies under the button, far from the arc: clicks there reach the knob.
    EXPECT_EQ (ui.getComponentAt (231, 392), ui.getChildComponent (0));

    int onArc = 0, elsewhere = 0;
    for (int y = 0; y < 500; y += 5)
        for (int x = 0; x < 750; x += 5)
        {
            // The artwork is 1536 pixels wide for 750 in the window, a factor of 2.048.
            // Multiplying before dividing keeps it in whole numbers: x 745 gives 1525, still
            // inside the image.
            const auto opaque = rainbow.getPixelAt (x * 2048 / 1000, y * 2048 / 1000).getAlpha() > 32;
            auto* under = ui.getComponentAt (x, y);
            if (under == &button)
                ++onArc;
            else
                ++elsewhere;
            // Children with an index above 1 are stacked over the button and may take the click on
            // the arc. The macro knob (0) may not, nor may the editor itself, for which the index
            // is -1.
            if (opaque)
                EXPECT_TRUE (under == &button || ui.getIndexOfChildComponent (under) > 1) << x << ", " << y;
            else
                EXPECT_NE (under, &button) << x << ", " << y;
        }
    // With a fully transparent picture and a button that never answers, the loop above would pass.
    // These counts demand that the button is hit somewhere, but at fewer than half of the points.
    EXPECT_GT (onArc, 0);
    EXPECT_GT (elsewhere, onArc);

    EXPECT_EQ (button.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    // Clicking the arc must not take the keyboard focus away from where it is.
    EXPECT_FALSE (button.getWantsKeyboardFocus());
}
