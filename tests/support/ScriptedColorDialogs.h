#pragma once
// The colour dialog for window tests: each use answers with the next scripted
// colour (none = the user cancelled) and records the colour it started from.

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <vector>

#include "ui/common/ColorDialogs.h"

class ScriptedColorDialogs : public ColorDialogs {
public:
    // Installed as the process's dialog while it lives.
    explicit ScriptedColorDialogs(std::deque<std::optional<TColor>> answers = {}) : answers_(std::move(answers))
    {
        setColorDialogs(this);
    }
    ~ScriptedColorDialogs() override { setColorDialogs(nullptr); }

    std::optional<TColor> chooseColor(TColor initial) override
    {
        initialColours.push_back(initial);
        if (answers_.empty()) {
            ADD_FAILURE() << "unexpected colour dialog";
            return std::nullopt;
        }
        const std::optional<TColor> answer = answers_.front();
        answers_.pop_front();
        return answer;
    }

    std::vector<TColor> initialColours;

private:
    std::deque<std::optional<TColor>> answers_;
};
