#include "EditorArtwork.h"

#include <BinaryData.h>

#include <array>
#include <functional>
#include <system_error>
#include <thread>

EditorArtwork::Pictures& EditorArtwork::pictures()
{
    if (decoded)
        return *decoded;

    auto& p = decoded.emplace();

    struct Source
    {
        const char* data;
        int size;
        juce::Image& image;
    };
    // Largest first, so that the longest decode starts first.
    const std::array<Source, 7> sources { {
        { BinaryData::OrvalumeBackground_png, BinaryData::OrvalumeBackground_pngSize, p.background },
        { BinaryData::QuorvaneEyeTextPlate_png, BinaryData::QuorvaneEyeTextPlate_pngSize, p.textPlate },
        { BinaryData::TurquoiseBacking_png, BinaryData::TurquoiseBacking_pngSize, p.backing },
        { BinaryData::RainbowFlash_png, BinaryData::RainbowFlash_pngSize, p.rainbow },
        { BinaryData::BlackControlPanel2x_png, BinaryData::BlackControlPanel2x_pngSize, p.controlPanelDoubleScale },
        { BinaryData::EyeKnob_png, BinaryData::EyeKnob_pngSize, p.knob },
        { BinaryData::BlackControlPanel_png, BinaryData::BlackControlPanel_pngSize, p.controlPanel },
    } };

    // The framework's image cache knows embedded data by its address.
    const auto cacheKey = [] (const Source& s) { return static_cast<juce::int64> (reinterpret_cast<juce::pointer_sized_int> (s.data)); };

    // Decoding the large PNGs is most of what opening the first editor costs; each decode is
    // independent of the others, so they run at once. A process at its thread limit gets no
    // thread: that picture is decoded here instead.
    const auto decode = [] (const Source& s) { s.image = juce::ImageFileFormat::loadFrom (s.data, static_cast<size_t> (s.size)); };
    std::array<std::thread, sources.size()> decoders;
    std::array<bool, sources.size()> fresh {};
    for (size_t i = 0; i < sources.size(); ++i)
    {
        const auto& s = sources[i];
        s.image = juce::ImageCache::getFromHashCode (cacheKey (s));
        if (s.image.isValid())
            continue;
        fresh[i] = true;
        try
        {
            decoders[i] = std::thread (decode, std::cref (s));
        }
        catch (const std::system_error&)
        {
            decode (s);
        }
    }
    for (size_t i = 0; i < sources.size(); ++i)
    {
        if (decoders[i].joinable())
            decoders[i].join();
        if (fresh[i] && sources[i].image.isValid())
            juce::ImageCache::addImageToCache (sources[i].image, cacheKey (sources[i]));
    }
    return p;
}
