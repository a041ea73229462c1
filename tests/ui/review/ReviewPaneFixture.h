#pragma once
// The panes' tests: a fresh copy of the fixture study open in the real
// database over the window tests' settings, its files, a notifier that records
// every box, a save made to fail, the texts of a tree's rows and a click on a
// grid's cell, and the study's edits for the panes that edit it.

#include <gtest/gtest.h>

#include <QTest>
#include <QTreeWidget>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "classification/ClassificationSupport.h"
#include "classification/classes/BeatClassification.h"
#include "displays/BeatGrid.h"
#include "platform/Notifier.h"
#include "sample-studies/FixtureStudy.h"
#include "signal/files/FileTestSupport.h"
#include "storage/VclErgoDatabase.h"
#include "study/ErgoDatabase.h"
#include "study/ErgoStudy.h"
#include "study/StudyEdits.h"
#include "support/TraceLines.h"
#include "support/WindowTestSettings.h"
#include "ui/common/SaveFailure.h"

// Takes every box in place of the scripted notifier while it lives.
struct RecordingNotifier : Notifier {
    RecordingNotifier() { setNotifier(this); }
    ~RecordingNotifier() override { setNotifier(nullptr); }
    MessageAnswer showMessage(const std::string& text, MessageType, MessageButtons, const std::string& = {}) override
    {
        texts.push_back(text);
        return MessageAnswer::Ok;
    }
    std::vector<std::string> texts;
};

class ReviewPaneFixture : public ::testing::Test {
protected:
    ReviewPaneFixture()
    {
        writeWindowTestSettings();
        installBasicTypeLabels();
        database = std::make_unique<TVclErgoDatabase>();
        ergoDatabase = database.get();
        study = openFixtureStudy(*database);
    }

    ~ReviewPaneFixture() override
    {
        if (study != nullptr && database->isStudyOpen(study->getId())) database->closeStudy(study);
        ergoDatabase = nullptr;
    }

    // The path of one of the open study's files, by its extension (".class", ".beats").
    std::string studyFile(const char* extension) const
    {
        return database->getDataFolder() + "/" + QString::asprintf("%08d", study->getId()).toStdString() + extension;
    }

    // The basic type's display label and the subtype, added to the study's label list: with the
    // longest display label, the longest label a class can have with that subtype.
    std::string addLongestLabel(const char* subtype) const
    {
        int type = 0;
        for (int other = 1; other < TBeatClassification::basicTypeCount; ++other)
            if (std::strlen(TBeatClassification::getBasicTypeLabel(other)) >
                std::strlen(TBeatClassification::getBasicTypeLabel(type)))
                type = other;
        study->getBeatClassification()->addSubtypeLabel(type, subtype);
        return std::string(TBeatClassification::getBasicTypeLabel(type)) + "/" + subtype;
    }

    // Closes the study and opens it again from its files; study is null when it does not open.
    void reopenStudy()
    {
        const int id = study->getId();
        database->closeStudy(study);
        study = database->openStudy(id);
    }

    // Runs a beat edit whose save fails (the class file, rewritten whole, may not grow) and expects the
    // failure traced under the pane's unit and shown once with its reason and the edit taken back.
    void expectFailedSave(const char* unit, const std::function<void()>& edit)
    {
        const std::string classFile = studyFile(".class");
        TraceLines traced;
        RecordingNotifier boxes;
        setFileSizeLimit(std::filesystem::file_size(classFile) - 1);
        edit();
        setFileSizeLimit(RLIM_INFINITY);
        const std::string told =
            saveFailureText("No se pudo guardar el archivo '" + classFile + "': Archivo demasiado grande") +
            "\nEl cambio se ha deshecho.";
        EXPECT_EQ(boxes.texts, std::vector<std::string>{told});
        // The trace keeps the text's first line on the line it starts.
        EXPECT_TRUE(traced.has(std::string(unit) + ".Error al guardar: " + told.substr(0, told.find('\n'))));
    }

    // The edits of the study open now, as the review window hands them to its panes.
    StudyEdits& studyEdits()
    {
        if (!edits_ || &edits_->getStudy() != study) edits_ = std::make_unique<StudyEdits>(*study, *database);
        return *edits_;
    }

    std::unique_ptr<TVclErgoDatabase> database;
    TErgoStudy* study = nullptr;

private:
    std::unique_ptr<StudyEdits> edits_;
};

// Each row's texts of the columns, one text a row with the columns joined by "|".
inline std::vector<std::string> rowTexts(const QTreeWidget& tree, int columns)
{
    std::vector<std::string> rows;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        std::string row;
        for (int column = 0; column < columns; ++column)
            row += (column ? "|" : "") + tree.topLevelItem(i)->text(column).toStdString();
        rows.push_back(row);
    }
    return rows;
}

// A click on the grid's index-th shown cell, with the modifiers given.
inline void clickCell(BeatGrid& grid, int index, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const int size = grid.cellSize();
    const QPoint at((index % grid.columns()) * size + size / 2, (index / grid.columns()) * 2 * size + size);
    QTest::mouseClick(&grid, Qt::LeftButton, modifiers, at);
}
