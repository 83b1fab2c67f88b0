/*
 * Implements four VST3 interfaces and an in-memory byte stream, so that a test can give a plug-in
 * exactly the answers it wants, false ones included. A test puts points into a Queue, queues into
 * a Changes, and hangs that on a block's inputParameterChanges; the plug-in then pulls queues and
 * points back out by index. A Message leads in the same way to an Attributes object, or to null.
 * Changes owns its queues, but Message only keeps pointers, so the id and the attributes must
 * outlive it. Stream keeps one position that read, write and seek all move.
 */
#pragma once

// The host's side of the VST3 calls, as small as the hostile cases need: parameter changes,
// messages with attributes, and a state stream that can fail in the ways a host's stream does.
// Every object lives on the test's stack, so reference counting is left out.
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/vst/ivstattributes.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace quorvane::boundarytest
{
using namespace Steinberg;

// Supplies the three FUnknown methods for one interface, so that each class below writes only that
// interface's own calls.
template <typename Interface>
class StackObject : public Interface
{
public:
    // Answers to two IDs, the interface's own and FUnknown's. One pointer serves both because the
    // inheritance is a single chain. Both arguments must be non-null.
    tresult PLUGIN_API queryInterface (const TUID interfaceId, void** object) override
    {
        const bool known = std::memcmp (interfaceId, Interface::iid, sizeof (TUID)) == 0
                        || std::memcmp (interfaceId, FUnknown::iid, sizeof (TUID)) == 0;
        *object = known ? this : nullptr;
        return known ? kResultOk : kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

class Queue final : public StackObject<Vst::IParamValueQueue>
{
public:
    // A claimedCount of zero or more is reported instead of the real number of points; the default
    // of -1 means the true count. One point with a claim of 1 << 30 gives a queue that promises
    // far more than it can deliver.
    Queue (Vst::ParamID parameter, std::vector<std::pair<int32, double>> pointsToSend, int32 claimedCount = -1)
        : id (parameter), points (std::move (pointsToSend)), claimed (claimedCount)
    {
    }

    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return claimed >= 0 ? claimed : static_cast<int32> (points.size()); }
    tresult PLUGIN_API getPoint (int32 index, int32& offset, Vst::ParamValue& value) override
    {
        // Checked against the points held, not against the claimed count, so an index that only
        // the claim covers is refused with offset and value left as they were.
        if (index < 0 || static_cast<size_t> (index) >= points.size())
            return kResultFalse;
        offset = points[static_cast<size_t> (index)].first;
        value = points[static_cast<size_t> (index)].second;
        return kResultOk;
    }
    tresult PLUGIN_API addPoint (int32, Vst::ParamValue, int32&) override { return kResultFalse; }

private:
    Vst::ParamID id;
    std::vector<std::pair<int32, double>> points;
    int32 claimed;
};

class Changes final : public StackObject<Vst::IParameterChanges>
{
public:
    explicit Changes (std::vector<Queue> queuesToSend = {}) : queues (std::move (queuesToSend)) {}

    int32 PLUGIN_API getParameterCount() override { return static_cast<int32> (queues.size()); }
    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
    {
        // The pointer leads into the vector, which does not change after construction, so it stays
        // valid as long as this object does.
        return index >= 0 && static_cast<size_t> (index) < queues.size() ? &queues[static_cast<size_t> (index)] : nullptr;
    }
    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID&, int32&) override { return nullptr; }

private:
    std::vector<Queue> queues;
};

// Holds a single integer and ignores the key: whatever name setInt was given, getInt under another
// name returns the same value. The other kinds of attribute are refused both ways.
class Attributes final : public StackObject<Vst::IAttributeList>
{
public:
    tresult PLUGIN_API setInt (AttrID, int64 value) override
    {
        integer = value;
        hasInteger = true;
        return kResultOk;
    }
    tresult PLUGIN_API getInt (AttrID, int64& value) override
    {
        value = integer;
        return hasInteger ? kResultOk : kResultFalse;
    }
    tresult PLUGIN_API setFloat (AttrID, double) override { return kResultFalse; }
    tresult PLUGIN_API getFloat (AttrID, double&) override { return kResultFalse; }
    tresult PLUGIN_API setString (AttrID, const Vst::TChar*) override { return kResultFalse; }
    tresult PLUGIN_API getString (AttrID, Vst::TChar*, uint32) override { return kResultFalse; }
    tresult PLUGIN_API setBinary (AttrID, const void*, uint32) override { return kResultFalse; }
    tresult PLUGIN_API getBinary (AttrID, const void*&, uint32&) override { return kResultFalse; }

private:
    int64 integer = 0;
    bool hasInteger = false;
};

class Message final : public StackObject<Vst::IMessage>
{
public:
    // The attributes may be null, which is how a test makes a message without any.
    Message (const char* messageId, Vst::IAttributeList* messageAttributes) : id (messageId), attributes (messageAttributes) {}

    FIDString PLUGIN_API getMessageID() override { return id; }
    void PLUGIN_API setMessageID (FIDString newId) override { id = newId; }
    Vst::IAttributeList* PLUGIN_API getAttributes() override { return attributes; }

private:
    FIDString id;
    Vst::IAttributeList* attributes;
};

// A state stream over bytes that can also fail: short reads, read errors, seeks that fail.
class Stream final : public StackObject<IBStream>
{
public:
    enum class Failure
    {
        none,
        shortReads,
        readErrors,
        failedSeeks
    };

    explicit Stream (std::string content = {}, Failure failureToShow = Failure::none) : bytes (std::move (content)), failure (failureToShow) {}

    tresult PLUGIN_API read (void* buffer, int32 count, int32* read) override
    {
        if (failure == Failure::readErrors || count < 0)
            return kResultFalse;
        // Cannot wrap, because position never passes the end. At the end it is 0, and the read
        // succeeds with no bytes.
        auto available = static_cast<int32> (bytes.size() - position);
        auto taken = std::min (count, available);
        // Still reported as success: ten bytes asked of a long stream arrive as 3, 3, 3 and 1, so
        // a reader has to look at the count.
        if (failure == Failure::shortReads)
            taken = std::min (taken, 3);
        std::memcpy (buffer, bytes.data() + position, static_cast<size_t> (taken));
        position += static_cast<size_t> (taken);
        if (read != nullptr)
            *read = taken;
        return kResultOk;
    }
    tresult PLUGIN_API write (void* buffer, int32 count, int32* written) override
    {
        // Overwrites what lies ahead of the position and appends the rest: 5 bytes written at
        // position 8 of 10 replace the last 2 and leave 13.
        bytes.replace (position, std::min (bytes.size() - position, static_cast<size_t> (count)), static_cast<const char*> (buffer),
                       static_cast<size_t> (count));
        position += static_cast<size_t> (count);
        if (written != nullptr)
            *written = count;
        return kResultOk;
    }
    tresult PLUGIN_API seek (int64 to, int32 mode, int64* result) override
    {
        if (failure == Failure::failedSeeks)
            return kResultFalse;
        // Modes other than set and current count from the end.
        const auto base = mode == kIBSeekSet ? 0 : (mode == kIBSeekCur ? static_cast<int64> (position) : static_cast<int64> (bytes.size()));
        const auto target = base + to;
        // The end itself is a legal target, anything beyond it is not. This keeps position within
        // the bytes, which read and write rely on when they subtract it from the size.
        if (target < 0 || target > static_cast<int64> (bytes.size()))
            return kResultFalse;
        position = static_cast<size_t> (target);
        if (result != nullptr)
            *result = target;
        return kResultOk;
    }
    tresult PLUGIN_API tell (int64* result) override
    {
        if (result == nullptr)
            return kInvalidArgument;
        *result = static_cast<int64> (position);
        return kResultOk;
    }

    const std::string& content() const { return bytes; }

private:
    std::string bytes;
    size_t position = 0;
    Failure failure;
};
} // namespace quorvane::boundarytest
