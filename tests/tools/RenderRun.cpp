/*
 * Test helpers that run external programs and inspect what they leave behind. Each command for the
 * renderer or ffmpeg is built from single-quoted arguments and run by shell(), which sends stdout
 * and stderr to temporary files and reads them back. formatFromHeader names a container from at
 * most its first 256 bytes. decode reads a whole file into per-channel float vectors through
 * SoundFileReader. levelDb gives the RMS level of a sample range.
 */
#include "RenderRun.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace
{
juce::String quoted (const juce::String& arg)
{
    // The quote is closed, an escaped quote is emitted and the quote reopened, so it's becomes
    // 'it'\''s' and the shell passes it as one word.
    return "'" + arg.replace ("'", "'\\''") + "'";
}

juce::String slurp (const juce::File& file)
{
    return file.existsAsFile() ? file.loadFileAsString() : juce::String();
}

// Runs a shell command line with stdout and stderr sent to files; returns the exit status.
int shell (const juce::String& command, juce::String& out, juce::String& err)
{
    const auto outFile = juce::File::createTempFile (".out");
    const auto errFile = juce::File::createTempFile (".err");
    // Stdin comes from /dev/null so a child that reads input cannot hang the test.
    const auto line = command + " >" + quoted (outFile.getFullPathName()) + " 2>" + quoted (errFile.getFullPathName()) + " </dev/null";
    const auto status = std::system (line.toRawUTF8());
    out = slurp (outFile);
    err = slurp (errFile);
    outFile.deleteFile();
    errFile.deleteFile();
    // A child ended by a signal has no exit code and reports -1.
    return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
}
} // namespace

Run runRenderer (const juce::StringArray& args)
{
    auto command = quoted (NADREL_RENDER_EXECUTABLE);
    for (const auto& arg : args)
        command << " " << quoted (arg);
    Run run {};
    run.status = shell (command, run.out, run.err);
    return run;
}

bool ffmpeg (const juce::StringArray& args)
{
    juce::String command ("ffmpeg -nostdin -loglevel error -y");
    for (const auto& arg : args)
        command << " " << quoted (arg);
    juce::String out, err;
    return shell (command, out, err) == 0;
}

juce::String formatFromHeader (const juce::File& file)
{
    juce::MemoryBlock head;
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return "unknown";
    // Short files give a shorter block, and at and contains check bounds against its real size
    // before each memcmp.
    in.readIntoMemoryBlock (head, 256);
    const auto* b = static_cast<const unsigned char*> (head.getData());
    auto at = [&] (size_t offset, const char* magic) {
        const auto length = std::strlen (magic);
        return head.getSize() >= offset + length && std::memcmp (b + offset, magic, length) == 0;
    };
    auto contains = [&] (const char* magic) {
        const auto length = std::strlen (magic);
        for (size_t i = 0; i + length <= head.getSize(); ++i)
            if (std::memcmp (b + i, magic, length) == 0)
                return true;
        return false;
    };

    // Bytes 4 to 7 hold the chunk size, so the form type sits at offset 8.
    if (at (0, "RIFF") && at (8, "WAVE"))
        return "wav";
    if (at (0, "RF64") && at (8, "WAVE"))
        return "rf64";
    if (at (0, "FORM") && (at (8, "AIFF") || at (8, "AIFC")))
        return "aiff";
    if (at (0, "fLaC"))
        return "flac";
    if (at (0, "OggS"))
        return contains ("OpusHead") ? "opus" : (contains ("vorbis") ? "vorbis" : "unknown");
    // Without an ID3 tag, an MPEG frame sync is 0xff followed by a byte with its top three bits
    // set, e.g. 0xfb.
    if (at (0, "ID3") || (head.getSize() >= 2 && b[0] == 0xff && (b[1] & 0xe0) == 0xe0))
        return "mp3";
    return "unknown";
}

juce::String Decoded::tag (int type) const
{
    for (const auto& [t, text] : tags)
        if (t == type)
            return text;
    return {};
}

Decoded decode (const juce::File& file)
{
    Decoded d;
    juce::String error;
    auto reader = SoundFileReader::open (file, error);
    // An unreadable file yields no channels, so frames() is 0 and sampleRate stays 0.
    if (reader == nullptr)
        return d;
    d.sampleRate = reader->sampleRate();
    d.depth = reader->depth();
    d.tags = reader->tags();
    d.channels.resize (static_cast<size_t> (reader->channels()));
    std::vector<std::vector<float>> block (d.channels.size(), std::vector<float> (4096));
    std::vector<float*> pointers;
    for (auto& channel : block)
        pointers.push_back (channel.data());
    for (;;)
    {
        const auto got = reader->read (pointers.data(), 4096);
        for (size_t ch = 0; ch < block.size(); ++ch)
            d.channels[ch].insert (d.channels[ch].end(), block[ch].begin(), block[ch].begin() + got);
        // A short read marks the end; a length that is an exact multiple of 4096 ends with one
        // read returning 0.
        if (got < 4096)
            break;
    }
    return d;
}

double levelDb (const std::vector<float>& samples, size_t from, size_t count)
{
    double sum = 0.0;
    const auto end = std::min (samples.size(), from + count);
    for (auto i = from; i < end; ++i)
        sum += static_cast<double> (samples[i]) * samples[i];
    // An empty range, or one starting past the end, divides by 1 and gives the floor value instead
    // of NaN.
    const auto n = static_cast<double> (end > from ? end - from : 1);
    // Mean square in dB with a 1e-30 floor, so silence gives -300 dB; a 0.5-amplitude sine has
    // mean square 0.125, about -9.03 dB.
    return 10.0 * std::log10 (sum / n + 1e-30);
}
