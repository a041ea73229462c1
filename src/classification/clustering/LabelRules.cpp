/*
 * Turns the measured figures of a beat class into a basic type. The figures are first reduced to
 * yes or no conditions, which are then held against an ordered table of rules, the first full
 * match deciding. Nothing is stored between calls, so the result depends on the arguments and the
 * constant table alone.
 */
#include "classification/clustering/LabelRules.h"

#include <array>

namespace labelRules {

namespace {

// A condition a rule asks for: held, or (negated) not held.
enum class Need { likeNormal, unlikeNormal, regularRR, premature, wide, narrow, repeated, frequent };

struct Term {
    Need need;
    bool negated = false;
};

// Slots past termCount hold a default Term, which reads as likeNormal, so termCount must equal the
// number of terms written or a rule would test too few or too many.
struct Rule {
    std::array<Term, 4> terms;
    int termCount;
    int basicType;
};

constexpr Term notTerm(Need need) { return {need, true}; }

using enum Need;

// Tried in order; the first rule whose terms all hold gives its type.
constexpr std::array<Rule, ruleCount> rules = {{
    {{{{regularRR}, {narrow}, {likeNormal}}}, 3, 0},
    {{{{repeated}, {premature}, {wide}, {unlikeNormal}}}, 4, 1},
    {{{{premature}, {narrow}, {likeNormal}}}, 3, 3},
    {{{{regularRR}, {narrow}, notTerm(unlikeNormal)}}, 3, 0},
    {{{{regularRR}, notTerm(wide), {likeNormal}}}, 3, 0},
    {{{{repeated}, {premature}, {wide}, notTerm(likeNormal)}}, 4, 1},
    {{{{repeated}, {premature}, notTerm(narrow), {unlikeNormal}}}, 4, 1},
    {{{{regularRR}, notTerm(wide), notTerm(unlikeNormal)}}, 3, 0},
    {{{notTerm(premature), notTerm(wide), {likeNormal}}}, 3, 0},
    {{{{premature}, {likeNormal}}}, 2, 3},
    {{{{repeated}, {premature}, {unlikeNormal}}}, 3, 1},
    {{{{repeated}, {premature}, {wide}}}, 3, 1},
    {{{{repeated}, {wide}, {unlikeNormal}}}, 3, 1},
    {{{{repeated}, notTerm(premature), {likeNormal}}}, 3, 0},
    {{{{repeated}, {regularRR}, notTerm(wide)}}, 3, 0},
    {{{{frequent}, {regularRR}}}, 2, 0},
}};

bool holds(const Conditions& c, Need need)
{
    switch (need) {
        case likeNormal:
            return c.likeNormal;
        case unlikeNormal:
            return c.unlikeNormal;
        case regularRR:
            return c.regularRR;
        case premature:
            return c.premature;
        case wide:
            return c.wide;
        case narrow:
            return c.narrow;
        case repeated:
            return c.repeated;
        case frequent:
            return c.frequent;
    }
    return false;
}

}  // namespace

// A mean of 0.6 s with a difference of -0.2 s gives 0.6 / 0.8 = 0.75. A denominator of 0 or less
// yields 0 instead of a division.
double rrRatio(double meanRRSec, double meanRRDifferenceSec)
{
    const double denominator = meanRRSec - meanRRDifferenceSec;
    return denominator > 0 ? meanRRSec / denominator : 0.0;
}

// Opposite conditions leave a gap where neither holds: a similarity of 0.9 or a width of 0.11 s
// sets neither side. A figure of 0 also fails the low side, which asks for more than 0. In a list
// of 1000 beats, frequent needs at least 11 members.
Conditions conditionsOf(const ClassFigures& f)
{
    Conditions c;
    c.likeNormal = f.similarityToNormal > 0.95;
    c.unlikeNormal = f.similarityToNormal > 0 && f.similarityToNormal < 0.8;
    c.regularRR = f.meanRRSec < 2.0 && f.r2 > 0.95;
    c.premature = f.r2 > 0 && f.r2 < 0.8;
    c.wide = f.widthSec > 0.12;
    c.narrow = f.widthSec > 0 && f.widthSec < 0.1;
    c.repeated = f.memberCount > 1;
    c.frequent = f.memberCount > 0.01 * f.beatListCount;
    return c;
}

// The rule number returned counts from 1. A class that is likeNormal and regularRR with a width of
// 0.11 s fails rules 1 to 4 and gets rule 5, type 0. If no rule fits, a default Verdict comes
// back.
Verdict applyRules(const Conditions& conditions)
{
    for (int r = 0; r < ruleCount; ++r) {
        const Rule& rule = rules[static_cast<std::size_t>(r)];
        bool all = true;
        for (int t = 0; t < rule.termCount && all; ++t) {
            const Term& term = rule.terms[static_cast<std::size_t>(t)];
            all = holds(conditions, term.need) != term.negated;
        }
        if (all) return {r + 1, rule.basicType};
    }
    return {};
}

}  // namespace labelRules
