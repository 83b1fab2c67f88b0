/*
 * Checks a host's process block and presents a stretch of it as a block of its own. The other
 * functions index the bus arrays by the host's counts without testing them, so isReadable has to
 * accept a block first, and fits has to accept it before piece is called. One BlockPieces holds a
 * single piece at a time: the next call to piece overwrites the buses, channel pointers, parameter
 * views and context that the last one returned. The parameter views copy no points; they keep
 * pointers to the host's queues and read them again on request, so those queues must outlive the
 * piece.
 */
#include "ProcessBlock.h"

#include <cmath>
#include <cstring>

namespace quorvane::boundary
{
using namespace Steinberg;

namespace
{
// A queue may claim any number of points; reading is bounded so that a claim of 2^31 points
// cannot stall the audio thread. Far above what any automation sends in one block.
constexpr int32 mostPointsRead = 1 << 17;

// A null array is accepted with a count of 0. Null channel arrays and null channels inside a bus
// pass too; silenceOutputs and offsetBuses skip them.
bool busesReadable (const Vst::AudioBusBuffers* buses, int32 count) noexcept
{
    if (count < 0 || count > mostBusesOrChannels || (count > 0 && buses == nullptr))
        return false;
    for (int32 bus = 0; bus < count; ++bus)
        if (buses[bus].numChannels < 0 || buses[bus].numChannels > mostBusesOrChannels)
            return false;
    return true;
}
} // namespace

bool isReadable (const Vst::ProcessData& block) noexcept
{
    // The sample count may be 0, so a block that carries just parameter changes is readable.
    return block.numSamples >= 0 && block.numSamples <= largestBlock
        && (block.symbolicSampleSize == Vst::kSample32 || block.symbolicSampleSize == Vst::kSample64)
        && busesReadable (block.inputs, block.numInputs) && busesReadable (block.outputs, block.numOutputs);
}

void silenceOutputs (Vst::ProcessData& block) noexcept
{
    const auto sampleBytes = block.symbolicSampleSize == Vst::kSample64 ? sizeof (double) : sizeof (float);
    for (int32 bus = 0; bus < block.numOutputs; ++bus)
    {
        auto& buffers = block.outputs[bus];
        // The 32-bit and 64-bit channel arrays share a union, so this test and the loop below
        // serve both sample sizes; sampleBytes makes the cleared length right for doubles.
        if (buffers.channelBuffers32 == nullptr)
            continue;
        for (int32 channel = 0; channel < buffers.numChannels; ++channel)
            if (auto* samples = buffers.channelBuffers32[channel])
                std::memset (samples, 0, sampleBytes * static_cast<size_t> (block.numSamples));
        // One bit per channel: 2 channels give (1 << 2) - 1 = 3. Shifting a 64-bit value by 64 is
        // undefined, so from 64 channels up all bits are set directly.
        buffers.silenceFlags = buffers.numChannels >= 64 ? ~uint64 { 0 } : (uint64 { 1 } << buffers.numChannels) - 1;
    }
}

//==============================================================================
void PieceOfQueue::select (Vst::IParamValueQueue& host, int32 firstSample, int32 endSample, bool isFirstPiece, bool isLastPiece) noexcept
{
    // The range and both flags must be set before the count below, because isSelected reads them.
    // Clearing found keeps getPoint from resuming at a position that belonged to the previous
    // piece or queue.
    queue = &host;
    first = firstSample;
    end = endSample;
    takesEarlier = isFirstPiece;
    takesLater = isLastPiece;
    count = 0;
    found = {};
    int32 offset = 0;
    Vst::ParamValue value = 0.0;
    for (int32 index = 0, points = scannedPoints(); index < points; ++index)
        if (isSelected (index, offset, value))
            ++count;
}

int32 PieceOfQueue::scannedPoints() const noexcept
{
    const auto claimed = queue->getPointCount();
    return claimed < 0 ? 0 : (claimed < mostPointsRead ? claimed : mostPointsRead);
}

// The half-open range gives a point on a cut to one piece: with cuts at 512 and 1024, offset 512
// belongs to the middle piece and 1024 to the next. Both output arguments may be overwritten even
// when the answer is false.
bool PieceOfQueue::isSelected (int32 index, int32& sampleOffset, Vst::ParamValue& value) const noexcept
{
    if (queue->getPoint (index, sampleOffset, value) != kResultOk || ! std::isfinite (value))
        return false;
    return (takesEarlier || sampleOffset >= first) && (takesLater || sampleOffset < end);
}

tresult PLUGIN_API PieceOfQueue::queryInterface (const TUID interfaceId, void** object)
{
    // No reference is counted for the returned pointer: addRef and release do nothing, and the
    // view lives as long as the object that holds it.
    if (object == nullptr)
        return kInvalidArgument;
    *object = sameId (interfaceId, Vst::IParamValueQueue::iid) || sameId (interfaceId, FUnknown::iid) ? this : nullptr;
    return *object != nullptr ? kResultOk : kNoInterface;
}

Vst::ParamID PLUGIN_API PieceOfQueue::getParameterId() { return queue->getParameterId(); }

tresult PLUGIN_API PieceOfQueue::getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& value)
{
    if (index < 0 || index >= count)
        return kInvalidArgument;
    // The index-th of the selected points, found again: no room is kept for their indexes. A
    // reader going through them in order goes on from the last one found.
    const bool goesOn = found.index >= 0 && index > found.index;
    // With index 2 last found at host index 5, a request for 3 resumes at host index 6 with seen
    // at 3. Asking for 2 again, or for a lower index, starts over from 0. Reading in order thus
    // passes over the host's queue once instead of once per point.
    for (int32 hostIndex = goesOn ? found.hostIndex + 1 : 0, points = scannedPoints(), seen = goesOn ? found.index + 1 : 0;
         hostIndex < points; ++hostIndex)
    {
        if (! isSelected (hostIndex, sampleOffset, value))
            continue;
        if (seen++ == index)
        {
            found = { index, hostIndex };
            // Made relative to the piece: in a piece starting at 512, host offset 700 becomes 188.
            sampleOffset -= first;
            return kResultOk;
        }
    }
    // Reached when the host's queue now yields fewer selected points than select counted.
    return kResultFalse;
}

tresult PLUGIN_API PieceOfQueue::addPoint (int32, Vst::ParamValue, int32&) { return kResultFalse; }

//==============================================================================
void PieceOfChanges::select (Vst::IParameterChanges& host, int32 first, int32 end, bool isFirstPiece, bool isLastPiece) noexcept
{
    count = 0;
    const auto hostQueues = host.getParameterCount();
    for (int32 index = 0; index < hostQueues && count < capacity; ++index)
    {
        auto* queue = host.getParameterData (index);
        if (queue == nullptr)
            continue;
        queues[static_cast<size_t> (count)].select (*queue, first, end, isFirstPiece, isLastPiece);
        // A queue without points in this piece does not advance count, so the next host queue
        // reuses its slot and the visible queues stay contiguous.
        if (queues[static_cast<size_t> (count)].selectedCount() > 0)
            ++count;
    }
}

tresult PLUGIN_API PieceOfChanges::queryInterface (const TUID interfaceId, void** object)
{
    if (object == nullptr)
        return kInvalidArgument;
    *object = sameId (interfaceId, Vst::IParameterChanges::iid) || sameId (interfaceId, FUnknown::iid) ? this : nullptr;
    return *object != nullptr ? kResultOk : kNoInterface;
}

Vst::IParamValueQueue* PLUGIN_API PieceOfChanges::getParameterData (int32 index)
{
    return index >= 0 && index < count ? &queues[static_cast<size_t> (index)] : nullptr;
}

Vst::IParamValueQueue* PLUGIN_API PieceOfChanges::addParameterData (const Vst::ParamID&, int32& index)
{
    index = -1;
    return nullptr;
}

//==============================================================================
bool BlockPieces::fits (const Vst::ProcessData& block) noexcept
{
    if (block.numInputs + block.numOutputs > busCapacity)
        return false;
    // Inputs and outputs share one channel store, so their channels are summed. Buses with a null
    // channel array count as well, though offsetBuses stores no pointers for them.
    int64 channelCount = 0;
    for (int32 bus = 0; bus < block.numInputs; ++bus)
        channelCount += block.inputs[bus].numChannels;
    for (int32 bus = 0; bus < block.numOutputs; ++bus)
        channelCount += block.outputs[bus].numChannels;
    return channelCount <= channelCapacity;
}

// nextBus and nextChannel run on from the inputs to the outputs, which places the outputs behind
// the inputs in the shared arrays.
Vst::AudioBusBuffers* BlockPieces::offsetBuses (const Vst::AudioBusBuffers* hostBuses, int32 count, bool doublePrecision,
                                                int32 first, int& nextBus, int& nextChannel) noexcept
{
    auto* pieceBuses = buses.data() + nextBus;
    for (int32 bus = 0; bus < count; ++bus)
    {
        const auto& host = hostBuses[bus];
        auto& piece = buses[static_cast<size_t> (nextBus++)];
        piece = host;
        if (host.channelBuffers32 == nullptr)
            continue;
        auto** pieceChannels = channels.data() + nextChannel;
        for (int32 channel = 0; channel < host.numChannels; ++channel)
        {
            // A null channel stays null, since adding the offset would turn it into a bad pointer
            // that looks valid. The offset counts samples, so the pointer type matters: 512
            // samples are 2048 bytes of float but 4096 of double.
            void* samples = host.channelBuffers32[channel];
            if (samples != nullptr)
                samples = doublePrecision ? static_cast<void*> (host.channelBuffers64[channel] + first)
                                          : static_cast<void*> (host.channelBuffers32[channel] + first);
            channels[static_cast<size_t> (nextChannel++)] = samples;
        }
        if (doublePrecision)
            piece.channelBuffers64 = reinterpret_cast<Vst::Sample64**> (pieceChannels);
        else
            piece.channelBuffers32 = reinterpret_cast<Vst::Sample32**> (pieceChannels);
    }
    return count > 0 ? pieceBuses : nullptr;
}

Vst::ProcessData& BlockPieces::piece (const Vst::ProcessData& block, int32 first, int32 length) noexcept
{
    // Whatever is not replaced below still points to the host's own objects.
    data = block;
    data.numSamples = length;
    const bool doublePrecision = block.symbolicSampleSize == Vst::kSample64;
    int nextBus = 0, nextChannel = 0;
    data.inputs = offsetBuses (block.inputs, block.numInputs, doublePrecision, first, nextBus, nextChannel);
    data.outputs = offsetBuses (block.outputs, block.numOutputs, doublePrecision, first, nextBus, nextChannel);

    if (block.inputParameterChanges != nullptr)
    {
        // A block of 1000 cut at 512 gives 0 to 512 as first piece and 512 to 1000 as last. An
        // uncut block is both, so its finite points are kept wherever they lie.
        changes.select (*block.inputParameterChanges, first, first + length, first == 0, first + length >= block.numSamples);
        data.inputParameterChanges = &changes;
    }
    // Events carry offsets into the whole block; the first piece has them all, as before.
    if (first > 0)
        data.inputEvents = nullptr;
    if (block.processContext != nullptr)
    {
        // Moved in a copy, so the host's context stays as it was and the next piece again counts
        // from the block's start.
        context = *block.processContext;
        context.projectTimeSamples += first;
        context.continousTimeSamples += first;
        data.processContext = &context;
    }
    return data;
}

// Call it after a piece has been processed and before the next call to piece, which overwrites the
// flags read here. The first piece replaces the host's old flags; later ones can just clear bits:
// 3 followed by 1 leaves 1, so the second channel is no longer marked silent.
void BlockPieces::returnSilenceFlags (Vst::ProcessData& block, bool isFirstPiece) const noexcept
{
    for (int32 bus = 0; bus < block.numOutputs; ++bus)
    {
        const auto flags = data.outputs[bus].silenceFlags;
        block.outputs[bus].silenceFlags = isFirstPiece ? flags : (block.outputs[bus].silenceFlags & flags);
    }
}
} // namespace quorvane::boundary
