/*
 * Moves values both ways between a parameter and a slider or button. A change made on the message
 * thread is shown at once, while one made elsewhere waits for the owner's poll, which compares the
 * parameter with the value last shown. In the other direction, a control's report is converted to
 * normalised form and written to the parameter unless it is an echo or no change. Both attachments
 * show the starting value first and listen to their control afterwards.
 */
#include "PolledAttachments.h"

PolledParameterLink::PolledParameterLink (juce::RangedAudioParameter& p, std::function<void (float)> showPlainValue)
    : parameter (p), showValue (std::move (showPlainValue)), messageThread (juce::Thread::getCurrentThreadId())
{
    // Registering comes last: another thread may call back as soon as the listener is added, and
    // that callback reads messageThread.
    JUCE_ASSERT_MESSAGE_THREAD
    parameter.addListener (this);
}

PolledParameterLink::~PolledParameterLink()
{
    parameter.removeListener (this);
}

void PolledParameterLink::showCurrentValue()
{
    // Shown without comparing: shownValue starts at 0, so showChange would take a parameter
    // resting at normalised 0 for one already shown.
    show (parameter.getValue());
}

void PolledParameterLink::beginGesture()
{
    parameter.beginChangeGesture();
}

void PolledParameterLink::endGesture()
{
    parameter.endChangeGesture();
}

void PolledParameterLink::setValueAsPartOfGesture (float plainValue)
{
    if (isNewValueFromControl (plainValue))
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (plainValue));
}

void PolledParameterLink::setValueAsCompleteGesture (float plainValue)
{
    // Returning before the gesture opens spares the host an empty gesture.
    if (! isNewValueFromControl (plainValue))
        return;
    beginGesture();
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (plainValue));
    endGesture();
}

bool PolledParameterLink::isNewValueFromControl (float plainValue) const
{
    // Compared in normalised form with a tolerance, as a conversion to plain and back can differ
    // by float rounding. Without the showing test, automation shown on a control would be written
    // back to the host.
    return ! showing && ! juce::approximatelyEqual (parameter.getValue(), parameter.convertTo0to1 (plainValue));
}

void PolledParameterLink::parameterValueChanged (int, float normalisedValue)
{
    // On any other thread this returns at once: the next poll finds the change. The framework's
    // own test for the message thread takes a lock, so the thread is told by its ID.
    if (juce::Thread::getCurrentThreadId() == messageThread)
        show (normalisedValue);
}

void PolledParameterLink::showChange()
{
    const auto value = parameter.getValue();
    // shownValue holds the parameter's own number, not the control's, so a slider that snaps is
    // not set again at each poll. Several changes between two polls show as one, the latest.
    if (value != shownValue)
        show (value);
}

void PolledParameterLink::show (float normalisedValue)
{
    shownValue = normalisedValue;
    // The control tells its listeners of the value it is shown, the attachment among them.
    const juce::ScopedValueSetter<bool> echoesFollow (showing, true);
    showValue (parameter.convertFrom0to1 (normalisedValue));
}

//==============================================================================
namespace
{
// The parameter's range in the slider's double precision. The slider may narrow its ends; the
// conversions follow them, with the parameter's own mapping in between.
juce::NormalisableRange<double> sliderRangeOf (const juce::RangedAudioParameter& parameter)
{
    const auto range = parameter.getNormalisableRange();
    // Captures the range by value, as the conversions live on in the slider after this function
    // returns. With a plain linear range narrowed to 20 and 60, normalised 0.5 becomes 40.
    const auto withEnds = [range] (double start, double end) {
        auto narrowed = range;
        narrowed.start = static_cast<float> (start);
        narrowed.end = static_cast<float> (end);
        return narrowed;
    };

    juce::NormalisableRange<double> sliderRange {
        range.start, range.end,
        [withEnds] (double start, double end, double normalised) { return static_cast<double> (withEnds (start, end).convertFrom0to1 (static_cast<float> (normalised))); },
        [withEnds] (double start, double end, double plain) { return static_cast<double> (withEnds (start, end).convertTo0to1 (static_cast<float> (plain))); },
        [withEnds] (double start, double end, double plain) { return static_cast<double> (withEnds (start, end).snapToLegalValue (static_cast<float> (plain))); }
    };
    // The constructor that takes conversion functions leaves interval and skew at their defaults,
    // so they are copied for code that reads them from the range.
    sliderRange.interval = range.interval;
    sliderRange.skew = range.skew;
    sliderRange.symmetricSkew = range.symmetricSkew;
    return sliderRange;
}
} // namespace

PolledSliderAttachment::PolledSliderAttachment (juce::RangedAudioParameter& parameter, juce::Slider& s)
    : slider (s), link (parameter, [this] (float plainValue) { slider.setValue (plainValue, juce::sendNotificationSync); })
{
    // These functions stay on the slider after the attachment is gone and refer to the parameter,
    // which must outlive their use.
    slider.valueFromTextFunction = [&parameter] (const juce::String& text) { return static_cast<double> (parameter.convertFrom0to1 (parameter.getValueForText (text))); };
    slider.textFromValueFunction = [&parameter] (double value) { return parameter.getText (parameter.convertTo0to1 (static_cast<float> (value)), 0); };
    // Replaces a return value set earlier, such as the 0.0 or 100.0 the editor gives its knobs
    // before attaching them.
    slider.setDoubleClickReturnValue (true, parameter.convertFrom0to1 (parameter.getDefaultValue()));
    slider.setNormalisableRange (sliderRangeOf (parameter));

    // Needs the range set above, or setValue would clamp the value to the slider's earlier ends.
    link.showCurrentValue();
    slider.valueChanged();
    slider.addListener (this);
}

PolledSliderAttachment::~PolledSliderAttachment()
{
    slider.removeListener (this);
}

void PolledSliderAttachment::sliderValueChanged (juce::Slider*)
{
    link.setValueAsPartOfGesture (static_cast<float> (slider.getValue()));
}

void PolledSliderAttachment::sliderDragStarted (juce::Slider*)
{
    link.beginGesture();
}

void PolledSliderAttachment::sliderDragEnded (juce::Slider*)
{
    link.endGesture();
}

//==============================================================================
PolledButtonAttachment::PolledButtonAttachment (juce::RangedAudioParameter& parameter, juce::Button& b)
    : button (b), link (parameter, [this] (float plainValue) { button.setToggleState (plainValue >= 0.5f, juce::sendNotificationSync); })
{
    link.showCurrentValue();
    button.addListener (this);
}

PolledButtonAttachment::~PolledButtonAttachment()
{
    button.removeListener (this);
}

void PolledButtonAttachment::buttonClicked (juce::Button*)
{
    // The toggle state has already flipped when a click is reported. A state set by the link's
    // callback arrives here too and is dropped as an echo.
    link.setValueAsCompleteGesture (button.getToggleState() ? 1.0f : 0.0f);
}
