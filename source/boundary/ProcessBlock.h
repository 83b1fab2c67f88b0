#pragma once

// What the boundary does to one block before the framework sees it: the checks on the host's
// description of the block, the silence for a block that cannot be processed, and the pieces a
// block longer than announced is cut into. Nothing here allocates; every view lives in fixed
// storage that the component's guard owns.
#include "Vst3Interfaces.h"

#include <array>

namespace quorvane::boundary
{
// No host announces or sends more samples in one block; a count above it is a broken host.
inline constexpr Steinberg::int32 largestBlock = 1 << 20;

// Nor more buses or channels on one bus: counts above it are a broken host, which would have the
// plug-in read far past its arrays.
inline constexpr Steinberg::int32 mostBusesOrChannels = 1024;

// Whether the host's description of a block can be read without reading outside it: a sample
// count from 0 to largestBlock, bus counts from 0 to mostBusesOrChannels with their arrays
// present, channel counts in the same range, and a sample size the framework knows.
bool isReadable (const Steinberg::Vst::ProcessData&) noexcept;

// Writes silence to every output channel of a readable block and marks it silent.
void silenceOutputs (Steinberg::Vst::ProcessData&) noexcept;

// One parameter's points that fall into one piece of a block, at offsets from the piece's
// start, without those that are not finite numbers. Read-only, as a plug-in reads its input
// queues.
class PieceOfQueue final : public Steinberg::Vst::IParamValueQueue
{
public:
    // Points from `first` (inclusive) to `end` (exclusive); the first piece also takes the
    // points before the block and the last those after it.
    void select (Steinberg::Vst::IParamValueQueue& host, Steinberg::int32 first, Steinberg::int32 end,
                 bool isFirstPiece, bool isLastPiece) noexcept;
    Steinberg::int32 selectedCount() const noexcept { return count; }

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID, void**) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    Steinberg::Vst::ParamID PLUGIN_API getParameterId() override;
    Steinberg::int32 PLUGIN_API getPointCount() override { return count; }
    Steinberg::tresult PLUGIN_API getPoint (Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                            Steinberg::Vst::ParamValue& value) override;
    Steinberg::tresult PLUGIN_API addPoint (Steinberg::int32, Steinberg::Vst::ParamValue, Steinberg::int32&) override;

private:
    bool isSelected (Steinberg::int32 index, Steinberg::int32& sampleOffset, Steinberg::Vst::ParamValue& value) const noexcept;
    Steinberg::int32 scannedPoints() const noexcept;

    Steinberg::Vst::IParamValueQueue* queue = nullptr;
    Steinberg::int32 first = 0, end = 0, count = 0;
    bool takesEarlier = false, takesLater = false;
    struct FoundPoint
    {
        Steinberg::int32 index = -1, hostIndex = -1;
    } found;
};

// The host's parameter changes as one piece of a block sees them: only the queues with points in
// it. Queues beyond the capacity are left out; the plug-in has far fewer parameters.
class PieceOfChanges final : public Steinberg::Vst::IParameterChanges
{
public:
    static constexpr Steinberg::int32 capacity = 64;

    void select (Steinberg::Vst::IParameterChanges& host, Steinberg::int32 first, Steinberg::int32 end,
                 bool isFirstPiece, bool isLastPiece) noexcept;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID, void**) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    Steinberg::int32 PLUGIN_API getParameterCount() override { return count; }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData (const Steinberg::Vst::ParamID&, Steinberg::int32&) override;

private:
    std::array<PieceOfQueue, capacity> queues {};
    Steinberg::int32 count = 0;
};

// A block as the framework is given it: the whole block when it fits what was announced, or
// one piece of at most the announced length after another, each with the channel pointers,
// parameter changes and position of its own samples.
class BlockPieces
{
public:
    static constexpr int busCapacity = 16;
    static constexpr int channelCapacity = 128;

    // Whether the block's buses and channels fit the fixed storage of the pieces.
    static bool fits (const Steinberg::Vst::ProcessData&) noexcept;

    // Prepares piece `first` .. `first + length` of `block`.
    Steinberg::Vst::ProcessData& piece (const Steinberg::Vst::ProcessData& block, Steinberg::int32 first,
                                        Steinberg::int32 length) noexcept;
    // Hands the last piece's silence flags back to the host's block: a channel is silent when it
    // was silent in every piece.
    void returnSilenceFlags (Steinberg::Vst::ProcessData& block, bool isFirstPiece) const noexcept;

private:
    Steinberg::Vst::AudioBusBuffers* offsetBuses (const Steinberg::Vst::AudioBusBuffers* buses, Steinberg::int32 count,
                                                  bool doublePrecision, Steinberg::int32 first, int& nextBus, int& nextChannel) noexcept;

    Steinberg::Vst::ProcessData data;
    Steinberg::Vst::ProcessContext context {};
    PieceOfChanges changes;
    std::array<Steinberg::Vst::AudioBusBuffers, busCapacity> buses {};
    std::array<void*, channelCapacity> channels {};
};
} // namespace quorvane::boundary
