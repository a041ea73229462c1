#pragma once
// A long study, as a long stress test leaves it: Bruce with its last
// exercise stage held until the test lasts the minutes asked for (stages
// that would not fit dropped), its beats classified. The windows' and the
// report's benchmarks open it to see what a real study costs.

#include "sample-studies/FixtureStudy.h"

class TErgoDatabase;

// Imports the study into the database and answers its number. It is made at
// the first call in a build tree (some seconds) and kept there, in
// cache/long-study/ (an hour) or cache/long-study-<minutes>/, for every later
// run; a half-made one is made again. Throws Exception "fixture study:
// <reason>" when it cannot be made.
int importLongStudy(TErgoDatabase& database, int minutes = 60);

// The same for a study of five minutes (Bruce cut to one stage of each
// phase), kept in cache/five-minute-study/: what the benchmarks compare with
// the hour to show that no work grows with the recording.
int importFiveMinuteStudy(TErgoDatabase& database);

// How the long study of the minutes asked for is made: its recording and its protocol, "Bruce" held, for a
// benchmark that records the same test anew.
fixturestudy::StudyRecipe longStudyRecipe(int minutes);
