// The rule table that types a class no earlier class lends its type to: the
// bounds of each condition, the rule a set of conditions meets first, and
// the RR ratio the conditions read. The labelling of whole classifications
// is BeatClassificatorTest's.

#include "classification/clustering/LabelRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace label_rules_test {

namespace {

using labelRules::ClassFigures;
using labelRules::Conditions;

constexpr double up = std::numeric_limits<double>::infinity();
constexpr double down = -up;

// The nearest double to a bound on one side of it.
double past(double bound, double direction)
{
    return std::nextafter(bound, direction);
}

// Every bound is strict: the bound itself is outside, the nearest double on
// the inner side inside.
TEST(LabelRulesTest, EachConditionHoldsOnlyInsideItsBounds)
{
    struct Case {
        const char* what;
        ClassFigures figures;
        bool Conditions::*condition;
        bool holds;
    };
    const Case cases[] = {
        {"S at 0.95: not like normal", {.similarityToNormal = 0.95}, &Conditions::likeNormal, false},
        {"S just above 0.95: like normal", {.similarityToNormal = past(0.95, up)}, &Conditions::likeNormal, true},
        {"S at 0: not unlike normal", {.similarityToNormal = 0}, &Conditions::unlikeNormal, false},
        {"S just above 0: unlike normal", {.similarityToNormal = past(0, up)}, &Conditions::unlikeNormal, true},
        {"S just below 0.8: unlike normal", {.similarityToNormal = past(0.8, down)}, &Conditions::unlikeNormal, true},
        {"S at 0.8: not unlike normal", {.similarityToNormal = 0.8}, &Conditions::unlikeNormal, false},
        {"S negative: not unlike normal", {.similarityToNormal = -0.5}, &Conditions::unlikeNormal, false},

        {"mean RR just below 2 s: regular", {.meanRRSec = past(2.0, down), .r2 = 1}, &Conditions::regularRR, true},
        {"mean RR at 2 s: not regular", {.meanRRSec = 2.0, .r2 = 1}, &Conditions::regularRR, false},
        {"r2 at 0.95: not regular", {.meanRRSec = 1, .r2 = 0.95}, &Conditions::regularRR, false},
        {"r2 just above 0.95: regular", {.meanRRSec = 1, .r2 = past(0.95, up)}, &Conditions::regularRR, true},

        {"r2 at 0: not premature", {.r2 = 0}, &Conditions::premature, false},
        {"r2 just above 0: premature", {.r2 = past(0, up)}, &Conditions::premature, true},
        {"r2 just below 0.8: premature", {.r2 = past(0.8, down)}, &Conditions::premature, true},
        {"r2 at 0.8: not premature", {.r2 = 0.8}, &Conditions::premature, false},

        {"W at 0.12 s: not wide", {.widthSec = 0.12}, &Conditions::wide, false},
        {"W just above 0.12 s: wide", {.widthSec = past(0.12, up)}, &Conditions::wide, true},

        {"W at 0: not narrow", {.widthSec = 0}, &Conditions::narrow, false},
        {"W just above 0: narrow", {.widthSec = past(0, up)}, &Conditions::narrow, true},
        {"W just below 0.1 s: narrow", {.widthSec = past(0.1, down)}, &Conditions::narrow, true},
        {"W at 0.1 s: not narrow", {.widthSec = 0.1}, &Conditions::narrow, false},

        {"one member: not repeated", {.memberCount = 1}, &Conditions::repeated, false},
        {"two members: repeated", {.memberCount = 2}, &Conditions::repeated, true},

        {"1 of 100 beats: not frequent", {.memberCount = 1, .beatListCount = 100}, &Conditions::frequent, false},
        {"2 of 100 beats: frequent", {.memberCount = 2, .beatListCount = 100}, &Conditions::frequent, true},
        {"1 of 99 beats: frequent", {.memberCount = 1, .beatListCount = 99}, &Conditions::frequent, true},
        {"no members, no beats: not frequent", {}, &Conditions::frequent, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(labelRules::conditionsOf(c.figures).*c.condition, c.holds) << c.what;
}

// Each rule on the conditions it names, with what it needs besides to be the
// first that holds. Rules 8 to 16 can hold alone. Rules 1 to 7 cannot: their
// conditions always meet a later rule too, named beside them, so their cases
// show that the earlier rule decides. Rule 12 never decides: its conditions
// meet rule 6 when not like normal and rule 10 when like normal.
TEST(LabelRulesTest, TheFirstRuleThatHoldsGivesTheType)
{
    struct Case {
        const char* what;
        Conditions conditions;
        int rule;
        int basicType;
    };
    const Case cases[] = {
        {"rule 1 (4, 5, 8, 9 too)", {.likeNormal = true, .regularRR = true, .narrow = true}, 1, 0},
        {"rule 2 (6, 7, 11, 12, 13 too)",
         {.unlikeNormal = true, .premature = true, .wide = true, .repeated = true},
         2,
         1},
        {"rule 3 (10 too)", {.likeNormal = true, .premature = true, .narrow = true}, 3, 3},
        {"rule 4 (8 too)", {.regularRR = true, .narrow = true}, 4, 0},
        {"rule 5 (8, 9 too)", {.likeNormal = true, .regularRR = true}, 5, 0},
        {"rule 6 (12 too)", {.premature = true, .wide = true, .repeated = true}, 6, 1},
        {"rule 7 (11 too)", {.unlikeNormal = true, .premature = true, .repeated = true}, 7, 1},
        {"rule 8 alone", {.regularRR = true}, 8, 0},
        {"rule 9 alone", {.likeNormal = true}, 9, 0},
        {"rule 10 alone", {.likeNormal = true, .premature = true}, 10, 3},
        {"rule 11 alone", {.unlikeNormal = true, .premature = true, .narrow = true, .repeated = true}, 11, 1},
        {"rule 13 alone", {.unlikeNormal = true, .wide = true, .repeated = true}, 13, 1},
        {"rule 14 alone", {.likeNormal = true, .wide = true, .repeated = true}, 14, 0},
        {"rule 15 alone", {.unlikeNormal = true, .regularRR = true, .repeated = true}, 15, 0},
        {"rule 16 alone", {.regularRR = true, .wide = true, .frequent = true}, 16, 0},

        // Overlaps where the later rule would give another type.
        {"rule 12's conditions, like normal: rule 10 first",
         {.likeNormal = true, .premature = true, .wide = true, .repeated = true},
         10,
         3},
        {"rule 13 before rule 16",
         {.unlikeNormal = true, .regularRR = true, .wide = true, .repeated = true, .frequent = true},
         13,
         1},

        {"no condition", {}, 0, 4},
        {"frequent without a regular RR", {.frequent = true}, 0, 4},
        {"wide and repeated, neither like nor unlike normal, RR neither regular nor premature",
         {.wide = true, .repeated = true},
         0,
         4},
    };
    for (const Case& c : cases) {
        const labelRules::Verdict verdict = labelRules::applyRules(c.conditions);
        EXPECT_EQ(verdict.rule, c.rule) << c.what;
        EXPECT_EQ(verdict.basicType, c.basicType) << c.what;
    }
}

TEST(LabelRulesTest, NoSetOfConditionsGivesTypeF)
{
    for (unsigned set = 0; set < 256; ++set) {
        const auto has = [set](unsigned bit) { return (set >> bit & 1) != 0; };
        const Conditions conditions{has(0), has(1), has(2), has(3), has(4), has(5), has(6), has(7)};
        const labelRules::Verdict verdict = labelRules::applyRules(conditions);
        EXPECT_NE(verdict.basicType, 2) << set;
        EXPECT_EQ(verdict.rule == 0, verdict.basicType == 4) << set;
    }
}

// r2 = mean RR / (mean RR - mean RR difference), 0 when the denominator is not above 0.
TEST(LabelRulesTest, RRRatio)
{
    struct Case {
        double meanRRSec;
        double meanRRDifferenceSec;
        double r2;
    };
    const Case cases[] = {
        {0.6, -0.2, 0.75}, {0.8, 0, 1}, {0.8, 0.2, 0.8 / 0.6}, {0.6, 0.6, 0}, {0.6, 0.7, 0}, {0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(labelRules::rrRatio(c.meanRRSec, c.meanRRDifferenceSec), c.r2)
            << c.meanRRSec << " " << c.meanRRDifferenceSec;
}

}  // namespace

}  // namespace label_rules_test
