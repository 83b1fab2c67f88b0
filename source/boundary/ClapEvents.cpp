/*
 * Copies a host's usable parameter changes into fixed storage and serves them back as a CLAP input
 * event list. The parameter table is filled first, since take() looks up each event's range and
 * cookie there. take() then lists the whole block, and selectPiece() can narrow that list piece by
 * piece. The static callbacks reach the object through the list's ctx and see only the current
 * selection.
 */
#include "ClapEvents.h"

#include <algorithm>
#include <cmath>

namespace quorvane::boundary
{
void ClapParameters::add (const clap_param_info& info) noexcept
{
    // Parameters past the capacity are ignored; find() returns null for them, so take() skips
    // their changes.
    if (count < capacity)
        parameters[count++] = { info.id, info.min_value, info.max_value, info.cookie };
}

const ClapParameter* ClapParameters::find (clap_id id) const noexcept
{
    for (std::uint32_t i = 0; i < count; ++i)
        if (parameters[i].id == id)
            return &parameters[i];
    return nullptr;
}

void SanitisedEvents::take (const clap_input_events* hostEvents, std::uint32_t frames, const ClapParameters& parameters) noexcept
{
    count = firstListed = listed = firstUnselected = 0;
    if (hostEvents == nullptr || hostEvents->size == nullptr || hostEvents->get == nullptr || frames == 0)
        return;

    const auto available = hostEvents->size (hostEvents);
    for (std::uint32_t i = 0; i < available && count < capacity; ++i)
    {
        const auto* header = hostEvents->get (hostEvents, i);
        if (header == nullptr || header->space_id != CLAP_CORE_EVENT_SPACE_ID || header->type != CLAP_EVENT_PARAM_VALUE
            || header->size < sizeof (clap_event_param_value))
            continue;
        const auto& change = *reinterpret_cast<const clap_event_param_value*> (header);
        const auto* parameter = parameters.find (change.param_id);
        // std::clamp would let a NaN through, so this test has to come before it.
        if (parameter == nullptr || ! std::isfinite (change.value))
            continue;

        auto& kept = taken[count];
        kept = change;
        // The host's event may be larger than this struct, but only the struct's own bytes were
        // copied.
        kept.header.size = sizeof (clap_event_param_value);
        // A change stamped past the block still belongs to it: at its last sample, not lost.
        kept.header.time = std::min (change.header.time, frames - 1);
        kept.cookie = parameter->cookie;
        kept.value = std::clamp (change.value, parameter->minimum, parameter->maximum);
        // Polyphonic addressing means nothing to an effect without voices.
        kept.note_id = -1;
        kept.port_index = -1;
        kept.channel = -1;
        kept.key = -1;

        // Insertion keeps changes of equal time in the order the host sent them, so the last one
        // of several at one sample is the one that holds; hosts send them sorted, which costs
        // one comparison each.
        auto place = count;
        while (place > 0 && taken[order[place - 1]].header.time > kept.header.time)
        {
            order[place] = order[place - 1];
            --place;
        }
        // Only indices move, never the events: times 5, 3, 5 give the order 1, 0, 2.
        order[place] = count;
        ++count;
    }
    listed = count;
}

void SanitisedEvents::selectPiece (std::uint32_t first, std::uint32_t frames) noexcept
{
    firstListed = firstUnselected;
    for (; firstUnselected < count; ++firstUnselected)
    {
        auto& time = taken[order[firstUnselected]].header.time;
        // The subtraction is unsigned. With pieces of 512, time 600 ends the first piece (600 >=
        // 512) and becomes 88 in the second.
        if (time - first >= frames)
            break;
        // Rewrites the stored time, so a block can be walked only once per take().
        time -= first;
    }
    listed = firstUnselected - firstListed;
}

std::uint32_t SanitisedEvents::sizeOf (const clap_input_events* list) noexcept
{
    return static_cast<const SanitisedEvents*> (list->ctx)->listed;
}

const clap_event_header* SanitisedEvents::get (const clap_input_events* list, std::uint32_t index) noexcept
{
    const auto& self = *static_cast<const SanitisedEvents*> (list->ctx);
    // The index counts from the start of the current piece.
    return index < self.listed ? &self.taken[self.order[self.firstListed + index]].header : nullptr;
}

const clap_output_events* discardedOutputEvents() noexcept
{
    static const clap_output_events discarded { nullptr, [] (const clap_output_events*, const clap_event_header*) noexcept { return false; } };
    return &discarded;
}
} // namespace quorvane::boundary
