#pragma once
// A fixture whose tests run in a process locale that writes "1,5": files must
// still get "1.5". It skips, saying so, where no such locale is installed.

#include <gtest/gtest.h>

#include <clocale>
#include <string>

class CommaLocaleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous_ = std::setlocale(LC_ALL, nullptr);
        for (const char* name : {"de_DE.UTF-8", "es_ES.UTF-8", "de_DE.utf8", "es_ES.utf8", "fr_FR.UTF-8"})
            if (std::setlocale(LC_ALL, name)) return;
        GTEST_SKIP() << "no comma-decimal locale is installed (see locale -a)";
    }
    void TearDown() override { std::setlocale(LC_ALL, previous_.c_str()); }

private:
    std::string previous_;
};
