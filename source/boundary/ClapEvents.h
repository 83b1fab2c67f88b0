#pragma once

// What of a host's input events reaches the CLAP wrapper: parameter value changes only, for
// parameters the plug-in has, with finite values inside their ranges, each at a sample inside the
// block, in time order, and with the wrapper's own cookie (the wrapper takes the cookie as a
// pointer). Fixed capacity: nothing here allocates, so it runs on the audio thread.
#include <clap/events.h>
#include <clap/ext/params.h>

#include <array>
#include <cstdint>

namespace quorvane::boundary
{
struct ClapParameter
{
    clap_id id = 0;
    double minimum = 0.0, maximum = 0.0;
    void* cookie = nullptr;
};

// The parameters as the wrapper describes them, read once when an instance is made.
class ClapParameters
{
public:
    static constexpr std::uint32_t capacity = 64;

    void add (const clap_param_info&) noexcept;
    const ClapParameter* find (clap_id) const noexcept;
    std::uint32_t size() const noexcept { return count; }

private:
    std::array<ClapParameter, capacity> parameters {};
    std::uint32_t count = 0;
};

class SanitisedEvents
{
public:
    // Events past the capacity are dropped: a host sends a few per parameter and block.
    static constexpr std::uint32_t capacity = 4096;

    // Takes what can be used of `hostEvents` (which may be null, or have null functions) for a
    // block of `frames` samples; a flush, outside any block, passes 1.
    void take (const clap_input_events* hostEvents, std::uint32_t frames, const ClapParameters&) noexcept;
    // Narrows the list to the changes of the samples from `first` to `first + frames`, their times
    // counted from `first`: the list for one piece of a block longer than the wrapper takes. The
    // pieces of one block are asked for in order, from its first sample on.
    void selectPiece (std::uint32_t first, std::uint32_t frames) noexcept;
    const clap_input_events* list() const noexcept { return &events; }

private:
    static std::uint32_t sizeOf (const clap_input_events*) noexcept;
    static const clap_event_header* get (const clap_input_events*, std::uint32_t) noexcept;

    clap_input_events events { this, &SanitisedEvents::sizeOf, &SanitisedEvents::get };
    std::array<clap_event_param_value, capacity> taken {};
    std::array<std::uint32_t, capacity> order {};
    std::uint32_t count = 0;
    // The changes listed: `listed` of them in time order from `firstListed`; those from
    // `firstUnselected` on belong to pieces still to come.
    std::uint32_t firstListed = 0, listed = 0, firstUnselected = 0;
};

// Where the wrapper's output events go when the host gives no usable list.
const clap_output_events* discardedOutputEvents() noexcept;
} // namespace quorvane::boundary
