// nadrel-roomgen <folder>: writes the three room responses the plug-in embeds
// (room.wav, chamber.wav, hall.wav). The output depends on nothing but this program, so a
// build always embeds the same bytes.

#include "EarlyReflections.h"
#include "PcmWave.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

namespace
{
struct RoomFile
{
    const char* name;
    EarlyReflections::Design design;
};

// One row per size class. The slaps are the first wall bounces that stand out of the
// field; the larger the room, the later and the more prominent they are.
const RoomFile rooms[] = {
    { "room.wav", { 3360, 1.30, 3.6, 10.0, 10.0, { { 6.5, 1.0, -0.8 }, { 9.0, 0.6, 0.5 } }, 0.16, 3.1, 0.435, 0x526f6f6dull } },
    { "chamber.wav", { 4320, 1.35, 3.8, 9.0, 10.0, { { 7.5, 1.0, 0.85 }, { 12.0, 0.6, -0.6 }, { 17.0, 0.5, 0.7 } }, 0.20, 2.9, 0.435, 0x4368616dull } },
    { "hall.wav", { 5760, 1.45, 4.0, 8.0, 10.0, { { 9.0, 1.0, -0.9 }, { 14.5, 0.6, 0.6 }, { 22.0, 0.5, -0.7 }, { 31.0, 0.4, 0.4 } }, 0.28, 2.9, 0.435, 0x48616c6cull } },
};

// Trailing chunk size that gives the files their fixed sizes.
constexpr std::uint32_t junkBytes = 5758;

bool close (double value, double wanted) { return std::abs (value - wanted) <= 0.01 * wanted; }

// Refuses to write a file that misses its own design (a change to the generator that
// breaks the figures fails the build instead of shipping).
bool meetsDesign (const std::vector<std::vector<double>>& x, const EarlyReflections::Design& d, const char* name)
{
    double peak = 0.0, energy = 0.0;
    for (const auto& channel : x)
        for (auto v : channel)
        {
            const auto q = PcmWave::quantise24 (v);
            peak = std::max (peak, std::abs (q));
            energy += q * q;
        }
    if (close (peak, d.peak) && close (energy, d.energy))
        return true;
    std::fprintf (stderr, "nadrel-roomgen: %s misses its design: peak %.4f (want %.4f), energy %.4f (want %.4f)\n",
                  name, peak, d.peak, energy, d.energy);
    return false;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: nadrel-roomgen <output folder>\n");
        return 2;
    }

    for (const auto& room : rooms)
    {
        const auto stereo = EarlyReflections::synthesise (room.design);
        const std::vector<std::vector<double>> channels (stereo.begin(), stereo.end());
        if (! meetsDesign (channels, room.design, room.name))
            return 1;

        const auto bytes = PcmWave::encode24 (channels, static_cast<int> (EarlyReflections::sampleRate), junkBytes);
        const auto path = std::string (argv[1]) + "/" + room.name;
        std::ofstream file (path, std::ios::binary | std::ios::trunc);
        file.write (reinterpret_cast<const char*> (bytes.data()), static_cast<std::streamsize> (bytes.size()));
        if (! file)
        {
            std::fprintf (stderr, "nadrel-roomgen: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
