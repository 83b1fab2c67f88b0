/*
 * Runs a stereo pair through mid/side processing one sample at a time: step splits the side into
 * bands, widens it, adds distortion products, swept delays, an allpass blend and a bloom made from
 * the mid, then recombines, levels and saturates left and right. Each audio stream needs its own
 * State. prepare must come before the first step, since it fixes the sample rate and the
 * coefficients. Calling setTargets before prepare starts on those values; calling it afterwards
 * makes them glide. The correlation found at the end of one step steers the next.
 */
#pragma once

// A second, deliberately plain version of the signal chain: one flat state and one function
// per sample, written straight from the formulas with nothing shared with source/dsp except
// the parameter struct. The exact chain (reference/exact) must agree with it; a slip in either
// shows up as a difference.
#include "dsp/ParameterSnapshot.h"

#include <algorithm>
#include <cmath>

namespace quorvane::transcription
{
struct Follower
{
    float att = 0, rel = 0, env = 0;
};

struct State
{
    double fs = 44100.0;
    float fsf = 44100.0f;

    // One-pole coefficients and states: 0-3 side split, 4-5 bass mono, 6-7 mid high-pass,
    // 8-10 mid split.
    float lpA[11] {};
    float lpS[11] {};
    float dcR = 0.999f, dcX1 = 0, dcY1 = 0;

    Follower level, outPeak, midPow, sidePow, midBandPow, bloomPow, fastMid, slowMid;

    float lineA[32] {}, lineB[32] {};
    unsigned int writeA = 0, writeB = 0;
    // Slot 0 serves the depth stage, slots 1 to 18 the six three-stage chains of the bloom; no two
    // allpass calls may share one.
    float ap[19] {};
    float p1 = 0, p2 = 0;

    float k240 = 0.999f, k45 = 0.999f, k60 = 0.999f, k80 = 0.999f, k900 = 0.999f;

    // Targets (t) and smoothed values (v), in the order width, harmonics, micro delay, depth,
    // glue, rainbow amount.
    float ctlT[6] { 1, 1, 1, 1, 1, 1 };
    float ctlV[6] { 1, 1, 1, 1, 1, 1 };
    float macroT = 0, macroV = 0;
    float rbT = 0, rbV = 0;
    float monoFlagT = 0, monoFlagV = 0;
    float monoCoefT = 0, monoCoefV = 0;
    float cutoff = 0;

    float pL = 1e-9f, pR = 1e-9f, pLR = 0, corr = 1, G = 1;
    float published = 1;
};

inline float lowpassCoefficient (const State& st, float hz)
{
    return std::exp (-2.0f * 3.14159265358979f * hz / st.fsf);
}

inline void prepareFollower (Follower& f, float ms, float msRelease, float fs)
{
    const float ta = ms * 0.001f, tr = msRelease * 0.001f;
    f.att = std::exp (-1.0f / std::max (1.0f, ta * fs));
    f.rel = std::exp (-1.0f / std::max (1.0f, tr * fs));
    f.env = 0;
}

inline float follow (Follower& f, float x)
{
    const float c = x > f.env ? f.att : f.rel;
    f.env = c * f.env + (1 - c) * x;
    return f.env;
}

inline float monoCoefficientFor (const State& st, float cutoff)
{
    // With the crossover off the coefficient still stands at 120 Hz, because the macro alone can
    // also bring in the bass mono stage of step.
    return cutoff > 0 ? lowpassCoefficient (st, cutoff) : lowpassCoefficient (st, 120.0f);
}

inline void prepare (State& st, double sampleRate)
{
    st.fs = sampleRate < 1.0 ? 1.0 : sampleRate;
    st.fsf = (float) st.fs;
    const float fs = st.fsf;

    // Entries 4 and 5 are only placeholders: the bass mono coefficient replaces them further down
    // and again in each step.
    const float fixedHz[11] { 120, 350, 2000, 8000, 120, 120, 180, 180, 750, 3200, 9000 };
    for (int i = 0; i < 11; ++i)
        st.lpA[i] = lowpassCoefficient (st, fixedHz[i]);
    st.dcR = lowpassCoefficient (st, 8.0f);

    prepareFollower (st.level, 45, 420, fs);
    prepareFollower (st.outPeak, 28, 190, fs);
    prepareFollower (st.midPow, 70, 850, fs);
    prepareFollower (st.sidePow, 70, 850, fs);
    prepareFollower (st.midBandPow, 70, 850, fs);
    prepareFollower (st.bloomPow, 18, 420, fs);
    prepareFollower (st.fastMid, 1.5f, 65, fs);
    prepareFollower (st.slowMid, 32, 310, fs);

    st.k240 = std::exp (-1.0f / (0.24f * fs));
    st.k45 = std::exp (-1.0f / (0.045f * fs));
    st.k60 = std::exp (-1.0f / (0.06f * fs));
    st.k80 = std::exp (-1.0f / (0.08f * fs));
    st.k900 = std::exp (-1.0f / (0.9f * fs));

    for (float& s : st.lpS)
        s = 0;
    st.dcX1 = st.dcY1 = 0;
    for (int i = 0; i < 32; ++i)
        st.lineA[i] = st.lineB[i] = 0;
    st.writeA = st.writeB = 0;
    for (float& s : st.ap)
        s = 0;

    // Jumping to the targets avoids a glide from old values after a restart. The mono coefficient
    // is worked out again from the stored cutoff because it depends on the sample rate just set.
    for (int i = 0; i < 6; ++i)
        st.ctlV[i] = st.ctlT[i];
    st.macroV = st.macroT;
    st.rbV = st.rbT;
    st.monoFlagV = st.monoFlagT = st.cutoff > 0 ? 1.0f : 0.0f;
    st.monoCoefV = st.monoCoefT = monoCoefficientFor (st, st.cutoff);
    st.lpA[4] = st.lpA[5] = st.monoCoefV;

    st.p1 = st.p2 = 0;
    st.pL = st.pR = 1e-9f;
    st.pLR = 0;
    st.corr = 1;
    st.G = 1;
    st.published = 1;
}

inline void setTargets (State& st, const quorvane::dsp::ParameterSnapshot& p)
{
    const float controls[6] { p.width, p.harmonics, p.microDelay, p.depth, p.glue, p.rainbowAmount };
    for (int i = 0; i < 6; ++i)
        st.ctlT[i] = std::clamp (0.01f * controls[i], 0.0f, 1.0f);
    st.macroT = std::clamp (0.01f * p.orvalume, 0.0f, 1.0f);
    st.rbT = p.rainbow >= 0.5f ? 1.0f : 0.0f;

    float cutoff = 0;
    if (p.monoBelow >= 0.5f)
    {
        // Position 1 gives 20 Hz, 500.5 gives 20 * 25^0.5 = 100 Hz and 1000 gives 500 Hz.
        // Positions from 0.5 up to 1 fall slightly under 20 Hz and are lifted back to it.
        const float c = 20.0f * std::pow (25.0f, (p.monoBelow - 1.0f) / 999.0f);
        cutoff = c <= 0 ? 0.0f : std::min (500.0f, std::max (20.0f, c));
    }
    st.cutoff = cutoff;
    st.monoFlagT = cutoff > 0 ? 1.0f : 0.0f;
    st.monoCoefT = monoCoefficientFor (st, cutoff);
}

inline float clamp01 (float x) { return std::min (1.0f, std::max (0.0f, x)); }
inline float smooth (float x) { return x * x * (3 - 2 * x); }

inline float snapTowards (float s, float t, float k)
{
    const float n = s + (t - s) * k;
    return std::fabs (t - n) < 0.00001f ? t : n;
}

// The sample at w must already be written, since a delay under one sample interpolates against it.
// With w = 1 and d = 2.5, pos goes from -1.5 to 30.5 and the result lies halfway between slots 30
// and 31.
inline float delayRead (const float* buffer, unsigned int w, float d)
{
    float pos = (float) w - d;
    while (pos < 0)
        pos += 32;
    // Adding 32 to a tiny negative pos can round to exactly 32, which the remainder brings back to
    // slot 0.
    const unsigned int i0 = ((unsigned int) pos) % 32;
    const unsigned int i1 = i0 == 31 ? 0 : i0 + 1;
    const float frac = pos - std::floor (pos);
    return buffer[i0] + frac * (buffer[i1] - buffer[i0]);
}

// A first-order allpass: levels stay and only phase moves, provided c lies between -1 and 1. The
// update of s needs the new y, so the order is fixed. With c = 0.5 an impulse of 1 gives -0.5,
// 0.75, 0.375 and so on.
inline float allpass (float& s, float x, float c)
{
    const float y = s - c * x;
    s = x + c * y;
    return y;
}

// One sample, stages 1 to 12, in place. The input peak (stage 1) is the caller's business.
inline void step (State& st, float& L, float& R)
{
    const float fs = st.fsf;
    float* a = st.lpA;
    float* s = st.lpS;
    const float tb = std::tanh (0.075f);
    const float ks = 1.12f * (1 - tb * tb);
    const float T = std::tanh (1.035f);

    // Smoothing.
    st.macroV = st.macroV + (st.macroT - st.macroV) * (1 - st.k45);
    st.rbV = st.rbV + (st.rbT - st.rbV) * (1 - st.k60);
    for (int i = 0; i < 6; ++i)
        st.ctlV[i] = snapTowards (st.ctlV[i], st.ctlT[i], 1 - st.k45);
    st.monoFlagV = snapTowards (st.monoFlagV, st.monoFlagT, 1 - st.k45);
    st.monoCoefV = snapTowards (st.monoCoefV, st.monoCoefT, 1 - st.k45);
    a[4] = a[5] = st.monoCoefV;

    const float W = st.ctlV[0], H = st.ctlV[1], Md = st.ctlV[2], Dp = st.ctlV[3], Gl = st.ctlV[4],
                Ra = st.ctlV[5], Rb = st.rbV, Mf = st.monoFlagV;
    const float D = clamp01 (st.macroV);
    // The weights add up to 1, so drive spans 0 to 1 but rises slowly at first: D = 0.5 gives 0.06
    // + 0.0825 + 0.06875, about 0.211.
    const float drive = 0.12f * D + 0.33f * D * D + 0.55f * D * D * D;
    const float sD = smooth (D);

    const float M = (L + R) * 0.5f;
    const float S = (L - R) * 0.5f;

    // Side bands, level compensation, phase safety, effect amount.
    s[0] = a[0] * s[0] + (1 - a[0]) * S;
    s[1] = a[1] * s[1] + (1 - a[1]) * S;
    s[2] = a[2] * s[2] + (1 - a[2]) * S;
    s[3] = a[3] * s[3] + (1 - a[3]) * S;
    const float b0 = s[0], b1 = s[1] - s[0], b2 = s[2] - s[1], b3 = s[3] - s[2], b4 = S - s[3];
    const float e1 = follow (st.level, 0.35f * std::fabs (S) + 0.65f * std::fabs (M));
    const float x = clamp01 ((20 * std::log10 (e1 + 1e-7f) + 34) / 27);
    const float lc = 1.04f - 0.1f * smooth (x);

    float K = 1;
    // corr still holds the previous sample's result here. The second test overwrites the first, so
    // their order matters: at -0.5 K is first 0.75, then 0.4 + 0.35 * 0.667 = 0.633.
    if (st.corr < 0.05f)
        K = 0.75f + 0.25f * clamp01 ((st.corr + 0.25f) / 0.3f);
    if (st.corr < -0.25f)
        K = 0.4f + 0.35f * clamp01 ((st.corr + 1) / 0.75f);
    const float c = st.G > K ? st.k80 : st.k900;
    st.G = c * st.G + (1 - c) * K;
    const float G = st.G;
    // A scales width, harmonics, micro delay and depth alike, so with the macro at 0 these stages
    // leave the side unchanged apart from rounding.
    const float A = lc * drive * G;

    // Width.
    const float Sw = b0 * (1 - 0.985f * sD) + b1 * (1 + 0.18f * A * W) + b2 * (1 + 0.75f * A * W)
                   + b3 * (1 + 1.45f * A * W) + b4 * (1 + 0.8f * A * W);

    // Harmonic residue.
    const float y = (std::tanh (1.12f * Sw + 0.075f) - tb) / ks - Sw;
    const float h = y - st.dcX1 + st.dcR * st.dcY1;
    st.dcX1 = y;
    st.dcY1 = h;
    const float S2 = Sw + 0.024f * A * h * H;

    // Micro delay.
    st.p1 = st.p1 + 0.035f / fs;
    if (st.p1 >= 1)
        st.p1 = st.p1 - 1;
    const float sl = std::sin (2.0f * 3.14159265358979f * st.p1);
    const float dA = fs * (2e-5f + 1.3e-5f * (1 + sl));
    const float dB = fs * (5.4e-5f - 1.3e-5f * (1 + sl));
    const float hs = b3 + b4;
    st.lineA[st.writeA] = hs;
    const float yA = delayRead (st.lineA, st.writeA, dA);
    st.writeA = (st.writeA + 1) % 32;
    st.lineB[st.writeB] = hs;
    const float yB = delayRead (st.lineB, st.writeB, dB);
    st.writeB = (st.writeB + 1) % 32;
    const float S3 = S2 + 0.03f * A * (yA - yB) * Md;

    // Gates.
    const float e3 = follow (st.midPow, M * M);
    const float e4 = follow (st.sidePow, S * S);
    // Side level over mid level, with 0.06 to 0.52 mapped to 0 to 1. In silence the small terms
    // leave 1e-6 / 2e-6 = 0.5, so q is about 0.96 and the bloom stays almost shut.
    const float q = clamp01 ((std::sqrt (e4 + 1e-12f) / (std::sqrt (e3 + 1e-12f) + 1e-6f) - 0.06f) / 0.46f);
    const float e7 = follow (st.fastMid, std::fabs (M));
    const float e8 = follow (st.slowMid, std::fabs (M));
    // Marks attacks: u leaves 0 once the fast average exceeds the slow one by 8 percent. With 0.2
    // against 0.1 it is 0.092 / 0.118 = 0.78.
    const float u = clamp01 ((e7 - 1.08f * e8) / (e8 + 0.018f));
    const float v = clamp01 ((st.corr + 0.1f) / 0.55f);

    // Mid split and depth.
    s[6] = a[6] * s[6] + (1 - a[6]) * M;
    const float m1 = M - s[6];
    s[7] = a[7] * s[7] + (1 - a[7]) * m1;
    const float Mh = m1 - s[7];
    s[8] = a[8] * s[8] + (1 - a[8]) * Mh;
    s[9] = a[9] * s[9] + (1 - a[9]) * Mh;
    s[10] = a[10] * s[10] + (1 - a[10]) * Mh;
    const float mb1 = s[8], mb2 = s[9] - s[8], mb3 = s[10] - s[9], mb4 = Mh - s[10];
    const float Z = mb3 + 0.28f * mb4;
    st.p2 = st.p2 + 0.011f / fs;
    if (st.p2 >= 1)
        st.p2 = st.p2 - 1;
    const float sn = std::sin (2.0f * 3.14159265358979f * st.p2);
    const float cs = std::cos (2.0f * 3.14159265358979f * st.p2);
    const float X = b2 + 0.65f * b3;
    const float y0 = allpass (st.ap[0], X, 0.61f);
    const float S4 = S3 + (y0 - X) * (0.028f * A) * Dp;

    // Rainbow bloom.
    float y3 = allpass (st.ap[1], mb1, 0.72f + 0.012f * sn);
    y3 = allpass (st.ap[2], y3, 0.55f);
    y3 = allpass (st.ap[3], y3, 0.31f + 0.009f * cs);
    // Each band runs through two chains with different coefficients, and half their difference
    // feeds the bloom. At DC both chains pass the signal unchanged, so the difference cancels
    // there.
    float y6 = allpass (st.ap[4], mb1, -0.62f - 0.009f * cs);
    y6 = allpass (st.ap[5], y6, -0.28f);
    y6 = allpass (st.ap[6], y6, 0.18f - 0.012f * sn);
    float y9 = allpass (st.ap[7], mb2, 0.68f - 0.009f * cs);
    y9 = allpass (st.ap[8], y9, 0.42f);
    y9 = allpass (st.ap[9], y9, 0.15f + 0.012f * sn);
    float y12 = allpass (st.ap[10], mb2, -0.7f + 0.012f * sn);
    y12 = allpass (st.ap[11], y12, -0.36f);
    y12 = allpass (st.ap[12], y12, 0.24f + 0.009f * cs);
    float y15 = allpass (st.ap[13], Z, 0.52f + 0.009f * cs);
    y15 = allpass (st.ap[14], y15, 0.28f);
    y15 = allpass (st.ap[15], y15, -0.12f - 0.012f * sn);
    float y18 = allpass (st.ap[16], Z, -0.58f - 0.012f * sn);
    y18 = allpass (st.ap[17], y18, -0.22f);
    y18 = allpass (st.ap[18], y18, 0.34f + 0.009f * cs);
    const float Wb = 0.34f * (0.5f * (y3 - y6)) + 0.78f * (0.5f * (y9 - y12)) + 0.52f * (0.5f * (y15 - y18));
    const float e5 = follow (st.midBandPow, Mh * Mh);
    const float e6 = follow (st.bloomPow, Wb * Wb);
    // Raises the bloom to the level of Mh: 0.05 against 0.01 gives about 5. The limit of 8 matters
    // when the chains nearly cancel and Wb becomes tiny.
    const float norm = std::min (8.0f, std::sqrt (e5 + 1e-12f) / (std::sqrt (e6 + 1e-12f) + 1e-6f));
    const float tg = 1 - 0.58f * smooth (u);
    // The constant 0.12 lets the bloom work with the macro at 0. It closes as the side grows
    // against the mid (q) or as correlation falls to -0.1 (v).
    const float Rg = Rb * (0.12f + 0.18f * drive) * (1 - smooth (q)) * smooth (v);
    const float S5 = S4 + norm * Wb * (G * Rg * tg) * Ra;

    // Side trim and bass mono.
    const float S6 = S5 * (1 - 0.01f * drive);
    s[4] = a[4] * s[4] + (1 - a[4]) * S6;
    const float a1 = S6 - s[4];
    s[5] = a[5] * s[5] + (1 - a[5]) * a1;
    const float hp = a1 - s[5];
    // Either control alone reaches full bass mono, and two halves give 0.75. The filters above run
    // even at mix 0, so their memory is current when the stage fades in.
    const float mix = sD + (1 - sD) * Mf;
    const float Sf = S6 + mix * (hp - S6);

    // Recombination, glue, saturation.
    const float Lo = M + Sf, Ro = M - Sf;
    const float e2 = follow (st.outPeak, std::max (std::fabs (Lo), std::fabs (Ro)));
    // Reduction starts at -11 dB and grows by 0.065 dB per dB, so an e2 of 1 gives 0.715 dB; the
    // next line stops it at 0.85.
    const float over = 0.065f * std::max (0.0f, 20 * std::log10 (e2 + 1e-7f) + 11);
    const float gr = std::min (over, 0.85f);
    const float g = std::pow (10.0f, -gr * drive * Gl / 20);
    const float oa = g * Lo, ob = g * Ro;
    const float dm = 0.055f * drive; // the shipped chain's saturationBlendPerDrive
    // Dividing by T makes the curve meet the straight line at 0, 1 and -1. Between them it lies
    // further out: 0.5 becomes about 0.613, and the blend at full drive gives 0.506.
    const float Lf = oa + dm * (std::tanh (1.035f * oa) / T - oa);
    const float Rf = ob + dm * (std::tanh (1.035f * ob) / T - ob);

    // Correlation.
    st.pL = st.k240 * st.pL + (1 - st.k240) * Lf * Lf;
    st.pR = st.k240 * st.pR + (1 - st.k240) * Rf * Rf;
    st.pLR = st.k240 * st.pLR + (1 - st.k240) * Lf * Rf;
    st.corr = std::min (1.0f, std::max (-1.0f, st.pLR / (std::sqrt (st.pL * st.pR) + 1e-12f)));
    st.published = st.corr;

    L = Lf;
    R = Rf;
}
} // namespace quorvane::transcription
