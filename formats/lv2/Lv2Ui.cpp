// The LV2 editor: the plug-in's own editor, fed only by the plug-in's ports, so a host may run it
// in another process. It edits a local processor that mirrors the plug-in: host values reach
// the mirror's parameters through port events, the editor's changes leave as port writes, and
// the mirror's meter values follow the plug-in's two output ports. The framework's messages are
// dispatched from the host's idle calls on the host's own thread: the editor starts no thread
// that polls.
#include "Lv2Ports.h"

#include "PluginProcessor.h"
#include "boundary/Shielded.h"
#include "editor/WindowManagerAtoms.h"
#include "dsp/PublishedPeak.h"

#include <lv2/ui/ui.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace juce
{
// The Linux message loop's dispatch, which the framework keeps to its own plug-in clients.
#if JUCE_MAJOR_VERSION >= 8
namespace detail
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}
using detail::dispatchNextMessageOnSystemQueue;
#else
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
#endif
} // namespace juce

namespace quorvane::lv2
{
namespace
{
template <typename Data>
Data* featureData (const LV2_Feature* const* features, const char* uri)
{
    for (auto* const* feature = features; feature != nullptr && *feature != nullptr; ++feature)
        if (std::strcmp ((*feature)->URI, uri) == 0)
            return static_cast<Data*> ((*feature)->data);
    return nullptr;
}

class EditorUi : private juce::AudioProcessorListener
{
public:
    EditorUi (LV2UI_Write_Function writeFunction, LV2UI_Controller controllerIn, void* parent, const LV2UI_Resize* resize)
        : write (writeFunction), controller (controllerIn)
    {
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        mirror.addListener (this);
        editor.reset (mirror.createEditor());
        editor->setOpaque (true);
        editor->addToDesktop (0, parent);
        editor->setVisible (true);
        if (resize != nullptr && resize->ui_resize != nullptr)
            resize->ui_resize (resize->handle, editor->getWidth(), editor->getHeight());
    }

    ~EditorUi() override
    {
        editor.reset();
        mirror.removeListener (this);
    }

    LV2UI_Widget widget() const { return reinterpret_cast<LV2UI_Widget> (editor->getWindowHandle()); }

    void portEvent (std::uint32_t port, std::uint32_t size, std::uint32_t format, const void* buffer)
    {
        if (format != 0 || size != sizeof (float) || buffer == nullptr)
            return;
        float value;
        std::memcpy (&value, buffer, sizeof value);

        if (port == inputPeak)
            inputPeakLevel = value;
        else if (port == outputCorrelation)
            mirror.outputCorrelation.store (value, std::memory_order_relaxed);
        else if (const auto index = parameterIndexOf (port); index >= 0 && std::isfinite (value))
        {
            auto* parameter = mirror.getParameters()[index];
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            // The host's value is the plug-in's already: it goes to the editor, not back out.
            const juce::ScopedValueSetter<bool> fromHost { takingHostValue, true };
            if (ranged != nullptr)
                ranged->setValueNotifyingHost (ranged->convertTo0to1 (value));
        }
    }

    void idle()
    {
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        // The port is a level the plug-in holds over its window, and some hosts send it only
        // when it changes: a steady tone sends one event. The editor takes the mirror's peak on
        // every tick, so the last level is offered again on every idle call.
        dsp::raisePublishedPeak (mirror.inputPeak, inputPeakLevel);
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }
    }

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float normalisedValue) override
    {
        if (takingHostValue || index < 0 || index >= static_cast<int> (parameters::all.size()))
            return;
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (mirror.getParameters()[index]);
        if (ranged == nullptr)
            return;
        const float plainValue = ranged->convertFrom0to1 (normalisedValue);
        write (controller, parameterPort (static_cast<std::size_t> (index)), sizeof plainValue, 0, &plainValue);
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    const juce::ScopedJuceInitialiser_GUI framework;
    const LV2UI_Write_Function write;
    const LV2UI_Controller controller;
    OrvalumeAudioProcessor mirror;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    bool takingHostValue = false;
    float inputPeakLevel = 0.0f;
};

EditorUi& self (LV2UI_Handle ui) { return *static_cast<EditorUi*> (ui); }

// Each entry from the host runs shielded: an exception in the editor never reaches the host.
const LV2UI_Idle_Interface idleInterface { [] (LV2UI_Handle ui) {
    boundary::shielded ([ui] { self (ui).idle(); });
    return 0;
} };

const LV2UI_Descriptor descriptor {
    QUORVANE_LV2_URI "#ui",
    [] (const LV2UI_Descriptor*, const char* pluginUri, const char*, LV2UI_Write_Function writeFunction,
        LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features) -> LV2UI_Handle {
        return boundary::shielded<LV2UI_Handle> (nullptr, [&]() -> LV2UI_Handle {
            auto* parent = featureData<void> (features, LV2_UI__parent);
            if (pluginUri == nullptr || std::strcmp (pluginUri, QUORVANE_LV2_URI) != 0 || parent == nullptr
                || writeFunction == nullptr || widget == nullptr)
                return nullptr;

            // The atoms the framework only looks up, made before it first talks to the display, so
            // the editor opens on an X server where no window manager has run.
            editor::prepareWindowManagerAtoms();
            auto ui = std::make_unique<EditorUi> (writeFunction, controller, parent,
                                                  featureData<const LV2UI_Resize> (features, LV2_UI__resize));
            *widget = ui->widget();
            return ui.release();
        });
    },
    [] (LV2UI_Handle ui) { boundary::shielded ([ui] { delete static_cast<EditorUi*> (ui); }); },
    [] (LV2UI_Handle ui, std::uint32_t port, std::uint32_t size, std::uint32_t format, const void* buffer) {
        boundary::shielded ([&] { self (ui).portEvent (port, size, format, buffer); });
    },
    [] (const char* uri) -> const void* {
        return boundary::shielded<const void*> (nullptr, [uri]() -> const void* {
            return uri != nullptr && std::strcmp (uri, LV2_UI__idleInterface) == 0 ? &idleInterface : nullptr;
        });
    },
};
} // namespace
} // namespace quorvane::lv2

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (std::uint32_t index)
{
    return index == 0 ? &quorvane::lv2::descriptor : nullptr;
}
