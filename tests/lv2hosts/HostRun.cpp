/*
 * Carries audio to the hosts and back and judges what they rendered. The signal from programme()
 * is written out through writeWave for a host to process, while renderReference puts the same
 * samples and settings through the VST3. matches then reads the host's file with readWave and
 * compares it with that reference frame by frame. The URI, the settings table and the programme
 * are function-local statics, built on first use, so references to them stay valid for the rest of
 * the tests. WAV fields are put together and taken apart byte by byte, lowest byte first, whatever
 * the machine's own byte order.
 */
#include "HostRun.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>

namespace quorvane::lv2hosts
{
namespace
{
void put16 (std::string& bytes, std::uint16_t v)
{
    bytes += static_cast<char> (v & 0xff);
    bytes += static_cast<char> (v >> 8);
}

void put32 (std::string& bytes, std::uint32_t v)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes += static_cast<char> ((v >> shift) & 0xff);
}

// Does no bounds check: the caller makes sure that four bytes follow `at`. The bytes 10 00 00 00
// (hex) give 16. Without the cast to unsigned char, a byte above 0x7f could turn negative and set
// all the higher bits.
std::uint32_t get32 (const std::string& bytes, std::size_t at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char> (bytes[at + static_cast<std::size_t> (i)]);
    return v;
}

std::uint16_t get16 (const std::string& bytes, std::size_t at)
{
    return static_cast<std::uint16_t> (static_cast<unsigned char> (bytes[at]) | (static_cast<unsigned char> (bytes[at + 1]) << 8));
}

constexpr std::uint16_t pcmInteger = 1, pcmFloat = 3, extensible = 0xfffe;
} // namespace

const std::string& pluginUri()
{
    static const std::string uri { QUORVANE_LV2_URI };
    return uri;
}

std::string lv2PathSetting() { return "LV2_PATH=" QUORVANE_TEST_LV2_PATH; }

::testing::AssertionResult installed (const std::string& program, const std::string& package)
{
    const char* path = std::getenv ("PATH");
    std::istringstream folders { path != nullptr ? path : "" };
    // Empty PATH entries are skipped, and an unset PATH gives no entries at all, so it ends in the
    // failure below.
    for (std::string folder; std::getline (folders, folder, ':');)
        if (! folder.empty() && access ((folder + "/" + program).c_str(), X_OK) == 0)
            return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << program << " is missing (Debian package " << package
                                         << "; scripts/setup.sh installs the test packages)";
}

const std::vector<Settings>& settingsTable()
{
    // The order matters: the Audacity test takes only the first row, while the file hosts run
    // through every row and number their outputs by it.
    static const std::vector<Settings> table {
        { "macro 70 with the rainbow bloom", { { "orvalume", 70.0f }, { "rainbow", 1.0f } } },
        { "every control under the macro moved",
          { { "orvalume", 45.5f }, { "rainbow", 1.0f }, { "width", 40.0f }, { "harmonics", 62.5f }, { "micro_delay", 25.0f }, { "depth", 80.0f }, { "glue", 30.0f }, { "rainbow_amount", 55.0f } } },
    };
    return table;
}

std::string number (float value)
{
    // A stream's default format keeps six significant digits and drops trailing zeros: 70.0f
    // becomes "70" and 62.5f "62.5".
    std::ostringstream text;
    text << value;
    return text.str();
}

void writeWave (const std::string& path, const Stereo& signal)
{
    const auto frames = static_cast<std::uint32_t> (signal.size());
    const std::uint32_t dataBytes = frames * 2 * 4;
    std::string bytes = "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the fmt chunk and 8 for
    // the data header make 36, plus the samples.
    put32 (bytes, 36 + dataBytes);
    bytes += "WAVEfmt ";
    put32 (bytes, 16);
    put16 (bytes, pcmFloat);
    put16 (bytes, 2);
    put32 (bytes, static_cast<std::uint32_t> (sampleRate));
    put32 (bytes, static_cast<std::uint32_t> (sampleRate) * 8);
    put16 (bytes, 8);
    put16 (bytes, 32);
    bytes += "data";
    put32 (bytes, dataBytes);
    for (std::uint32_t i = 0; i < frames; ++i)
        for (const float sample : { signal.left[i], signal.right[i] })
        {
            std::uint32_t bits = 0;
            std::memcpy (&bits, &sample, 4);
            put32 (bytes, bits);
        }
    // The temporary stream closes at the end of this statement, so the file is flushed before a
    // host opens it.
    std::ofstream { path, std::ios::binary }.write (bytes.data(), static_cast<std::streamsize> (bytes.size()));
}

// Walks the chunks until it has a usable data chunk. `problem` is written only on failure, so the
// caller passes it in empty and tests it afterwards.
Stereo readWave (const std::string& path, std::string& problem)
{
    std::ifstream file { path, std::ios::binary };
    const std::string bytes { std::istreambuf_iterator<char> { file }, std::istreambuf_iterator<char> {} };
    if (bytes.size() < 12 || bytes.compare (0, 4, "RIFF") != 0 || bytes.compare (8, 4, "WAVE") != 0)
    {
        problem = path + " is no WAV file (" + std::to_string (bytes.size()) + " bytes)";
        return {};
    }
    std::uint16_t format = 0, bits = 0;
    for (std::size_t at = 12; at + 8 <= bytes.size();)
    {
        const auto id = bytes.substr (at, 4);
        const std::size_t size = get32 (bytes, at + 4);
        const std::size_t body = at + 8;
        // A chunk may claim more bytes than the file holds; only those present are read. The
        // loop's condition keeps `body` within the file, so the subtraction can't wrap.
        const std::size_t available = std::min (size, bytes.size() - body);
        if (id == "fmt " && available >= 16)
        {
            format = get16 (bytes, body);
            if (format == extensible && available >= 26)
                format = get16 (bytes, body + 24); // the sub-format GUID starts with the format code
            bits = get16 (bytes, body + 14);
            if (get16 (bytes, body + 2) != 2 || ! ((format == pcmFloat && bits == 32) || (format == pcmInteger && bits == 16)))
            {
                problem = path + " is neither stereo 32-bit float nor 16-bit (format " + std::to_string (format) + ", "
                        + std::to_string (get16 (bytes, body + 2)) + " channels, " + std::to_string (bits) + " bits)";
                return {};
            }
        }
        else if (id == "data" && bits != 0)
        {
            const std::size_t sampleBytes = bits / 8u;
            // The division drops an incomplete last frame, which keeps sampleAt inside the
            // available bytes.
            const auto frames = available / (2 * sampleBytes);
            auto signal = testsignals::silence (frames);
            const auto sampleAt = [&] (std::size_t offset) {
                // 16-bit samples are scaled to -1 up to just below 1: -32768 gives -1.0 and 16384
                // gives 0.5.
                if (bits == 16)
                    return static_cast<float> (static_cast<std::int16_t> (get16 (bytes, offset))) / 32768.0f;
                const std::uint32_t word = get32 (bytes, offset);
                float sample = 0.0f;
                std::memcpy (&sample, &word, 4);
                return sample;
            };
            for (std::size_t i = 0; i < frames; ++i)
            {
                signal.left[i] = sampleAt (body + 2 * sampleBytes * i);
                signal.right[i] = sampleAt (body + 2 * sampleBytes * i + sampleBytes);
            }
            return signal;
        }
        // Chunks are padded to an even length, and the size doesn't count the pad byte: a body at
        // 20 with size 5 puts the next chunk at 26.
        at = body + size + (size & 1);
    }
    problem = path + " has no stereo samples";
    return {};
}

const Stereo& programme()
{
    static const Stereo signal = testsignals::programme (sampleRate, 3.0f);
    return signal;
}

std::string programmeFile (const std::string& folder)
{
    const auto path = folder + "/programme.wav";
    // A programme.wav already in the folder is used as it is, without a look at its content.
    if (! std::filesystem::exists (path))
        writeWave (path, programme());
    return path;
}

Stereo renderReference (const Settings& settings)
{
    auto reference = lv2test::renderVst3 (programme(), sampleRate, { { 0, settings.values } });
    // Else a host that drops the settings would match a reference that dropped them too.
    EXPECT_GT (testsignals::largestDifference (reference, programme()), 0.05f) << "the settings must reach the VST3's sound";
    // The expectation above is not fatal: it marks the test as failed but the render is still
    // returned, and callers check for an empty one themselves.
    return reference;
}

::testing::AssertionResult matches (const std::string& output, const Stereo& expected, float& largest)
{
    // Stays infinite when the file can't be read or has the wrong length, so the caller never
    // prints a small difference for a comparison that didn't take place.
    largest = INFINITY;
    std::string problem;
    const auto got = readWave (output, problem);
    if (! problem.empty())
        return ::testing::AssertionFailure() << problem;
    if (got.size() != expected.size())
        return ::testing::AssertionFailure() << output << " has " << got.size() << " frames, the VST3's render " << expected.size();

    largest = 0.0f;
    std::size_t firstBeyond = got.size(), beyond = 0;
    for (std::size_t i = 0; i < got.size(); ++i)
    {
        // The worse of the two channels stands for the frame, so a frame wrong in both counts
        // once.
        const auto difference = std::max (std::abs (got.left[i] - expected.left[i]), std::abs (got.right[i] - expected.right[i]));
        largest = std::max (largest, difference);
        if (difference > tolerance)
        {
            firstBeyond = std::min (firstBeyond, i);
            ++beyond;
        }
    }
    if (beyond == 0)
        return ::testing::AssertionSuccess();
    // Here `largest` is above the tolerance, so the logarithm never gets zero; 0.06 reads as about
    // -24.4 dB, and a first frame of 24000 as 0.5 s.
    return ::testing::AssertionFailure() << "differs from the VST3's render by up to " << largest << " (" << 20.0 * std::log10 (largest)
                                         << " dB); " << beyond << " of " << got.size() << " frames beyond " << tolerance
                                         << ", the first at " << static_cast<double> (firstBeyond) / sampleRate << " s";
}

std::string describe (const Outcome& outcome)
{
    std::ostringstream text;
    if (outcome.exited)
        text << "exit code " << outcome.exitCode;
    else if (outcome.signal != 0)
        text << "killed by signal " << outcome.signal;
    else
        text << "did not finish in time (or did not start)";
    text << "; its output:\n"
         << outcome.output;
    return text.str();
}
} // namespace quorvane::lv2hosts
