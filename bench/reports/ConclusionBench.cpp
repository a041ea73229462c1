// The conclusion and the phrase library on one core, offscreen: a library of
// 50 groups and 1000 phrases of about 1 kB of rich text each loaded into the
// model and saved; a second pane built over the loaded library; a 20 kB
// conclusion with bullets, colours and three fonts read and written; and a
// phrase inserted by a double click on the tree.
// Budgets: load 200 ms, save 200 ms, second pane 50 ms, read 5 ms, write 5 ms,
// insertion 20 ms.

#include <benchmark/benchmark.h>

#include <QStandardItem>
#include <QTextDocument>
#include <QTextEdit>
#include <QTreeView>

#include "../BenchDatabase.h"
#include "reports/codec/RtfComposer.h"
#include "reports/richtext/RtfReader.h"
#include "reports/richtext/RtfWriter.h"
#include "ui/review/FrameConclusionView.h"
#include "ui/review/FrameRichEdit.h"
#include "ui/review/PhraseLibrary.h"

namespace {

// A text of paragraphs in three fonts, with bold and coloured runs and every other paragraph a bullet,
// of about size bytes of rich text.
std::string richText(std::size_t size)
{
    RichText text;
    const char* fonts[] = {"Tahoma", "Liberation Serif", "DejaVu Sans"};
    for (int i = 0; rtf::compose(text).size() < size; ++i) {
        RichCharFormat plain;
        plain.font = fonts[i % 3];
        plain.halfPoints = 16 + 4 * (i % 3);
        RichCharFormat marked = plain;
        marked.bold = true;
        marked.color = 0xC00000;
        RichParagraph paragraph;
        paragraph.bullet = i % 2 == 1;
        paragraph.runs = {{plain, "Infradesnivel del segmento ST de "},
                          {marked, "2 mm"},
                          {plain, " en V4 a V6 durante la recuperación, con depresión ≥ 1 mm. "}};
        paragraph.endFormat = plain;
        text.paragraphs.push_back(paragraph);
    }
    return rtf::compose(text);
}

struct Library {
    Library() : bench(localTempFolder())
    {
        ergoDatabase = &bench.database();
        PhraseLibrary& library = phraseLibrary();
        library.loadPhrases();
        const QByteArray phrase = QByteArray::fromStdString(richText(1000));
        for (int g = 0; g < 50; ++g) {
            QStandardItem* group = library.addNode(nullptr);
            group->setText(QString("Grupo %1").arg(g));
            for (int p = 0; p < 20; ++p) {
                QStandardItem* node = library.addNode(group);
                node->setText(QString("Frase %1").arg(p));
                node->setData(phrase, PhraseLibrary::PhraseRole);
            }
        }
        library.savePhrases();
    }
    BenchDatabase bench;
};

Library& library()
{
    static Library shared;
    return shared;
}

void BM_PhraseLibraryLoaded(benchmark::State& state)
{
    library();
    for (auto _ : state)
        phraseLibrary().loadPhrases();
    state.counters["nodes"] = phraseLibrary().rowCount() * 21;
}
BENCHMARK(BM_PhraseLibraryLoaded)->Unit(benchmark::kMillisecond);

void BM_PhraseLibrarySaved(benchmark::State& state)
{
    library();
    for (auto _ : state)
        phraseLibrary().savePhrases();
}
BENCHMARK(BM_PhraseLibrarySaved)->Unit(benchmark::kMillisecond);

// The pane reads its study only when it is entered, which a pane never shown is not.
void BM_SecondPaneBuilt(benchmark::State& state)
{
    library();
    TFrameConclusionView first(nullptr, nullptr);
    for (auto _ : state)
        TFrameConclusionView second(nullptr, nullptr);
}
BENCHMARK(BM_SecondPaneBuilt)->Unit(benchmark::kMillisecond);

void BM_ConclusionRead(benchmark::State& state)
{
    const std::string conclusion = richText(20000);
    QTextDocument document;
    for (auto _ : state)
        RtfReader::read(conclusion, document);
    state.counters["bytes"] = static_cast<double>(conclusion.size());
}
BENCHMARK(BM_ConclusionRead)->Unit(benchmark::kMillisecond);

void BM_ConclusionWritten(benchmark::State& state)
{
    QTextDocument document;
    RtfReader::read(richText(20000), document);
    for (auto _ : state)
        benchmark::DoNotOptimize(RtfWriter::write(document));
}
BENCHMARK(BM_ConclusionWritten)->Unit(benchmark::kMillisecond);

void BM_PhraseInsertedByDoubleClick(benchmark::State& state)
{
    library();
    TFrameConclusionView pane(nullptr, nullptr);
    auto* tree = pane.findChild<QTreeView*>("tvPhrases");
    QTextEdit* conclusion = pane.findChild<TFrameRichEdit*>("frmConclusionEdit")->textControl();
    const QModelIndex phrase = phraseLibrary().item(10)->child(5)->index();
    tree->setCurrentIndex(phrase);
    for (auto _ : state) {
        state.PauseTiming();
        conclusion->setPlainText("Prueba ");
        conclusion->moveCursor(QTextCursor::End);
        state.ResumeTiming();
        emit tree->doubleClicked(phrase);
    }
}
BENCHMARK(BM_PhraseInsertedByDoubleClick)->Unit(benchmark::kMillisecond);

}  // namespace
