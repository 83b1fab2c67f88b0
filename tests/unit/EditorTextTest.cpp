// What the user reads and types in the live editor: the seven value boxes as the look-and-feel
// makes them, a value being typed in a window that has the keyboard focus, and the tooltips.
#include "EditorFixture.h"

#include <algorithm>
#include <vector>

namespace
{
// These tests act on the editor as a user would: they find sliders and the tooltip window among
// its components, open a value label's text editor or show a tip, then render the window and
// measure pixels. Component properties such as font and colours are checked first, and the
// rendered image then shows what really reaches the screen. Window coordinates serve as pixel
// coordinates throughout, so bounds are converted to the editor's space before they are used. The
// final test needs no editor, because it asks a look-and-feel directly how it breaks tooltip text.
std::vector<juce::Slider*> slidersWithValueBoxes (juce::Component& editor)
{
    // Searches direct children only and keeps their order, so front() is the first slider with a
    // value box. Sliders without a text box are left out, which is why the count can be checked
    // against seven.
    std::vector<juce::Slider*> sliders;
    for (auto* child : editor.getChildren())
        if (auto* slider = dynamic_cast<juce::Slider*> (child); slider != nullptr && slider->getTextBoxPosition() != juce::Slider::NoTextBox)
            sliders.push_back (slider);
    return sliders;
}

const OrvalumeLookAndFeel& lookAndFeelOf (juce::Component& c)
{
    // Casting to a reference throws std::bad_cast when the component has another look-and-feel, so
    // a wrong setup ends the test instead of handing on a null.
    return dynamic_cast<const OrvalumeLookAndFeel&> (c.getLookAndFeel());
}

bool isWhiteInk (juce::Colour c) { return c.getRed() > 200 && c.getGreen() > 200 && c.getBlue() > 200; }

int distance (juce::Colour a, juce::Colour b)
{
    // The channels are bytes but are promoted to int before subtracting, so 10 - 250 gives -240
    // and counts as 240. Alpha is ignored, and the result runs from 0 to 765.
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
}

// Shows the window on the display, where it can hold the keyboard focus as it does in a host:
// to the right of the screen, out of the way of the window tests that capture it.
bool putOnDesktop (juce::Component& window)
{
#if JUCE_LINUX || JUCE_BSD
    // Without an X display there is nothing to open a window on, so this returns before
    // addToDesktop and the caller skips its test.
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        return false;
#endif
    window.setTopLeftPosition (2000, 0);
    window.addToDesktop (0);
    window.setVisible (true);
    return window.isShowing();
}
} // namespace

using EditorText = EditorFixture;

TEST_F (EditorText, EveryValueBoxIsTheLookAndFeelsScribbleWhileShownAndWhileTyped)
{
    auto& ui = openEditor();
    const auto sliders = slidersWithValueBoxes (ui);
    ASSERT_EQ (sliders.size(), 7u) << "six knobs and the mono-below slider";
    const auto scribbleName = lookAndFeelOf (ui).scribbleTypeface->getName();

    for (auto* slider : sliders)
    {
        // The start of the tooltip joins the name so that a failure inside the loop points at one
        // slider.
        const auto name = slider->getName() + " " + slider->getTooltip().substring (0, 12);
        auto* box = valueBoxOf (*slider);
        ASSERT_NE (box, nullptr) << name;

        EXPECT_EQ (box->getFont().getHeight(), 22.0f) << name;
        EXPECT_EQ (box->getFont().getTypefaceName(), scribbleName) << name;
        EXPECT_EQ (box->getJustificationType(), juce::Justification::centred) << name;
        EXPECT_EQ (box->findColour (juce::Label::textColourId), juce::Colours::white) << name;
        EXPECT_EQ (box->findColour (juce::Label::backgroundColourId).getAlpha(), 0) << name;
        EXPECT_EQ (box->findColour (juce::Label::outlineColourId).getAlpha(), 0) << name;
        // Label calls this hook each time it puts up a text editor, which is the moment a newly
        // made one can be given its font and colours.
        EXPECT_TRUE (box->onEditorShow != nullptr) << name;
        EXPECT_EQ (box->getTooltip(), slider->getTooltip()) << name << ": hovering the value explains it too";

        const auto shown = box->getText();
        box->showEditor();
        auto* typing = box->getCurrentTextEditor();
        ASSERT_NE (typing, nullptr) << name;
        EXPECT_EQ (typing->getFont().getHeight(), 22.0f) << name;
        EXPECT_EQ (typing->getFont().getTypefaceName(), scribbleName) << name;
        EXPECT_EQ (typing->getJustificationType(), juce::Justification::centred) << name;
        EXPECT_EQ (typing->findColour (juce::TextEditor::textColourId), juce::Colours::white) << name;
        // Passing true discards the edit, so the box must show the text read before it opened, and
        // later sliders are tested with no value changed.
        box->hideEditor (true);
        EXPECT_EQ (box->getText(), shown) << name;
    }
}

TEST_F (EditorText, AValueBeingTypedStaysWhereItWasInTheSameFaceWithNoFrame)
{
    auto& ui = openEditor();
    if (! putOnDesktop (ui))
        GTEST_SKIP() << "no display to give the window the keyboard focus";

    // Takes the first slider with a value box to be the width knob. The parameter check at the end
    // confirms it, so reordering the editor's children would show up there.
    auto& width = *slidersWithValueBoxes (ui).front();
    auto& box = *valueBoxOf (width);
    const auto boxInWindow = ui.getLocalArea (&box, box.getLocalBounds());

    // Painted before the text editor opens, as a baseline for where the plain value sits.
    const auto before = render();
    box.showEditor();
    auto* typing = box.getCurrentTextEditor();
    ASSERT_NE (typing, nullptr);
    typing->insertTextAtCaret ("42.5"); // over the selected value, as typing does
    EXPECT_TRUE (typing->hasKeyboardFocus (true)) << "typed into as in a host, with the focus";
    keepBothScales ("editor-typing-value");
    const auto window = render();

    // The typed text is white and centred in the box, like the value it replaces (the caret
    // after it pulls the middle of the white a little to the right; left-aligned text would
    // sit some 30 pixels left of the middle).
    const auto centreOfInk = [&] (const juce::Image& image) {
        // Averages the x of every white pixel in the box: 30 pixels summing to 3000 give 100. With
        // 20 or fewer there is too little text to judge, and -1 makes the comparison fail instead
        // of dividing by zero.
        double sum = 0.0;
        int count = 0;
        for (int y = boxInWindow.getY(); y < boxInWindow.getBottom(); ++y)
            for (int x = boxInWindow.getX(); x < boxInWindow.getRight(); ++x)
                if (isWhiteInk (image.getPixelAt (x, y)))
                    sum += x, ++count;
        return count > 20 ? sum / count : -1.0;
    };
    EXPECT_NEAR (centreOfInk (window), boxInWindow.toDouble().getCentreX(), 8.0);
    EXPECT_NEAR (centreOfInk (before), boxInWindow.toDouble().getCentreX(), 4.0);

    // No frame round the field: its side columns show only its own background.
    const auto background = typing->findColour (juce::TextEditor::backgroundColourId);
    // getRight() lies one past the last column, so the loop reads the two outermost columns on
    // each side. The tolerance of 12 is summed over three channels, which allows slight blending
    // but not a drawn line.
    const auto field = ui.getLocalArea (typing, typing->getLocalBounds());
    for (int y = field.getY(); y < field.getBottom(); ++y)
        for (const auto x : { field.getX(), field.getX() + 1, field.getRight() - 2, field.getRight() - 1 })
            EXPECT_LE (distance (window.getPixelAt (x, y), background), 12) << x << ", " << y;

    // Passing false commits the text, unlike the discard in the test above, so the typed number
    // has to travel through the slider to the parameter.
    box.hideEditor (false);
    EXPECT_EQ (parameterValue ("width"), 42.5f);
}

TEST_F (EditorText, TooltipsAreSlipsOfPaperThatKeepEveryValueWithItsUnit)
{
    auto& ui = openEditor();
    auto* tooltips = dynamic_cast<juce::TooltipWindow*> (findChild (ui, [] (juce::Component& c) { return dynamic_cast<juce::TooltipWindow*> (&c) != nullptr; }));
    ASSERT_NE (tooltips, nullptr);
    const auto& lookAndFeel = lookAndFeelOf (ui);

    struct Case
    {
        const char* control;
        juce::Component* client;
        const char* kept;
    };
    // These indices follow the editor's child order. Adding a control ahead of them, or changing
    // the stacking, shifts which control each case tests, so they must be updated together with
    // the editor.
    auto& macro = *ui.getChildComponent (0);
    auto& rainbowAmount = *ui.getChildComponent (12);
    auto& monoBelow = *ui.getChildComponent (14);
    const Case cases[] = {
        { "macro", &macro, "" },
        { "rainbow amount", &rainbowAmount, "100%" },
        { "mono below", &monoBelow, "20-500 Hz" },
        { "mono below", &monoBelow, "12 dB/oct" },
    };
    for (const auto& c : cases)
    {
        const auto tip = dynamic_cast<juce::TooltipClient&> (*c.client).getTooltip();
        const auto lines = lookAndFeel.tooltipLines (tip);
        // Joining with single spaces must give back the tip exactly, so a break may replace a
        // space but may not drop, repeat or reorder words.
        EXPECT_EQ (lines.joinIntoString (" "), tip) << c.control << ": every word, in order";
        EXPECT_TRUE (std::any_of (lines.begin(), lines.end(), [&] (const juce::String& line) { return line.contains (c.kept); }))
            << c.control << ": '" << c.kept << "' broken across lines: " << lines.joinIntoString (" | ");

        // displayTip takes a screen position, so the control's centre is converted here and
        // converted back for the pointer check below.
        const auto pointer = ui.localPointToGlobal (c.client->getBounds().getCentre());
        tooltips->displayTip (pointer, tip);
        ASSERT_TRUE (tooltips->isVisible()) << c.control;
        // These bounds are relative to the tooltip window's parent and are used as window
        // coordinates below, so it has to sit directly inside the editor.
        const auto slip = tooltips->getBounds();
        EXPECT_TRUE (ui.getLocalBounds().contains (slip)) << c.control << " " << slip.toString();
        EXPECT_FALSE (slip.contains (ui.getLocalPoint (nullptr, pointer))) << c.control << ": the slip lies beside the pointer";

        // The tooltip window is opaque, so the window behind it is not painted there: the slip
        // must cover it to the corners. Inside, paper with the text in ink, no letter cut off.
        const auto window = render();
        for (const auto corner : { slip.getTopLeft(), slip.getTopRight() - juce::Point<int> (1, 0),
                                   slip.getBottomLeft() - juce::Point<int> (0, 1), slip.getBottomRight() - juce::Point<int> (1, 1) })
        {
            EXPECT_EQ (window.getPixelAt (corner.x, corner.y).getAlpha(), 255) << c.control << " " << corner.toString();
            EXPECT_LT (window.getPixelAt (corner.x, corner.y).getPerceivedBrightness(), 0.5f) << c.control << ": a pencil edge";
        }
        EXPECT_EQ (window.getPixelAt (slip.getX() + 2, slip.getY() + 2), juce::Colour (0xFFF2E8D2)) << c.control;
        // Counts dark pixels inside the border and asks for more than 40 per line of text, so
        // three lines need over 120. A slip with lines missing or drawn too faintly falls short.
        int ink = 0;
        for (int y = slip.getY() + 2; y < slip.getBottom() - 3; ++y)
        {
            for (int x = slip.getX() + 2; x < slip.getRight() - 2; ++x)
                if (window.getPixelAt (x, y).getPerceivedBrightness() < 0.3f)
                    ++ink;
            // One column near each side, three pixels in from the edge, must stay paper-bright on
            // every row; a dark pixel there means a letter runs into the border.
            for (const auto x : { slip.getX() + 3, slip.getRight() - 4 })
                EXPECT_GT (window.getPixelAt (x, y).getPerceivedBrightness(), 0.6f) << c.control << ": ink at the edge " << x << ", " << y;
        }
        EXPECT_GT (ink, 40 * lines.size()) << c.control;
        // Hidden after each case, so that the visibility check in the next one cannot pass on a
        // slip left over from this one.
        tooltips->hideTip();
    }

    // The loop has hidden the last slip, so it is shown again for the saved pictures.
    tooltips->displayTip (ui.localPointToGlobal (monoBelow.getBounds().getCentre()), dynamic_cast<juce::Slider&> (monoBelow).getTooltip());
    keepBothScales ("editor-tooltip-mono-below");
}

TEST (TooltipLines, AWordLongerThanALineStaysWholeAndTextsWithoutNumbersBreakAnywhere)
{
    OrvalumeLookAndFeel lookAndFeel;
    // Twelve copies make 96 letters without a space, so there is no place to break and the whole
    // word must come back as a single line.
    const auto longWord = juce::String::repeatedString ("ORIGINAL", 12);
    EXPECT_EQ (lookAndFeel.tooltipLines (longWord), juce::StringArray (longWord));
    EXPECT_EQ (lookAndFeel.tooltipLines ("Analog soundstage expansion").size(), 1);
    EXPECT_TRUE (lookAndFeel.tooltipLines ("").isEmpty());

    // Twenty copies of 12 characters, less the trailing space, make 239. The trim matters because
    // the joined lines have no space at the end.
    const auto prose = juce::String::repeatedString ("plain words ", 20).trim();
    const auto lines = lookAndFeel.tooltipLines (prose);
    EXPECT_GT (lines.size(), 2);
    EXPECT_EQ (lines.joinIntoString (" "), prose);
}
