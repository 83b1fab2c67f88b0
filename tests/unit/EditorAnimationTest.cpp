// The timer's arithmetic stepped with chosen time steps: the level meter with its hold and
// fall, the lamps' instant attack and exponential release, and the eye easing after the macro.
#include "editor/EditorAnimation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// The default step for tests that need no round numbers. 33 ms is about 30 steps a second.
constexpr float tick = 0.033f;

// Counts the lamps at exactly 1.0. A lamp that is fading lies below that and is not counted, so
// this gives the lamps the present level holds up, not the ones still glowing.
int litLamps (const EditorAnimation& a)
{
    int lit = 0;
    for (const auto b : a.lamps)
        lit += b == 1.0f ? 1 : 0;
    return lit;
}
} // namespace

// Ten ticks add up to 0.33 s, far beyond the 60 ms hold, yet the hold is still full at the end.
// Silence reads as -100 dB, which equals the level already shown, so each tick counts as a fresh
// peak at the shown level and renews the hold.
TEST (EditorAnimation, SilenceKeepsTheMeterAtTheFloorAndEveryLampDark)
{
    EditorAnimation a;
    for (int i = 0; i < 10; ++i)
        a.step (tick, 0.0f, 0.0f, 1.0f);

    EXPECT_EQ (a.meterDb, -100.0f);
    EXPECT_FLOAT_EQ (a.holdRemaining, 0.06f);
    EXPECT_EQ (litLamps (a), 0);
    for (const auto b : a.lamps)
        EXPECT_EQ (b, 0.0f);
}

TEST (EditorAnimation, OnePeakShowsItsLevelAndLightsTheLampsUpToIt)
{
    const auto inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float peak;
        float shownDb;
        int lit;
    };
    const Case cases[] = {
        { 1.0f, 0.0f, 8 },
        { 0.5f, -6.0206f, 6 },     // lamps 0 to 5: thresholds down to -10 dB
        { 4.0f, 6.0f, 8 },         // +12 dB is shown at the +6 dB ceiling
        { 0.0019953f, -54.0f, 1 }, // just at lamp 0's threshold
        { 0.001f, -60.0f, 0 },
        // Not a level: treated as silence.
        { 0.0f, -100.0f, 0 },
        { -1.0f, -100.0f, 0 },
        { inf, -100.0f, 0 },
        { std::nanf (""), -100.0f, 0 },
    };
    for (const auto& c : cases)
    {
        EditorAnimation a;
        a.step (tick, c.peak, 0.0f, 1.0f);
        EXPECT_NEAR (a.meterDb, c.shownDb, 1.0e-3f) << "peak " << c.peak;
        EXPECT_EQ (litLamps (a), c.lit) << "peak " << c.peak;
        // Lamps light left to right: the lit ones are exactly the first ones.
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ (a.lamps[static_cast<size_t> (i)], i < c.lit ? 1.0f : 0.0f) << "peak " << c.peak << " lamp " << i;
    }
}

TEST (EditorAnimation, APeakHoldsForSixtyMillisecondsThenFallsAtFortyEightDbPerSecond)
{
    constexpr float h = 0.02f;
    EditorAnimation a;
    a.step (h, 1.0f, 0.0f, 1.0f);

    struct Expected
    {
        float meterDb;
        float hold;
    };
    const Expected ticks[] = {
        { 0.0f, 0.04f },
        { 0.0f, 0.02f },
        { 0.0f, 0.0f }, // the hold runs out
        { -0.96f, 0.0f },
        { -1.92f, 0.0f },
        { -2.88f, 0.0f },
    };
    for (const auto& e : ticks)
    {
        a.step (h, 0.0f, 0.0f, 1.0f);
        EXPECT_NEAR (a.meterDb, e.meterDb, 1.0e-4f);
        EXPECT_NEAR (a.holdRemaining, e.hold, 1.0e-6f);
    }

    // A step longer than the hold left falls only by the part that outlasts it.
    EditorAnimation b;
    b.step (h, 1.0f, 0.0f, 1.0f);
    b.step (0.1f, 0.0f, 0.0f, 1.0f);
    EXPECT_NEAR (b.meterDb, -48.0f * 0.04f, 1.0e-4f);
    EXPECT_EQ (b.holdRemaining, 0.0f);
}

TEST (EditorAnimation, TheTopLampFadesFromTheTickTheLevelDropsBelowItsThreshold)
{
    constexpr float h = 0.02f;
    EditorAnimation a;
    a.step (h, 1.0f, 0.0f, 1.0f);

    // Hold 60 ms, then 0.96 dB per tick: -0.96 dB still lights lamp 7, -1.92 dB does not.
    for (int i = 0; i < 4; ++i)
    {
        a.step (h, 0.0f, 0.0f, 1.0f);
        ASSERT_EQ (a.lamps[7], 1.0f) << "tick " << i;
    }

    // The release has a time constant of 50 ms, so one 20 ms step keeps exp (-0.4) = 0.67 of the
    // brightness. The first fading tick already shows this factor, not a last full 1.0.
    const auto k = std::exp (-h / 0.05f);
    auto expected = 1.0f;
    for (int fading = 1; fading <= 40; ++fading)
    {
        a.step (h, 0.0f, 0.0f, 1.0f);
        expected *= k;
        // Below 0.001 the lamp is set to exactly 0 instead of fading on for ever. The bound of 40
        // ticks leaves ample room beyond the expected 18th.
        if (expected < 0.001f)
        {
            EXPECT_EQ (a.lamps[7], 0.0f) << "fading tick " << fading;
            EXPECT_EQ (fading, 18) << "k^17 = 0.0011 is still shown, k^18 = 0.00075 is cut off";
            break;
        }
        EXPECT_NEAR (a.lamps[7], expected, 1.0e-6f) << "fading tick " << fading;
    }
    EXPECT_EQ (a.lamps[7], 0.0f);
}

TEST (EditorAnimation, APeakAtTheShownLevelRestartsTheHoldAndALowerOneDoesNot)
{
    EditorAnimation a;
    a.step (tick, 0.5f, 0.0f, 1.0f);
    const auto shown = a.meterDb;
    a.step (0.05f, 0.0f, 0.0f, 1.0f); // 10 ms of hold left
    ASSERT_EQ (a.meterDb, shown);

    // With only 10 ms left, the same peak comes again. Without a renewed hold the next 50 ms step
    // would already lower the meter.
    a.step (tick, 0.5f, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ (a.holdRemaining, 0.06f);
    a.step (0.05f, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ (a.meterDb, shown) << "the equal peak bought another 60 ms";

    // A lower peak is no new level: the meter keeps falling past it.
    a.step (0.05f, 0.25f, 0.0f, 1.0f);
    // That hold had 10 ms left, so 40 ms of this step are fall: -6.02 dB goes down to -7.94 dB.
    // The new peak of 0.25 is -12.04 dB, still below that, and so has no effect.
    EXPECT_NEAR (a.meterDb, shown - 48.0f * 0.04f, 1.0e-4f);
}

TEST (EditorAnimation, LongStepsAreCappedAtTwoSecondsAndBackwardStepsChangeNothing)
{
    const auto afterBigPeak = [] {
        EditorAnimation a;
        a.eyeOpen = 0.5f;
        a.step (tick, 1.0f, 50.0f, 1.0f);
        return a;
    };

    for (const float elapsed : { 2.0f, 10.0f, 3600.0f })
    {
        auto a = afterBigPeak();
        EXPECT_TRUE (a.step (elapsed, 0.0f, 100.0f, 1.0f).eye);
        EXPECT_NEAR (a.meterDb, -48.0f * (2.0f - 0.06f), 1.0e-3f) << elapsed << " s";
        EXPECT_EQ (litLamps (a), 0) << elapsed << " s";
        for (const auto b : a.lamps)
            EXPECT_EQ (b, 0.0f) << "exp(-40) is far below the cut-off";
    }

    for (const float elapsed : { -0.5f, -1.0e6f })
    {
        auto a = afterBigPeak();
        const auto before = a;
        EXPECT_FALSE (a.step (elapsed, 0.0f, 100.0f, 1.0f).eye) << "the eye does not ease during a backward step";
        EXPECT_EQ (a.eyeOpen, before.eyeOpen);
        EXPECT_EQ (a.meterDb, before.meterDb);
        EXPECT_EQ (a.holdRemaining, before.holdRemaining) << "the hold does not shrink";
        EXPECT_EQ (a.lamps, before.lamps);
    }
}

TEST (EditorAnimation, TheEyeEasesToAFullMacroAndSnapsOpen)
{
    EditorAnimation a;
    const auto k = std::exp (-static_cast<double> (tick) / 0.075);
    int snappedAt = 0;
    for (int n = 1; n <= 60 && snappedAt == 0; ++n)
    {
        ASSERT_TRUE (a.step (tick, 0.0f, 100.0f, 1.0f).eye) << "the eye moves on every tick until it snaps, tick " << n;
        const auto eased = 1.0 - std::pow (k, n);
        if (a.eyeOpen == 1.0f)
        {
            snappedAt = n;
        }
        else
        {
            EXPECT_NEAR (a.eyeOpen, eased, 1.0e-5) << "tick " << n;
        }
    }

    // The first tick whose eased value is within 1e-4 of the target: 21 ticks, about 0.69 s.
    int expectedSnap = 1;
    while (std::pow (k, expectedSnap) >= 1.0e-4)
        ++expectedSnap;
    EXPECT_EQ (snappedAt, expectedSnap);
    EXPECT_FALSE (a.step (tick, 0.0f, 100.0f, 1.0f).eye) << "an open eye no longer moves";
    EXPECT_EQ (a.eyeOpen, 1.0f);
}

TEST (EditorAnimation, TheEyeClosesBackToExactlyZero)
{
    EditorAnimation a;
    a.eyeOpen = 1.0f;
    const auto k = std::exp (-static_cast<double> (tick) / 0.075);
    for (int n = 1; n <= 60 && a.eyeOpen > 0.0f; ++n)
    {
        ASSERT_TRUE (a.step (tick, 0.0f, 0.0f, 1.0f).eye);
        if (a.eyeOpen > 0.0f)
        {
            EXPECT_NEAR (a.eyeOpen, std::pow (k, n), 1.0e-5) << "tick " << n;
        }
    }
    EXPECT_EQ (a.eyeOpen, 0.0f);
    EXPECT_FALSE (a.step (tick, 0.0f, 0.0f, 1.0f).eye);
}

TEST (EditorAnimation, BelowAFullMacroTheEyeStopsJustShortOfOpen)
{
    struct Case
    {
        float startOpen;
        float macro;
        float settled;
    };
    const Case cases[] = {
        { 0.0f, 99.99f, 0.9999f },
        { 1.0f, 99.999f, 0.9999f }, // even coming down from fully open
        { 0.9999f, 100.0f, 1.0f },
        { 0.0f, 150.0f, 1.0f }, // macro values beyond the range are limited
        { 0.5f, -20.0f, 0.0f },
        { 0.0f, 50.0f, 0.5f },
    };
    for (const auto& c : cases)
    {
        EditorAnimation a;
        a.eyeOpen = c.startOpen;
        for (int n = 0; n < 100; ++n)
            a.step (tick, 0.0f, c.macro, 1.0f);
        EXPECT_EQ (a.eyeOpen, c.settled) << "macro " << c.macro;
    }
}

TEST (EditorAnimation, TheEyeTargetIsTheMacroFractionLimitedToZeroToOne)
{
    struct Case
    {
        float macro;
        float target;
    };
    for (const auto& c : { Case { -5.0f, 0.0f }, Case { 0.0f, 0.0f }, Case { 25.0f, 0.25f }, Case { 100.0f, 1.0f },
                           Case { 100.5f, 1.0f } })
        EXPECT_FLOAT_EQ (EditorAnimation::eyeTarget (c.macro), c.target) << c.macro;
}

TEST (EditorAnimation, FollowsTheCorrelationWhileThereIsSignal)
{
    EditorAnimation a;
    for (const float c : { 0.3f, -0.8f, 0.0f, 1.0f })
    {
        a.step (tick, 0.5f, 0.0f, c);
        EXPECT_EQ (a.correlation, c);
    }
    a.step (tick, 0.5f, 0.0f, std::nanf (""));
    EXPECT_TRUE (std::isnan (a.correlation));
}

// A stopped transport: the output's correlation decays to 0 in the silence, which is no
// reason to warn. What the light said about the programme stays until signal returns.
TEST (EditorAnimation, InSilenceTheLightKeepsWhatItSaidAboutTheLastSignal)
{
    struct Case
    {
        float lastSignalCorrelation;
        EditorAnimation::MonoStatus kept;
    };
    for (const auto& c : { Case { 0.9f, EditorAnimation::MonoStatus::safe }, Case { 0.1f, EditorAnimation::MonoStatus::check },
                           Case { -0.6f, EditorAnimation::MonoStatus::phaseRisk } })
    {
        EditorAnimation a;
        a.step (tick, 0.5f, 0.0f, c.lastSignalCorrelation);
        // While the meter still falls after the signal stopped, the correlation is still the
        // programme's and is followed.
        a.step (tick, 0.0f, 0.0f, c.lastSignalCorrelation);
        for (int n = 0; n < 300 && a.meterDb > EditorAnimation::meterFloorDb; ++n)
            a.step (tick, 0.0f, 0.0f, c.lastSignalCorrelation);
        ASSERT_EQ (a.meterDb, EditorAnimation::meterFloorDb);

        for (const float decayed : { 0.0f, 1e-7f, 0.0f })
            a.step (tick, 0.0f, 0.0f, decayed);
        EXPECT_EQ (EditorAnimation::monoStatus (a.correlation), c.kept) << c.lastSignalCorrelation;

        a.step (tick, 0.5f, 0.0f, 0.0f);
        EXPECT_EQ (EditorAnimation::monoStatus (a.correlation), EditorAnimation::MonoStatus::check)
            << "with signal back, every threshold of the rule applies again";
    }

    EditorAnimation opened; // an editor opened on a stopped transport
    opened.step (tick, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ (EditorAnimation::monoStatus (opened.correlation), EditorAnimation::MonoStatus::safe);
}

TEST (EditorAnimation, MonoStatusThresholds)
{
    struct Case
    {
        float correlation;
        EditorAnimation::MonoStatus status;
    };
    using S = EditorAnimation::MonoStatus;
    for (const auto& c : { Case { 1.0f, S::safe }, Case { 0.25f, S::safe }, Case { 0.2499f, S::check }, Case { 0.0f, S::check },
                           Case { -0.01f, S::phaseRisk }, Case { std::nanf (""), S::phaseRisk } })
        EXPECT_EQ (EditorAnimation::monoStatus (c.correlation), c.status) << c.correlation;
}

// What each step reports as changed is what the editor repaints.
TEST (EditorAnimation, ReportsAnAreaChangedOnlyWhenWhatItShowsDiffers)
{
    struct Case
    {
        const char* what;
        float peak, macro, correlation;
        bool eye;
        unsigned lamps;
        bool indicator;
    };
    // Each case steps from a settled state: silence, eye closed, correlation 0.5 ("SAFE").
    const Case cases[] = {
        { "nothing moves", 0.0f, 0.0f, 0.5f, false, 0, false },
        { "a peak of -6 dB lights lamps 0 to 5", 0.5f, 0.0f, 0.5f, false, 0x3F, false },
        { "the macro moves the eye", 0.0f, 50.0f, 0.5f, true, 0, false },
        { "a correlation within the same status", 0.5f, 0.0f, 0.9f, false, 0x3F, false },
        { "a correlation of another status", 0.5f, 0.0f, -0.5f, false, 0x3F, true },
    };
    for (const auto& c : cases)
    {
        EditorAnimation a;
        a.step (tick, 0.5f, 0.0f, 0.5f);
        for (int n = 0; n < 100; ++n)
            a.step (tick, 0.0f, 0.0f, 0.5f);
        ASSERT_EQ (a.lamps, decltype (a.lamps) {});

        const auto changed = a.step (tick, c.peak, c.macro, c.correlation);
        EXPECT_EQ (changed.eye, c.eye) << c.what;
        EXPECT_EQ (changed.lamps, c.lamps) << c.what;
        EXPECT_EQ (changed.eyeOpenBefore, 0.0f) << c.what;
        EXPECT_EQ (changed.indicator, c.indicator) << c.what;
    }
}
