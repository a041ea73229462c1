#pragma once
// The display benchmarks' main: Qt on its offscreen platform, then every
// benchmark the command line selects.

#include <benchmark/benchmark.h>

#include <QApplication>

inline int runOffscreenBenchmarks(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
