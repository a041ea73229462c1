// The main of the tests of windows and controls: a QApplication (the tests
// run on Qt's offscreen platform) around GoogleTest.

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
