#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

// The editor's controls joined to their parameters without ever handing work to the audio thread.
//
// A parameter tells its listeners on whichever thread changed it: during automation that is the
// host's audio thread. The framework's attachments answer such a call by posting a message to
// the message thread, and posting takes the message queue's lock, may grow its array and writes
// to a pipe, all on the audio thread. These attachments leave other threads' calls unanswered and
// instead have their owner look at the parameter's value from the message thread several times a
// second (the editor does at every refresh of the display). A change
// made on the message thread itself (a control, the host's editing thread, a restored state)
// still reaches the control at once, as with the framework's attachments.
class PolledParameterLink : private juce::AudioProcessorParameter::Listener
{
public:
    // Made on the message thread. showValue is handed the parameter's plain value when it
    // changes on the message thread, and when a poll finds that it changed on another thread;
    // it runs on the message thread only.
    PolledParameterLink (juce::RangedAudioParameter&, std::function<void (float plainValue)> showValue);
    ~PolledParameterLink() override;

    // Hands showValue the parameter's current value, changed or not.
    void showCurrentValue();
    // What a poll does: hands showValue a value changed on another thread, if any.
    void showChange();

    void beginGesture();
    void endGesture();
    // Both write only a value that differs from the parameter's, and tell the host. A value the
    // control reports while showValue runs is the control's echo of the parameter and is dropped.
    void setValueAsPartOfGesture (float plainValue);
    void setValueAsCompleteGesture (float plainValue);

private:
    void parameterValueChanged (int, float normalisedValue) override;
    void parameterGestureChanged (int, bool) override {}

    void show (float normalisedValue);
    bool isNewValueFromControl (float plainValue) const;

    juce::RangedAudioParameter& parameter;
    const std::function<void (float)> showValue;
    const juce::Thread::ThreadID messageThread; // the one the link is made on
    float shownValue = 0.0f;                    // normalised
    bool showing = false;

    JUCE_DECLARE_NON_COPYABLE (PolledParameterLink)
};

// Keeps a slider and a parameter equal: the slider takes the parameter's range, interval and
// skew, its text conversions and its default as the double-click value; a drag is one gesture.
class PolledSliderAttachment : private juce::Slider::Listener
{
public:
    PolledSliderAttachment (juce::RangedAudioParameter&, juce::Slider&);
    ~PolledSliderAttachment() override;

    // Shows a value the parameter took on another thread: the owner's poll, several times a
    // second, often enough that the control follows automation as smoothly as a display shows it.
    void showParameterChange() { link.showChange(); }

private:
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    juce::Slider& slider;
    PolledParameterLink link;

    JUCE_DECLARE_NON_COPYABLE (PolledSliderAttachment)
};

// Keeps a toggle button's state and a bool-like parameter equal; a click is one complete gesture.
class PolledButtonAttachment : private juce::Button::Listener
{
public:
    PolledButtonAttachment (juce::RangedAudioParameter&, juce::Button&);
    ~PolledButtonAttachment() override;

    // Shows a value the parameter took on another thread: the owner's poll, several times a
    // second, often enough that the control follows automation as smoothly as a display shows it.
    void showParameterChange() { link.showChange(); }

private:
    void buttonClicked (juce::Button*) override;

    juce::Button& button;
    PolledParameterLink link;

    JUCE_DECLARE_NON_COPYABLE (PolledButtonAttachment)
};

// An attachment of the control to the tree's parameter with this ID; none when the tree has no
// such parameter (as with the framework's attachments), which also stops a debug build here.
template <typename Attachment, typename Control>
std::unique_ptr<Attachment> attachToParameter (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId,
                                               Control& control)
{
    if (auto* parameter = state.getParameter (parameterId))
        return std::make_unique<Attachment> (*parameter, control);
    jassertfalse;
    return nullptr;
}
