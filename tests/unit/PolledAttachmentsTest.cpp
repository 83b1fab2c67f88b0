// The attachments that join the editor's controls to parameters: what a user sees and does with a
// control reaches the parameter as the host expects it, and what the host does reaches the control
// on the message thread alone.
#include "editor/PolledAttachments.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
// Everything a parameter tells its listeners, and on which thread.
struct ParameterSpy : juce::AudioProcessorParameter::Listener
{
    explicit ParameterSpy (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~ParameterSpy() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float) override
    {
        if (juce::MessageManager::existsAndIsCurrentThread())
            ++changesOnMessageThread;
    }
    void parameterGestureChanged (int, bool starting) override { ++(starting ? gestureStarts : gestureEnds); }

    juce::AudioProcessorParameter& parameter;
    std::atomic<int> changesOnMessageThread { 0 }, gestureStarts { 0 }, gestureEnds { 0 };
};

juce::MouseEvent mouseAt (juce::Component& target, float x, juce::Point<float> downAt, int clicks, bool dragged)
{
    const auto now = juce::Time::getCurrentTime();
    const juce::Point<float> position { x, downAt.y };
    return { juce::Desktop::getInstance().getMainMouseSource(), position,
             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &target, &target, now, downAt, now, clicks, dragged };
}

// Sets a parameter the way a host's audio thread does during automation: on a thread of its own.
void setFromAnotherThread (juce::AudioProcessorParameter& parameter, float normalisedValue)
{
    std::thread host ([&] { parameter.setValueNotifyingHost (normalisedValue); });
    host.join();
}

// A skewed, stepped range with texts of its own: what the slider must take over from the parameter.
class PolledAttachments : public ::testing::Test
{
protected:
    static juce::String frequencyText (float hz, int) { return juce::String (juce::roundToInt (hz)) + " cycles"; }
    static float frequencyFromText (const juce::String& text) { return 2.0f * text.getFloatValue(); }

    juce::AudioParameterFloat frequency { juce::ParameterID { "frequency", 1 }, "Frequency",
                                          juce::NormalisableRange<float> { 20.0f, 2000.0f, 5.0f, 0.3f }, 440.0f,
                                          juce::AudioParameterFloatAttributes()
                                              .withStringFromValueFunction (frequencyText)
                                              .withValueFromStringFunction (frequencyFromText) };
    juce::AudioParameterBool toggle { juce::ParameterID { "toggle", 1 }, "Toggle", false };

    juce::Slider slider { juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight };
    juce::ToggleButton button;
    ParameterSpy frequencySpy { frequency }, toggleSpy { toggle };
    std::unique_ptr<PolledSliderAttachment> sliderAttachment;
    std::unique_ptr<PolledButtonAttachment> buttonAttachment;

    void SetUp() override
    {
        slider.setBounds (0, 0, 300, 30);
        frequency.setValueNotifyingHost (frequency.convertTo0to1 (100.0f));
        sliderAttachment = std::make_unique<PolledSliderAttachment> (frequency, slider);
        buttonAttachment = std::make_unique<PolledButtonAttachment> (toggle, button);
        frequencySpy.changesOnMessageThread = 0;
    }
};
} // namespace

TEST_F (PolledAttachments, TheSliderTakesTheParametersRangeTextsAndDefault)
{
    EXPECT_EQ (slider.getValue(), 100.0);
    EXPECT_EQ (slider.getMinimum(), 20.0);
    EXPECT_EQ (slider.getMaximum(), 2000.0);
    EXPECT_EQ (slider.getInterval(), 5.0);
    EXPECT_EQ (slider.getDoubleClickReturnValue(), 440.0);
    for (const float hz : { 20.0f, 105.0f, 440.0f, 1500.0f, 2000.0f })
        EXPECT_NEAR (slider.valueToProportionOfLength (hz), frequency.convertTo0to1 (hz), 1.0e-6) << hz;
    EXPECT_EQ (slider.getTextFromValue (440.0), "440 cycles");

    // A typed value goes through the parameter's own reading of text, and back out through its own
    // writing of it.
    slider.setValue (slider.getValueFromText ("300"), juce::sendNotificationSync);
    EXPECT_EQ (frequency.get(), 600.0f);
    EXPECT_EQ (slider.getTextFromValue (slider.getValue()), "600 cycles");
}

TEST_F (PolledAttachments, ADragIsOneGestureThatMovesTheParameter)
{
    const juce::Point<float> downAt { 30.0f, 15.0f };
    slider.mouseDown (mouseAt (slider, downAt.x, downAt, 1, false));
    for (const float x : { 60.0f, 120.0f, 200.0f })
        slider.mouseDrag (mouseAt (slider, x, downAt, 1, true));
    EXPECT_EQ (frequencySpy.gestureStarts, 1);
    EXPECT_EQ (frequencySpy.gestureEnds, 0);
    slider.mouseUp (mouseAt (slider, 200.0f, downAt, 1, true));

    EXPECT_EQ (frequencySpy.gestureStarts, 1);
    EXPECT_EQ (frequencySpy.gestureEnds, 1);
    EXPECT_GE (frequencySpy.changesOnMessageThread, 3);
    EXPECT_GT (frequency.get(), 100.0f);
    EXPECT_EQ (static_cast<double> (frequency.get()), slider.getValue());
}

TEST_F (PolledAttachments, AHostChangeReachesTheControlsOnTheirNextTickWithoutEchoing)
{
    setFromAnotherThread (frequency, frequency.convertTo0to1 (1200.0f));
    setFromAnotherThread (toggle, 1.0f);
    // The host's thread leaves the controls alone.
    EXPECT_EQ (slider.getValue(), 100.0);
    EXPECT_FALSE (button.getToggleState());

    sliderAttachment->showParameterChange();
    buttonAttachment->showParameterChange();
    EXPECT_EQ (slider.getValue(), 1200.0);
    EXPECT_TRUE (button.getToggleState());
    // Showing the value wrote nothing back and began no gesture.
    EXPECT_EQ (frequencySpy.changesOnMessageThread, 0);
    EXPECT_EQ (toggleSpy.changesOnMessageThread, 0);
    EXPECT_EQ (frequencySpy.gestureStarts + toggleSpy.gestureStarts, 0);
}

TEST_F (PolledAttachments, AChangeOnTheMessageThreadShowsAtOnce)
{
    frequency.setValueNotifyingHost (frequency.convertTo0to1 (700.0f));
    toggle.setValueNotifyingHost (1.0f);
    EXPECT_EQ (slider.getValue(), 700.0);
    EXPECT_TRUE (button.getToggleState());
}

TEST_F (PolledAttachments, TheButtonAndTheParameterStayEqualBothWays)
{
    button.setToggleState (true, juce::sendNotificationSync); // what a click does
    EXPECT_EQ (toggle.get(), true);
    EXPECT_EQ (toggleSpy.gestureStarts, 1);
    EXPECT_EQ (toggleSpy.gestureEnds, 1);

    setFromAnotherThread (toggle, 0.0f);
    buttonAttachment->showParameterChange();
    EXPECT_FALSE (button.getToggleState());
    EXPECT_EQ (toggle.get(), false);
    EXPECT_EQ (toggleSpy.gestureStarts, 1);
}

TEST_F (PolledAttachments, AControlOutlivesItsAttachmentUntouched)
{
    sliderAttachment.reset();
    frequency.setValueNotifyingHost (frequency.convertTo0to1 (1800.0f));
    EXPECT_EQ (slider.getValue(), 100.0);
    slider.setValue (300.0, juce::sendNotificationSync);
    EXPECT_EQ (frequency.get(), 1800.0f);
}
