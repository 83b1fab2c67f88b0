// The built bundle driven through its raw VST3 ABI as a careless or broken host drives it: no
// hosting library in between, which would never make these calls. Each case runs in a forked
// child with a time limit; in the same child the plug-in must then still play a normal session,
// finite and, at the defaults, transparent.
#include "HostHelpers.h"
#include "PlugInSession.h"

#if QUORVANE_COUNT_CALLS
 #include "audiothread/CountedCalls.h"
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <chrono>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace quorvane::boundarytest
{
namespace
{
// Widens each char to one UTF-16 unit, which is right for ASCII text only.
std::u16string utf16 (const std::string& text) { return { text.begin(), text.end() }; }

// Two channels of input and output for one block; the output starts out filled with a marker,
// so that a refused block can be seen to leave it alone.
struct StereoBlock
{
    // Lies outside the range of both input sines and differs from silence, so untouched, silent
    // and played output can be told apart.
    static constexpr float marker = 7.0f;

    explicit StereoBlock (int32 length, int32 firstSample = 0) : samples (length)
    {
        // At least one sample per channel, so that even a block of length 0 has real buffers to
        // point to.
        for (auto* channel : { &inLeft, &inRight, &outLeft, &outRight })
            channel->assign (static_cast<size_t> (std::max (length, 1)), marker);
        for (int32 i = 0; i < length; ++i)
        {
            // Time counts from the start of the session, not of the block, so consecutive blocks
            // form one unbroken sine. Sample 188 of a block that starts at 512 equals sample 700
            // of one long block, which the comparisons of long and short blocks depend on.
            const auto time = static_cast<double> (firstSample + i) / sampleRate;
            inLeft[static_cast<size_t> (i)] = static_cast<float> (0.5 * std::sin (2.0 * M_PI * 440.0 * time));
            inRight[static_cast<size_t> (i)] = static_cast<float> (0.3 * std::sin (2.0 * M_PI * 660.0 * time + 1.0));
        }
        // From here on the object holds pointers into itself: data to the buses, the buses to the
        // arrays, the arrays to the samples. A copy would still point at the original, so blocks
        // are built in place and kept behind a pointer when they go into a vector.
        inputs = { inLeft.data(), inRight.data() };
        outputs = { outLeft.data(), outRight.data() };
        inBus.numChannels = outBus.numChannels = 2;
        inBus.channelBuffers32 = inputs.data();
        outBus.channelBuffers32 = outputs.data();
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = length;
        data.numInputs = data.numOutputs = 1;
        data.inputs = &inBus;
        data.outputs = &outBus;
    }

    // Looks through the whole buffers instead of trusting data.numSamples, which a case may have
    // spoiled. The exact comparison holds because 7 has an exact float value.
    bool outputUntouched() const
    {
        for (const auto* channel : { &outLeft, &outRight })
            for (const auto sample : *channel)
                if (sample != marker)
                    return false;
        return true;
    }

    // Exact zeros over the original length; a NaN counts as not silent, and an empty block as
    // silent.
    bool outputSilent() const
    {
        for (int32 i = 0; i < samples; ++i)
            if (outLeft[static_cast<size_t> (i)] != 0.0f || outRight[static_cast<size_t> (i)] != 0.0f)
                return false;
        return true;
    }

    // The largest difference from the input, or infinity where the output is not finite.
    float distanceFromInput() const
    {
        float distance = 0.0f;
        for (int32 i = 0; i < samples; ++i)
        {
            const auto index = static_cast<size_t> (i);
            // Must come before the maximum: comparisons with NaN are false, so std::max could drop
            // a NaN and report a small distance.
            if (! std::isfinite (outLeft[index]) || ! std::isfinite (outRight[index]))
                return std::numeric_limits<float>::infinity();
            distance = std::max ({ distance, std::abs (outLeft[index] - inLeft[index]), std::abs (outRight[index] - inRight[index]) });
        }
        return distance;
    }

    int32 samples;
    std::vector<float> inLeft, inRight, outLeft, outRight;
    std::array<float*, 2> inputs {}, outputs {};
    Vst::AudioBusBuffers inBus, outBus;
    Vst::ProcessData data;
};

// A normal session after whatever went before: stopped, set up again and played, it must come
// out finite and not silent; on a fresh instance, at the defaults, as it went in.
std::string playsNormally (Instance& instance, bool atDefaults)
{
    // Stopped first because the case may have left the instance running, inactive or set up with
    // other values.
    instance.stop();
    instance.start();
    for (int32 block = 0; block < 8; ++block)
    {
        // Each block starts where the last one ended, so the eight form a continuous signal.
        StereoBlock audio (announced, block * announced);
        if (instance.processor->process (audio.data) != kResultOk)
            return "a normal block was refused";
        const auto distance = audio.distanceFromInput();
        if (! std::isfinite (distance) || audio.outputSilent())
            return "a normal block came out silent or not finite";
        // Only asked of a fresh instance, since a case may have moved parameters on its own. The
        // negated form would also reject a NaN.
        if (atDefaults && ! (distance < 1.0e-4f))
            return "a normal block at the defaults came out " + std::to_string (distance) + " away from its input";
    }
    return {};
}

using HostileCase = std::function<std::string (Bundle&, Instance&)>;

// Turns a condition into the convention used by the cases: an empty string for success, otherwise
// the text to report.
std::string expect (bool holds, const std::string& otherwise) { return holds ? std::string {} : otherwise; }

// Runs the case in a child: the case, then a normal session on the same instance and on a fresh
// one. Returns what went wrong, or nothing.
std::string runInChild (const HostileCase& hostile, int seconds)
{
    return inChild ([&]() -> std::string {
        Bundle bundle;
        if (bundle.factory == nullptr)
            return "the bundle gives no factory";
        Instance instance (*bundle.factory);
        // The case's own failure is reported first; the normal sessions run only when it found
        // nothing, so a later symptom cannot hide the cause.
        auto failure = hostile (bundle, instance);
        if (failure.empty())
            failure = playsNormally (instance, false);
        if (failure.empty())
        {
            // Made while the first instance still exists. It was not part of the case, so if it
            // plays wrongly, the damage reaches beyond the one instance, into something the loaded
            // bundle shares.
            Instance fresh (*bundle.factory);
            failure = playsNormally (fresh, true);
        }
        return failure;
    },
                    seconds);
}

// Plays `total` samples in one block of a session set up for `announced`, with the macro moved
// at `changeAt`, against the same input played in announced blocks with the change in its own
// block: the two must agree sample for sample.
std::string longBlockMatchesAnnouncedBlocks (Bundle& bundle, Instance& instance, int32 total, int32 changeAt)
{
    // The ID is looked up on this instance and used for the reference as well, since both come
    // from the same factory.
    const auto macro = instance.parameter ("BRELAN");
    instance.start();
    StereoBlock whole (total);
    // The change sits at its offset in the long block. With 512 announced, 700 falls into the
    // second piece and not on its edge, while 512 in a block of 513 falls on the single sample
    // left over.
    Changes changes ({ Queue (macro, { { changeAt, 1.0 } }) });
    whole.data.inputParameterChanges = &changes;
    if (instance.processor->process (whole.data) != kResultOk)
        return "the long block was refused";

    Instance reference (*bundle.factory);
    reference.start();
    for (int32 first = 0; first < total; first += announced)
    {
        // The last block takes the remainder: 513 samples in blocks of 512 give one of 512 and one
        // of 1.
        const auto length = std::min (announced, total - first);
        StereoBlock piece (length, first);
        // The offset is made relative to the block: a change at 700 becomes 188 in the block that
        // starts at 512. Built for each block, but attached below only to the one that contains
        // the change, so a negative or too large offset is not sent.
        Changes pieceChanges ({ Queue (macro, { { changeAt - first, 1.0 } }) });
        if (changeAt >= first && changeAt < first + length)
            piece.data.inputParameterChanges = &pieceChanges;
        reference.processor->process (piece.data);
        for (int32 i = 0; i < length; ++i)
        {
            const auto index = static_cast<size_t> (first + i);
            // Exact, with no tolerance: cutting the block must not alter even the last bit. A NaN
            // on either side also counts as a difference, because it is unequal to everything.
            if (whole.outLeft[index] != piece.outLeft[static_cast<size_t> (i)] || whole.outRight[index] != piece.outRight[static_cast<size_t> (i)])
                return "sample " + std::to_string (first + i) + " of the long block differs from the announced blocks' by "
                     + std::to_string (whole.outLeft[index] - piece.outLeft[static_cast<size_t> (i)]);
        }
    }
    return {};
}

// A block the plug-in must refuse, leaving the output as it was.
std::string refusesBlock (Instance& instance, const std::function<void (StereoBlock&)>& spoil)
{
    // Starts a proper session first, so that the spoiled field is the only reason left to refuse
    // the block.
    instance.start();
    StereoBlock audio (announced);
    spoil (audio);
    const auto result = instance.processor->process (audio.data);
    // The output is judged from the block's own vectors, so the check works even when spoil has
    // removed the pointers or falsified the counts.
    return expect (result == kInvalidArgument && audio.outputUntouched(), "a malformed block got " + std::to_string (result) + " instead of a refusal");
}

// Deliberately does not start the instance; the caller decides how far it is set up. Since the
// output begins as the marker, silence here means that the plug-in wrote zeros and did not just
// return.
std::string processesSilently (Instance& instance, int32 length = announced)
{
    StereoBlock audio (length);
    const auto result = instance.processor->process (audio.data);
    return expect (result == kResultOk && audio.outputSilent(), "a block before setup and activation was not silence");
}

std::string feedsParameterChanges (Instance& instance, std::vector<Queue> queues)
{
    instance.start();
    Changes changes (std::move (queues));
    // The same changes go with all four blocks. Whether process accepts them is left open; only a
    // NaN or infinity in the output counts as a failure.
    for (int32 block = 0; block < 4; ++block)
    {
        StereoBlock audio (announced);
        audio.data.inputParameterChanges = &changes;
        instance.processor->process (audio.data);
        if (! std::isfinite (audio.distanceFromInput()))
            return "the output went non-finite";
    }
    return {};
}

std::string restoresState (Instance& instance, const std::string& bytes, Stream::Failure failure)
{
    // Two streams, because each has its own position: a shared one would already be read through
    // when the controller's turn came.
    Stream forComponent (bytes, failure), forController (bytes, failure);
    instance.component->setState (&forComponent);
    instance.controller->setComponentState (&forController);
    // The answers of both calls are ignored, since refusing bad bytes is as good as taking them.
    // What counts is that the calls return and that the normal session afterwards plays.
    return {};
}

// Calls on one thread while another processes, outside the threading rules, for a while once the
// audio thread is under way: `step` is called again and again with its round.
std::string racesProcessing (Instance& instance, const std::function<void (int)>& step)
{
    instance.start();
    std::atomic<bool> done { false };
    std::atomic<int> blocksPlayed { 0 };
    // A plain string will do: only the audio thread writes it, and it is read after the join.
    std::string failure;
    std::thread audio ([&] {
        for (int32 block = 0; ! done.load(); ++block)
        {
            StereoBlock data (announced, block * announced);
            instance.processor->process (data.data);
            if (! std::isfinite (data.distanceFromInput()))
                failure = "the output went non-finite";
            ++blocksPlayed;
        }
    });
    // Without this wait the steps could run before the first block, and nothing would overlap.
    while (blocksPlayed.load() == 0)
        std::this_thread::yield();
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (400);
    for (int round = 0; std::chrono::steady_clock::now() < end; ++round)
        step (round);
    // The order matters: the thread leaves its loop only once it sees the flag, so joining before
    // setting it would wait forever.
    done = true;
    audio.join();
    return failure;
}

// Static storage lets the lambdas in the rows, which capture nothing, use both constants.
const auto nan = std::numeric_limits<double>::quiet_NaN();
const auto infinity = std::numeric_limits<double>::infinity();

// One case: the name turns into part of the test's name and the failure output, and the function
// returns an empty string when the plug-in behaved.
struct Row
{
    const char* name;
    HostileCase hostile;
};

// The calls that took the plug-in down or left it silent, then the ones that held and must keep
// holding.
const std::vector<Row> rows {
    { "block of 4096 after max 512", [] (Bundle& b, Instance& i) { return longBlockMatchesAnnouncedBlocks (b, i, 4096, 700); } },
    { "block of 513 after max 512", [] (Bundle& b, Instance& i) { return longBlockMatchesAnnouncedBlocks (b, i, 513, 512); } },
    { "max 0 or -1 refused, then a long block is silence", [] (Bundle&, Instance& i) {
         for (const auto largest : { 0, -1 })
             if (i.setup (largest) != kResultFalse)
                 return std::string ("an impossible largest block was taken");
         // Activated although both setups were refused, so the plug-in has no valid largest length
         // when the block arrives.
         i.component->setActive (true);
         return processesSilently (i, 4096);
     } },
    { "process before setup and activation", [] (Bundle&, Instance& i) { return processesSilently (i); } },
    { "process after activation without setup", [] (Bundle&, Instance& i) {
         i.component->setActive (true);
         return processesSilently (i, 4096);
     } },
    { "setup of 64 while active", [] (Bundle&, Instance& i) {
         i.start();
         if (i.setup (64) != kResultOk)
             return std::string ("setup while active was refused");
         // The block keeps the announced length, not the 64 of the new setup. It must be played
         // through and not merely survived: at the defaults that means output equal to input
         // within 1e-4.
         StereoBlock audio (announced);
         return expect (i.processor->process (audio.data) == kResultOk && audio.distanceFromInput() < 1.0e-4f,
                        "a block of the old largest length went wrong after the new setup");
     } },
    { "numSamples -1", [] (Bundle&, Instance& i) { return refusesBlock (i, [] (StereoBlock& a) { a.data.numSamples = -1; }); } },
    { "numSamples INT_MIN", [] (Bundle&, Instance& i) { return refusesBlock (i, [] (StereoBlock& a) { a.data.numSamples = INT_MIN; }); } },
    { "numSamples INT_MAX", [] (Bundle&, Instance& i) { return refusesBlock (i, [] (StereoBlock& a) { a.data.numSamples = INT_MAX; }); } },
    { "one input bus, inputs NULL", [] (Bundle&, Instance& i) { return refusesBlock (i, [] (StereoBlock& a) { a.data.inputs = nullptr; }); } },
    { "one output bus, outputs NULL", [] (Bundle&, Instance& i) { return refusesBlock (i, [] (StereoBlock& a) { a.data.outputs = nullptr; }); } },
    { "output channels -1", [] (Bundle&, Instance& i) { return refusesBlock (i, [] (StereoBlock& a) { a.outBus.numChannels = -1; }); } },
    { "output channels INT_MAX", [] (Bundle&, Instance& i) { return refusesBlock (i, [] (StereoBlock& a) { a.outBus.numChannels = INT_MAX; }); } },
    { "input bus count -3", [] (Bundle&, Instance& i) { return refusesBlock (i, [] (StereoBlock& a) { a.data.numInputs = -3; }); } },
    { "setBusArrangements with negative counts or NULL arrays", [] (Bundle&, Instance& i) {
         Vst::SpeakerArrangement stereo = Vst::SpeakerArr::kStereo;
         // Each call falsifies one argument and keeps the other three valid, in turn the input
         // count, the output count, the input array and the output array, so each check is tested
         // on its own.
         const bool refused = i.processor->setBusArrangements (&stereo, -1, &stereo, 1) == kInvalidArgument
                           && i.processor->setBusArrangements (&stereo, 1, &stereo, -5) == kInvalidArgument
                           && i.processor->setBusArrangements (nullptr, 1, &stereo, 1) == kInvalidArgument
                           && i.processor->setBusArrangements (&stereo, 1, nullptr, 1) == kInvalidArgument;
         return expect (refused, "a bus arrangement with a false count was not refused");
     } },
    { "maxSamplesPerBlock 2^31-1", [] (Bundle&, Instance& i) { return expect (i.setup (INT_MAX) == kResultFalse, "an impossible largest block was taken"); } },
    { "setActive and setupProcessing on another thread while process runs", [] (Bundle&, Instance& i) {
         return racesProcessing (i, [&] (int round) {
             i.component->setActive (false);
             // The largest length switches between one and eight times the announced one, so that
             // the plug-in has a different size to prepare from round to round while process is
             // running.
             i.setup (round % 2 == 0 ? announced : 8 * announced);
             i.component->setActive (true);
         });
     } },
    { "notify with a message without attributes", [] (Bundle&, Instance& i) {
         Message message ("JuceVST3EditController", nullptr);
         // Either side may choose its own error code; only success is wrong. The null message
         // further down must give exactly kInvalidArgument.
         const bool ignored = i.componentPoint->notify (&message) != kResultOk && i.controllerPoint->notify (&message) != kResultOk;
         Message text ("TextMessage", nullptr);
         // The answer is not checked: for this message it is enough that the call returns.
         i.controllerPoint->notify (&text);
         return expect (ignored && i.componentPoint->notify (nullptr) == kInvalidArgument, "a malformed message was taken");
     } },
    { "notify with a false controller address", [] (Bundle&, Instance& i) {
         Attributes attributes;
         // A small integer where a receiver may expect the address of an object. Following it as a
         // pointer would bring the process down, so the message has to be turned away before that.
         attributes.setInt ("JuceVST3EditController", 0x1234);
         Message message ("JuceVST3EditController", &attributes);
         return expect (i.componentPoint->notify (&message) != kResultOk, "a message with a false address was taken");
     } },
    { "getParameterInfo -1 and 100000", [] (Bundle&, Instance& i) {
         Vst::ParameterInfo info {};
         return expect (i.controller->getParameterInfo (-1, info) == kInvalidArgument && i.controller->getParameterInfo (100000, info) == kInvalidArgument,
                        "an index out of range was not refused");
     } },
    { "getClassInfo -1 and 100", [] (Bundle& b, Instance&) {
         PClassInfo info {};
         return expect (b.factory->getClassInfo (-1, &info) == kInvalidArgument && b.factory->getClassInfo (100, &info) == kInvalidArgument,
                        "a class index out of range was not refused");
     } },
    { "createInstance with NULL arguments", [] (Bundle& b, Instance&) {
         void* object = nullptr;
         // The first call lacks only the class and offers a valid place for the object; the second
         // lacks all three arguments.
         return expect (b.factory->createInstance (nullptr, Vst::IComponent::iid, &object) != kResultOk
                            && b.factory->createInstance (nullptr, nullptr, nullptr) != kResultOk,
                        "a creation without class was taken");
     } },
    { "NaN for the macro through IParameterChanges, then a state save", [] (Bundle&, Instance& i) {
         const auto failure = feedsParameterChanges (i, { Queue (i.parameter ("BRELAN"), { { 0, nan } }) });
         Stream saved;
         // The NaN must neither stop the state from being saved nor show up in the controller's
         // value. This is checked only after the four blocks came out finite.
         return failure.empty() ? expect (i.component->getState (&saved) == kResultOk && ! std::isnan (i.controller->getParamNormalized (i.parameter ("BRELAN"))),
                                          "the state could not be saved after a NaN, or the parameter holds it")
                                : failure;
     } },
    { "NaN and infinity through setParamNormalized", [] (Bundle&, Instance& i) {
         const auto macro = i.parameter ("BRELAN");
         const bool refused = i.controller->setParamNormalized (macro, nan) == kInvalidArgument
                           && i.controller->setParamNormalized (macro, infinity) == kInvalidArgument;
         // Both halves are needed: the refusal alone would not show that the old value survived.
         return expect (refused && std::isfinite (i.controller->getParamNormalized (macro)), "a value that is not finite was stored");
     } },
    { "getParamValueByString nan for every parameter", [] (Bundle&, Instance& i) {
         for (int32 index = 0; index < i.controller->getParameterCount(); ++index)
         {
             Vst::ParameterInfo info {};
             i.controller->getParameterInfo (index, info);
             for (const auto* text : { "nan", "NaN", "-nan", "inf" })
             {
                 // Made afresh for each try, because the call takes a pointer to non-const text
                 // and might write to it.
                 auto wide = utf16 (text);
                 Vst::ParamValue value = 0.5;
                 // Refusing the text and reading it as some finite number both pass. The value
                 // starts at 0.5, so a non-finite result can only have come from the plug-in.
                 if (i.controller->getParamValueByString (info.id, reinterpret_cast<Vst::TChar*> (wide.data()), value) == kResultOk && ! std::isfinite (value))
                     return ascii (info.title) + " read '" + text + "' as a value that is not finite";
             }
         }
         return std::string {};
     } },
    { "getParamStringByValue NaN", [] (Bundle&, Instance& i) {
         Vst::String128 text {};
         return expect (i.controller->getParamStringByValue (i.parameter ("BRELAN"), nan, text) == kInvalidArgument, "a NaN got a text");
     } },
    { "sample rates +inf, -inf, 0, -1, 1, 1e12 and NaN", [] (Bundle&, Instance& i) {
         for (const auto rate : { infinity, -infinity, 0.0, -1.0, 1.0, 1.0e12, nan })
         {
             const auto result = i.setup (announced, rate);
             // Only NaN has to be refused at setup. The other rates, even zero, negative and
             // infinite ones, must be accepted.
             if (std::isnan (rate) ? result != kResultFalse : result != kResultOk)
                 return "the rate " + std::to_string (rate) + " got " + std::to_string (result);
             // Started even after the refused NaN, so for each rate the session must still play.
             // The signal stays the same whatever the rate, and the limit of 1e-3 is ten times
             // wider than in a normal session.
             i.start (announced, rate);
             StereoBlock audio (announced);
             i.processor->process (audio.data);
             if (! (audio.distanceFromInput() < 1.0e-3f))
                 return "at the rate " + std::to_string (rate) + " the defaults came out " + std::to_string (audio.distanceFromInput()) + " away";
             // Stopped so that the next rate does not meet a session left over from this one.
             i.stop();
         }
         return std::string {};
     } },
    { "every interface of an instance answers with one identity", [] (Bundle&, Instance& i) {
         // By the COM rule an object gives the same FUnknown pointer whichever of its interfaces
         // is asked. The reference gained by asking is given back at once; the pointer is only
         // compared afterwards, not used, and the instance keeps its object alive.
         const auto identity = [] (FUnknown* face) {
             auto* unknown = ask<FUnknown> (face);
             if (unknown != nullptr)
                 unknown->release();
             return unknown;
         };
         const bool oneComponent = identity (i.component) == identity (i.processor) && identity (i.component) == identity (i.componentPoint);
         const bool oneController = identity (i.controller) == identity (i.controllerPoint);
         // Starts as something other than null, so that a null afterwards proves the plug-in
         // cleared it.
         void* unknownInterface = reinterpret_cast<void*> (1);
         const TUID nobodysInterface { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 };
         const bool refusesUnknown = i.component->queryInterface (nobodysInterface, &unknownInterface) == kNoInterface && unknownInterface == nullptr
                                  && i.component->queryInterface (nullptr, &unknownInterface) == kInvalidArgument
                                  && i.component->queryInterface (Vst::IComponent::iid, nullptr) == kInvalidArgument;
         return expect (oneComponent && oneController && refusesUnknown, "the interfaces of an instance disagree about its identity");
     } },
    // What held.
    { "numSamples 0", [] (Bundle&, Instance& i) {
         i.start();
         StereoBlock audio (0);
         return expect (i.processor->process (audio.data) == kResultOk, "an empty block was refused");
     } },
    { "zero, extra, mono, 5.1, in-place and NULL-channel buses, 64-bit data", [] (Bundle&, Instance& i) {
         i.start();
         // Six channels of 64-bit samples one after the other in a single buffer; variant 6 uses
         // it for input and output alike.
         std::vector<double> wide (announced * 6, 0.1);
         std::array<double*, 6> wideChannels { wide.data(), wide.data() + announced, wide.data() + 2 * announced, wide.data() + 3 * announced,
                                               wide.data() + 4 * announced, wide.data() + 5 * announced };
         for (int variant = 0; variant < 7; ++variant)
         {
             StereoBlock audio (announced);
             // Three copies of the one input bus, all leading to the same samples.
             std::array<Vst::AudioBusBuffers, 3> extra { audio.inBus, audio.inBus, audio.inBus };
             // Six channels for a bus of 5.1: left and right twice, then two null pointers.
             std::array<float*, 6> six { audio.inLeft.data(), audio.inRight.data(), audio.inLeft.data(), audio.inRight.data(), nullptr, nullptr };
             switch (variant)
             {
                 case 0: audio.data.numInputs = audio.data.numOutputs = 0; break;
                 case 1:
                     audio.data.numInputs = 3;
                     audio.data.inputs = extra.data();
                     break;
                 case 2: audio.inBus.numChannels = audio.outBus.numChannels = 1; break;
                 case 3:
                     audio.inBus.numChannels = 6;
                     audio.inBus.channelBuffers32 = six.data();
                     break;
                 // In place: the output bus writes to the very buffers the input is read from.
                 case 4: audio.outBus.channelBuffers32 = audio.inputs.data(); break;
                 case 5:
                     // Two gaps at once: the right output channel is null, and the input bus
                     // claims two channels but has no list of them.
                     audio.outputs[1] = nullptr;
                     audio.inBus.channelBuffers32 = nullptr;
                     break;
                 default:
                     audio.data.symbolicSampleSize = Vst::kSample64;
                     // The 32-bit and 64-bit pointers of a bus share a union, so these assignments
                     // replace the float buffers set up by the block.
                     audio.inBus.channelBuffers64 = wideChannels.data();
                     audio.outBus.channelBuffers64 = wideChannels.data();
                     break;
             }
             // The result is not looked at: the variants have to be survived, and the normal
             // session afterwards shows whether they did harm.
             i.processor->process (audio.data);
         }
         return std::string {};
     } },
    { "parameter changes with wild values, offsets, IDs, counts", [] (Bundle&, Instance& i) {
         const auto macro = i.parameter ("BRELAN");
         std::vector<std::pair<int32, double>> many;
         // The offsets run up to the announced length and start again from 0, so they are not in
         // rising order as a proper host would send them, and the queue holds far more points than
         // a block has samples.
         for (int32 point = 0; point < 100000; ++point)
             many.emplace_back (point % announced, (point % 100) / 100.0);
         // In turn: infinities, values outside 0 to 1, a denormal and a number too large for a
         // float; offsets before and far beyond the block; an ID that was not asked from the
         // plug-in; the crowded queue; and a queue that claims 1 << 30 points but refuses
         // everything after the first.
         return feedsParameterChanges (i, { Queue (macro, { { 0, infinity }, { 1, -infinity }, { 2, -1.0 }, { 3, 2.0 }, { 4, 1.0e-310 }, { 5, 1.0e300 } }),
                                            Queue (i.parameter ("WIDTH"), { { -100, 0.5 }, { INT_MAX, 0.2 }, { INT_MIN, 0.1 } }),
                                            Queue (0xdeadbeef, { { 0, 0.5 } }), Queue (i.parameter ("GLUE"), std::move (many)),
                                            Queue (i.parameter ("DEPTH"), { { 0, 0.5 } }, 1 << 30) });
     } },
    { "hostile state streams", [] (Bundle&, Instance& i) {
         Stream saved;
         i.component->getState (&saved);
         const auto& good = saved.content();
         // A fixed seed makes the same noise in each run, so a failure can be repeated.
         std::mt19937 random (19);
         std::string noise (1 << 16, '\0');
         for (auto& byte : noise)
             byte = static_cast<char> (random());
         std::string falseSize = good;
         if (falseSize.size() > 16)
             falseSize.replace (falseSize.size() - 8, 8, std::string (8, '\x7f'));
         // Nothing at all, a state cut in half, 64 KiB of noise, the falsified end and 8 MiB of
         // one letter, each through a stream that works properly.
         for (const auto& bytes : { std::string {}, good.substr (0, good.size() / 2), noise, falseSize, std::string (8 << 20, 'x') })
             restoresState (i, bytes, Stream::Failure::none);
         // Now the other way round: the bytes are good and the stream misbehaves.
         for (const auto failure : { Stream::Failure::shortReads, Stream::Failure::readErrors, Stream::Failure::failedSeeks })
             restoresState (i, good, failure);
         return std::string {};
     } },
    { "setActive 10,000 times, initialize and terminate 1,000 times", [] (Bundle&, Instance& i) {
         i.setup (announced);
         // Even rounds activate and odd ones deactivate, so the last round, 9999, leaves the
         // component inactive before it is terminated.
         for (int round = 0; round < 10000; ++round)
             i.component->setActive (round % 2 == 0);
         for (int round = 0; round < 1000; ++round)
         {
             i.component->terminate();
             // Ending each round with initialize leaves the component usable, which the normal
             // session that follows needs.
             i.component->initialize (nullptr);
         }
         return std::string {};
     } },
    { "200 instances", [] (Bundle& b, Instance&) {
         // All of them stay alive together until the case ends, so the last one has to play beside
         // the other 199.
         std::vector<std::unique_ptr<Instance>> many;
         for (int n = 0; n < 200; ++n)
             many.push_back (std::make_unique<Instance> (*b.factory));
         return playsNormally (*many.back(), true);
     } },
    { "getState, setState and setParamNormalized on another thread while process runs", [] (Bundle&, Instance& i) {
         const auto width = i.parameter ("WIDTH");
         return racesProcessing (i, [&] (int round) {
             // Each round saves a state and restores that same state, then moves a parameter from
             // one end of its range to the other, so reading and writing both overlap the audio
             // thread.
             Stream saved;
             i.component->getState (&saved);
             Stream again (saved.content());
             i.component->setState (&again);
             i.controller->setParamNormalized (width, round % 2 == 0 ? 1.0 : 0.0);
         });
     } },
};

// Needs no set-up of its own: bundle and instance are made inside the child, separately for each
// row.
class HostileHost : public ::testing::TestWithParam<Row>
{
};

// GoogleTest finds this by argument type and prints the row's name; otherwise it would fall back
// to the raw bytes of the struct.
void PrintTo (const Row& row, std::ostream* out) { *out << row.name; }

TEST_P (HostileHost, LeavesThePlugInPlaying)
{
    // Comparing with an empty string puts the reason into the test's output when a row fails.
    EXPECT_EQ (runInChild (GetParam().hostile, 60), "");
}

INSTANTIATE_TEST_SUITE_P (Rows, HostileHost, ::testing::ValuesIn (rows), [] (const auto& row) {
    // GoogleTest accepts only letters, digits and underscores in a test name, so other characters
    // become underscores. The index keeps names apart that would then look alike: "numSamples -1",
    // the row with index 6, becomes numSamples__1_6.
    std::string name;
    // The cast is needed because isalnum is undefined for negative values, which a plain char can
    // hold.
    for (const char* c = row.param.name; *c != 0; ++c)
        name += std::isalnum (static_cast<unsigned char> (*c)) ? *c : '_';
    return name + "_" + std::to_string (row.index);
});

#if QUORVANE_COUNT_CALLS
// Cutting a long block into pieces, with parameter changes in them, allocates nothing and takes
// no lock beyond what the framework takes for the same audio sent in blocks of the announced
// length.
TEST (HostileHostAudioThread, PiecesCostWhatAnnouncedBlocksCost)
{
    Bundle bundle;
    ASSERT_NE (bundle.factory, nullptr);
    const audiothread::LoadedCode plugIn { reinterpret_cast<const void*> (bundle.entry) };
    // Not a multiple of the announced length, so a last piece of 17 samples is left over. With 512
    // announced the block has 1553 samples and is cut into four.
    constexpr int32 longBlock = 3 * announced + 17;
    const std::vector<std::pair<int32, double>> points { { 100, 0.3 }, { 900, nan }, { 1200, 0.7 } };

    // Plays six rounds of the same audio, either as one long block per round or already cut by the
    // test, and returns the counts of the last five.
    const auto play = [&] (bool inPieces) {
        Instance instance (*bundle.factory);
        instance.start();
        const auto macro = instance.parameter ("BRELAN");
        // Everything is built before counting begins, so the test's own allocations stay out of
        // the figures. The pointers keep each block and its changes at a fixed address while the
        // vectors grow.
        std::vector<std::unique_ptr<StereoBlock>> blocks;
        std::vector<std::unique_ptr<Changes>> changes;
        for (int round = 0; round < 6; ++round)
            for (int32 first = 0; first < longBlock; first += inPieces ? announced : longBlock)
            {
                const auto length = inPieces ? std::min (announced, longBlock - first) : longBlock;
                std::vector<std::pair<int32, double>> inThisBlock;
                // The test does by hand what the plug-in does when it cuts a block: it picks the
                // points inside the block, drops the NaN and makes the offsets relative. With 512
                // announced, the point at 1200 goes to the third block at 176.
                for (const auto& point : points)
                    if (point.first >= first && point.first < first + length && ! std::isnan (point.second))
                        inThisBlock.emplace_back (point.first - first, point.second);
                blocks.push_back (std::make_unique<StereoBlock> (length, first));
                // A block without points still gets its queue, only an empty one, as the second
                // block does here once the NaN at 900 is dropped.
                changes.push_back (std::make_unique<Changes> (std::vector<Queue> { Queue (macro, inPieces ? inThisBlock : points) }));
                blocks.back()->data.inputParameterChanges = changes.back().get();
            }
        // The first round sets up what a thread sets up once (thread-local storage).
        const auto perRound = blocks.size() / 6;
        for (size_t block = 0; block < perRound; ++block)
            instance.processor->process (blocks[block]->data);
        audiothread::Tally tally;
        for (size_t block = perRound; block < blocks.size(); ++block)
        {
            // The scope covers one call to process and nothing else, and the tally adds up over
            // the blocks.
            const audiothread::CountingScope counting { tally, plugIn };
            instance.processor->process (blocks[block]->data);
        }
        return tally;
    };

    const auto whole = play (false);
    const auto pieces = play (true);
    // An absolute demand, because the long block may not allocate or free at all. Locks are
    // compared instead, since the framework takes some of its own: both runs play the same
    // samples, so cutting inside the plug-in must cost no more and no fewer than cutting outside.
    EXPECT_EQ (whole.plugIn.allocations + whole.plugIn.deallocations, 0) << whole.describe();
    EXPECT_EQ (whole.plugIn.locks, pieces.plugIn.locks) << whole.describe() << pieces.describe();
}
#endif
} // namespace
} // namespace quorvane::boundarytest
