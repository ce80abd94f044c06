#pragma once

#include "reverb/CombCharacter.h"
#include "reverb/PlateCharacter.h"
#include "reverb/ReverbCharDetail.h"

#include <string>
#include <variant>
#include <vector>

// A lean character prepared, handed its parameters and reset, as the host leaves it after a
// switch. Extra arguments go to the constructor (the plate's variant).
template <typename Engine, typename... Args>
Engine startedCharacter (double rate, int sizeClass, float size01, Args... constructorArgs)
{
    Engine e { constructorArgs... };
    e.prepare (rate);
    e.setParameters (sizeClass, size01, 6500.0f);
    e.reset();
    return e;
}

// The three lean characters behind one face, so a test can run the same case on each.
struct CharacterRig
{
    enum class Kind
    {
        cumulus,
        cirrus,
        stratus
    };

    static constexpr Kind all[] { Kind::cumulus, Kind::cirrus, Kind::stratus };

    static std::string name (Kind k)
    {
        return k == Kind::cumulus ? "Cumulus" : k == Kind::cirrus ? "Cirrus" : "Stratus";
    }

    // The host's loudness trims (dB) by size class, for the level report.
    static float hostTrimDb (Kind k, int sizeClass)
    {
        static constexpr float cirrus[] { 6.7f, 7.2f, 8.36f };
        static constexpr float cumulus[] { 15.11f, 13.52f, 13.8f };
        static constexpr float stratus[] { 5.26f, 8.94f, 7.86f };
        const auto* row = k == Kind::cumulus ? cumulus : k == Kind::cirrus ? cirrus : stratus;
        return row[sizeClass];
    }

    CharacterRig (Kind k, double rate) : kind (k), sampleRate (rate), engine (make (k))
    {
        std::visit ([rate] (auto& e) { e.prepare (rate); }, engine);
    }

    // Parameters as the host hands them over, then the host's reset on a switch.
    void start (int sizeClass, float size01, float dampingHz)
    {
        std::visit ([&] (auto& e) {
            e.setParameters (sizeClass, size01, dampingHz);
            e.reset();
        }, engine);
    }

    void process (std::vector<float>& left, std::vector<float>& right, int block = 512)
    {
        const auto n = static_cast<int> (left.size());
        for (int i = 0; i < n; i += block)
        {
            const auto len = std::min (block, n - i);
            std::visit ([&] (auto& e) { e.process (left.data() + i, right.data() + i, len); }, engine);
        }
    }

    // The decay the tables ask for: the size-class decay at this size times the engine's
    // decay multiplier (the multiplier scales the loop gains directly, so it scales RT60).
    float expectedDecay (int sizeClass, float size01) const
    {
        const auto& row = ReverbCharDetail::row (sizeClass);
        const auto cls = static_cast<size_t> (ReverbCharDetail::clampSizeClass (sizeClass));
        const auto multiplier = kind == Kind::cumulus ? ReverbCharDetail::rtMulComb[cls]
                                                      : ReverbCharDetail::rtMulPlate[cls][kind == Kind::cirrus ? 0 : 1];
        return ReverbCharDetail::decayTime (row, size01) * multiplier;
    }

    Kind kind;
    double sampleRate;
    std::variant<CombCharacter, PlateCharacter> engine;

private:
    static std::variant<CombCharacter, PlateCharacter> make (Kind k)
    {
        if (k == Kind::cumulus)
            return CombCharacter {};
        return PlateCharacter { k == Kind::cirrus ? 1 : 2 };
    }
};
