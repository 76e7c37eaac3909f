// SPDX-License-Identifier: MIT
// The sine and cosine of the twiddle seeds: within 1.5 ulp of a long double oracle, and the same
// bits on every machine (a checksum of their bit patterns over fixed arguments).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>

#include "base/trig.h"

namespace {

// |got - want| in units of the last place of the double nearest want.
long double ulps(double got, long double want) {
    const double nearest = static_cast<double>(want);
    const double a = std::fabs(nearest);
    const double spacing = a == 0 ? std::numeric_limits<double>::denorm_min()
                                  : std::nextafter(a, std::numeric_limits<double>::infinity()) - a;
    return std::fabs(static_cast<long double>(got) - want) / spacing;
}

void expect_close(double x) {
    double s, c;
    pi_agm::sin_cos(x, &s, &c);
    const long double lx = x;
    EXPECT_LE(ulps(s, sinl(lx)), 1.5L) << "sin x=" << x;
    EXPECT_LE(ulps(c, cosl(lx)), 1.5L) << "cos x=" << x;
}

// [0, pi/2): the double nearest pi/2 lies just below it, where the cosine is a zero crossing
// (tested below).
TEST(SinCos, WithinOneAndAHalfUlpOnTheFirstQuadrant) {
    constexpr int kSteps = 1 << 16;
    for (int i = 0; i < kSteps; ++i) expect_close(std::numbers::pi / 2 * i / kSteps);
    // Twiddle angles exactly: pi/2 over powers of two, and the multiples the stages restart at.
    for (int p = 2; p <= 22; ++p) {
        for (int k : {1, 2, 3, 63, 64, 65}) {
            if (k < (1 << p)) expect_close(k * (std::numbers::pi / 2) / (1 << p));
        }
    }
}

TEST(SinCos, WithinOneAndAHalfUlpOutsideIt) {
    for (double x : {-1e-300, -0.5, -1.0, -3.0, 2.0, 3.0, 4.5, 7.0, 10.0, 100.0, 1000.25, 12345.678,
                     0x1p19 * std::numbers::pi * 0.999}) {
        expect_close(x);
    }
}

// Near k pi/2 the function that crosses zero is small and the reduction's error is absolute:
// pi/2 is carried to 86 bits, so the error stays below k 2^-86 there (and relative bounds do not
// apply to a value of about 1e-16).
TEST(SinCos, AbsoluteErrorAtTheZeroCrossings) {
    for (int k : {1, 2, 3, 4, 8, 64, 1000, 100000}) {
        const double x = k * (std::numbers::pi / 2);
        double s, c;
        pi_agm::sin_cos(x, &s, &c);
        const long double lx = x;
        const long double bound = k * 0x1p-86L;
        EXPECT_LE(std::fabs(s - sinl(lx)), bound) << "k=" << k;
        EXPECT_LE(std::fabs(c - cosl(lx)), bound) << "k=" << k;
    }
}

TEST(SinCos, ZeroKeepsItsSign) {
    double s, c;
    pi_agm::sin_cos(0.0, &s, &c);
    EXPECT_EQ(s, 0.0);
    EXPECT_FALSE(std::signbit(s));
    EXPECT_EQ(c, 1.0);
}

// FNV-1a over the bit patterns of sin and cos at fixed arguments. The constant was recorded on
// x86-64; a machine, compiler or library that computed other bits fails here.
TEST(SinCos, SameBitsAsRecorded) {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    const auto mix = [&h](double v) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        for (int i = 0; i < 8; ++i) {
            h ^= (bits >> (8 * i)) & 0xff;
            h *= 0x100000001b3ULL;
        }
    };
    for (int i = -1000; i <= 20000; ++i) {
        double s, c;
        pi_agm::sin_cos(i * 0.000123456789, &s, &c);
        mix(s);
        mix(c);
    }
    for (int p = 1; p <= 22; ++p) {
        double s, c;
        pi_agm::sin_cos(std::numbers::pi / 2 / (1 << p), &s, &c);
        mix(s);
        mix(c);
    }
    constexpr std::uint64_t kRecorded = 0x35ead85aac66f4e2ULL;
    EXPECT_EQ(h, kRecorded) << std::hex << h;
}

// The step angles (pi/2) 2^-j come from a table made while compiling: the same bits as the series
// computes at run time, and their neighbours and negatives still go through the series.
TEST(SinCos, StepAnglesFromTheTableHaveTheSeriesBits) {
    double x = std::numbers::pi / 2;
    for (int j = 0; j < 70; ++j, x *= 0.5) {
        for (double y : {x, std::nextafter(x, 0.0), std::nextafter(x, 1.0), -x}) {
            double s, c, series_s, series_c;
            pi_agm::sin_cos(y, &s, &c);
            pi_agm::sin_cos_series(y, &series_s, &series_c);
            EXPECT_EQ(std::memcmp(&s, &series_s, sizeof s), 0) << "sin " << y << " j=" << j;
            EXPECT_EQ(std::memcmp(&c, &series_c, sizeof c), 0) << "cos " << y << " j=" << j;
        }
    }
}

} // namespace
