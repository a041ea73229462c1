#pragma once
// The main of a window benchmark: Qt's offscreen platform unless the caller chose one, one application object.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>

inline int runOffscreenBenchmarks(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
