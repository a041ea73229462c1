#include "classification/analyses/TrigeminyAnalysis.h"

namespace {

// States: 0 no pattern, 1 N, 2 N N, 3 N N V, 4 N N V N, 5 N N V N N,
// 6 N N V N N V, then established: 7 an N expected after V N, 8 a V expected
// after V N N, 9 an N expected after N N V. Columns: normal, ventricular, other.
constexpr std::array<std::array<int, 3>, 10> transitions{{
    {1, 0, 0},
    {2, 0, 0},
    {2, 3, 0},
    {4, 0, 0},
    {5, 0, 0},
    {2, 6, 0},
    {7, 0, 0},
    {8, 0, 0},
    {2, 9, 0},
    {7, 0, 0},
}};
// What keeps the pattern going in each state; none before it is established.
constexpr int none = TBeatPatternAnalysis::noCategory;
constexpr int normal = TBeatPatternAnalysis::normal;
constexpr int ventricular = TBeatPatternAnalysis::ventricular;
constexpr std::array<int, 10> continuing{none, none, none, none, none, none, none, normal, ventricular, normal};

}  // namespace

TTrigeminyAnalysis::TTrigeminyAnalysis()
    : TBeatPatternAnalysis({transitions, continuing, 2, 2.0, 7}, "TRIGEMINY", "Cantidad total de trigeminismos",
                           "Cantidad total de trigeminismos por hora", "Trigeminismos")
{
}
