#include "classification/analyses/BigeminyAnalysis.h"

namespace {

// States: 0 no pattern, 1 N, 2 N V, 3 N V N, 4 N V N V, 5 established and a
// V expected, 6 established and an N expected. Columns: normal, ventricular, other.
constexpr std::array<std::array<int, 3>, 7> transitions{{
    {1, 0, 0},
    {1, 2, 0},
    {3, 0, 0},
    {1, 4, 0},
    {5, 0, 0},
    {1, 6, 0},
    {5, 0, 0},
}};
// What keeps the pattern going in each state; none before it is established.
constexpr int none = TBeatPatternAnalysis::noCategory;
constexpr int normal = TBeatPatternAnalysis::normal;
constexpr int ventricular = TBeatPatternAnalysis::ventricular;
constexpr std::array<int, 7> continuing{none, none, none, none, none, ventricular, normal};

}  // namespace

TBigeminyAnalysis::TBigeminyAnalysis()
    : TBeatPatternAnalysis({transitions, continuing, 1, 1.0, 5}, "BIGEMINY", "Cantidad total de bigeminismos",
                           "Cantidad total de bigeminismos por hora", "Bigeminismos")
{
}
