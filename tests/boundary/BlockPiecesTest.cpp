// The pieces a block longer than announced is cut into, read as the framework reads them.
#include "HostHelpers.h"
#include "boundary/ProcessBlock.h"

#include <gtest/gtest.h>

#include <limits>
#include <utility>
#include <vector>

namespace quorvane::boundarytest
{
namespace
{
using Points = std::vector<std::pair<int32, double>>;

Points pointsOf (Vst::IParamValueQueue& queue, bool backwards)
{
    Points points (static_cast<size_t> (queue.getPointCount()));
    for (int32 n = 0; n < queue.getPointCount(); ++n)
    {
        const auto index = backwards ? queue.getPointCount() - 1 - n : n;
        auto& point = points[static_cast<size_t> (index)];
        EXPECT_EQ (queue.getPoint (index, point.first, point.second), kResultOk);
    }
    return points;
}

// Each piece sees the points that fall into it, at offsets from its own start: the first piece
// also those before the block, the last those after it, and no piece a value that is not finite.
TEST (BlockPieces, EachPieceSeesItsOwnPointsAtItsOwnOffsets)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    Changes host ({ Queue (7, { { -5, 0.1 }, { 0, 0.2 }, { 511, 0.3 }, { 512, nan }, { 600, 0.4 }, { 1400, 0.5 }, { 5000, 0.6 } }),
                    Queue (8, { { 700, nan } }) });
    Vst::ProcessData block;
    block.numSamples = 1300;
    block.inputParameterChanges = &host;

    const std::vector<Points> expected { { { -5, 0.1 }, { 0, 0.2 }, { 511, 0.3 } }, { { 88, 0.4 } }, { { 376, 0.5 }, { 3976, 0.6 } } };
    boundary::BlockPieces pieces;
    for (size_t piece = 0; piece < expected.size(); ++piece)
        for (const bool backwards : { false, true })
        {
            const auto first = static_cast<int32> (piece) * 512;
            auto& data = pieces.piece (block, first, std::min (512, block.numSamples - first));
            ASSERT_EQ (data.inputParameterChanges->getParameterCount(), 1) << "piece " << piece;
            auto* queue = data.inputParameterChanges->getParameterData (0);
            EXPECT_EQ (queue->getParameterId(), 7u);
            EXPECT_EQ (pointsOf (*queue, backwards), expected[piece]) << "piece " << piece << (backwards ? ", read backwards" : "");
        }
}
} // namespace
} // namespace quorvane::boundarytest
