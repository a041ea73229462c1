#pragma once
// The rule table that types a beat class no earlier class could lend its
// type to. Each rule names conditions that must all hold, some of them
// negated; the first rule that holds gives the type, and none gives type 4
// (other). The table never gives type 2 (F).
//
// The conditions, for a class c beside the normal class:
//   like normal    S > 0.95, S being the best similarity of c's template to
//                  the normal template over the leads that detected in both
//   unlike normal  0 < S < 0.8
//   regular RR     mean RR < 2.0 s and r2 > 0.95
//   premature      0 < r2 < 0.8
//   wide           W > 0.12 s, W being c's largest mean QRS width over its detecting leads
//   narrow         0 < W < 0.1 s
//   repeated       more than one member
//   frequent       more members than 0.01 × the beats of the beat list
// with r2 = mean RR / (mean RR - mean RR difference), 0 when that
// denominator is not above 0.

namespace labelRules {

struct ClassFigures {
    double similarityToNormal = 0;  // S
    double widthSec = 0;            // W
    double meanRRSec = 0;
    double r2 = 0;
    int memberCount = 0;
    int beatListCount = 0;
};

struct Conditions {
    bool likeNormal = false;
    bool unlikeNormal = false;
    bool regularRR = false;
    bool premature = false;
    bool wide = false;
    bool narrow = false;
    bool repeated = false;
    bool frequent = false;
};

struct Verdict {
    int rule = 0;  // 1..16, 0 when none held
    int basicType = 4;
};

inline constexpr int ruleCount = 16;

// mean RR / (mean RR - mean RR difference); 0 when the denominator is not above 0.
double rrRatio(double meanRRSec, double meanRRDifferenceSec);

Conditions conditionsOf(const ClassFigures& figures);
Verdict applyRules(const Conditions& conditions);

}  // namespace labelRules
