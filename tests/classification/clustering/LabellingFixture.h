#pragma once
// Classes of a shaped recording (ShapedRecording.h) in the system's class
// file, labelled by a classifier that only collects what it is given.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ShapedRecording.h"
#include "classification/ClassificationSupport.h"
#include "classification/classes/BeatClass.h"
#include "classification/classes/RawFileBeatClassification.h"
#include "classification/clustering/BeatClassificator.h"
#include "support/TempFolder.h"

class CollectingClassificator final : public TBeatClassificator {
public:
    void classify(const TBeat& beat, bool cluster) override { classified.emplace_back(beat.getId(), cluster); }

    std::vector<std::pair<int, bool>> classified;  // beat id, cluster flag
};

class LabellingFixture : public ::testing::Test {
protected:
    static constexpr int leads = 2;
    static constexpr int rateHz = 250;
    static constexpr int seconds = 200;

    // count beats made to one recipe; their ids.
    std::vector<int> addBeats(int count, const BeatRecipe& recipe)
    {
        std::vector<int> ids;
        for (int i = 0; i < count; ++i)
            ids.push_back(recording.addBeat(recipe));
        return ids;
    }
    // Regular narrow beats in no class: with 100 of them in the list a class
    // of one beat is not frequent, and a lone beat among them has regular
    // neighbours.
    void pad(int count = 100) { addBeats(count, BeatRecipe{Shape::narrow, 0.8, 0.8}); }

    // Writes the samples and opens the class file.
    void build()
    {
        recording.finish();
        classification = std::make_unique<TRawFileBeatClassification>(
            &recording.signal, &recording.beats, path().c_str(), TRawFileBeatClassification::createMode);
        classificator.setClassification(classification.get());
        classificator.start(&recording.beats, &recording.signal, nullptr);
    }

    TBeatClass& makeClass(int code, const std::vector<int>& ids)
    {
        TBeatClass* c = classification->createClass(code);
        for (const int id : ids)
            c->addBeat(id);
        return *c;
    }

    // The labelling entry of a class.
    const TBeatClassificator::ClassLabelling& entryOf(int code) const
    {
        for (const auto& entry : classificator.getLabelling())
            if (entry.code == code) return entry;
        ADD_FAILURE() << "class " << code << " was not labelled";
        static const TBeatClassificator::ClassLabelling none;
        return none;
    }

    const std::string& labelOf(int code) { return classification->getClass(code)->getLabel(); }
    int typeOf(int code) { return classification->getClass(code)->getBasicType(); }
    std::string path() const { return folder.file("00000001.class"); }

    BasicTypeLabelsInstalled labels;
    TempFolder folder;
    ShapedRecording recording{leads, rateHz, seconds};
    std::unique_ptr<TRawFileBeatClassification> classification;
    CollectingClassificator classificator;
};
