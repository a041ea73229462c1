/*
 * Runs as a state machine that advance() moves on by one step. sequence_ holds the bands of the
 * current report page, output_ the output page being filled, instance_ the band being evaluated
 * and pending_ an evaluated band that waits for room. An empty sequence_ or output_ makes the next
 * step open a new one, so closing a page is enough to go on to the next. An evaluated band goes
 * through fit(), which places it, splits it or keeps it in pending_; closed pages gather in
 * result_.
 */
#include "reports/layer/ReportPreparation.h"

#include "platform/Exception.h"
#include "platform/LocalClock.h"
#include "platform/qt/DisplayFormat.h"
#include "reports/layer/ReportDataSet.h"
#include "reports/layer/ReportDefinition.h"
#include "reports/layer/ReportFormat.h"
#include "reports/layer/ReportHandler.h"
#include "reports/layer/ReportLanguage.h"
#include "reports/layer/TextLayout.h"

namespace {

// In report units. Heights are sums of doubles, so a band that fills the room exactly still counts
// as fitting.
constexpr double kEpsilon = 1e-6;

ReportHandler& handlerOf(const ReportDefinition& definition)
{
    if (!definition.handler) throw Exception("A report definition is prepared without its handler");
    return *definition.handler;
}

TDateTime dayOf(const LocalClock& clock)
{
    // Read once, at construction, so DATE stays the same on every page even when the preparation
    // runs past midnight. A stamp that can't be parsed gives 0.
    return displayformat::parseStamp(dateTimeText(clock.localNow())).value_or(0);
}

}  // namespace

ReportPreparation::ReportPreparation(ReportDefinition& definition, const Translator& translator,
                                     const ReportFormat& format, const LocalClock& clock)
    : definition_(definition),
      format_(format),
      today_(dayOf(clock)),
      evaluator_(handlerOf(definition), translator, definition.textDomain(),
                 [this](const QString& name) { return builtIn(name); })
{
    textlayout::traceArialSubstitute();
    result_.scaleNote = reportText(
        translator, "Impreso al %s %: las escalas en mm de esta hoja (mm/seg, mm/mV) miden el %s % de lo indicado.");
}

std::optional<QString> ReportPreparation::builtIn(const QString& name) const
{
    if (name == "PAGE#") return QString::number(pageNumber_);
    if (name == "DATE") return format_.shortDate(today_);
    return std::nullopt;
}

bool ReportPreparation::advance()
{
    if (finished_) return false;
    if (!started_) {
        started_ = true;
        definition_.handler->progressStart(0);
    }
    // Loops until a band is ready to evaluate: on the way it may place a pending rest, close pages
    // or go on to the next report page. The output page is opened before the sequence is asked for
    // a band, so a sequence with none still gives a page.
    while (!instance_) {
        if (!output_) {
            if (!sequence_ && !openNextPage()) {
                finished_ = true;
                definition_.handler->progressStop();
                return false;
            }
            openOutputPage();
        }
        startInstance();
    }
    // A cross-tab's instance is evaluated whole: its cells are small.
    PlacedBand evaluated;
    if (instance_->crossTab) {
        evaluated = evaluate(*instance_);
    } else {
        // While this returns true instance_ stays set, and the next call goes on with the same
        // band.
        if (evaluator_.step()) return true;
        evaluated = evaluator_.finish();
    }
    // Cleared so that the next call starts another band. fit() may also close the output page,
    // which that call then opens anew.
    instance_.reset();
    sequence_->printed();
    fit(std::move(evaluated));
    return true;
}

void ReportPreparation::run()
{
    while (advance()) {
    }
}

bool ReportPreparation::openNextPage()
{
    // The index moves before the lookup: 0 leads to page 1, and a null page ends the report.
    while (ReportPage* page = definition_.page(++pageIndex_)) {
        if (!page->visible) continue;
        sequence_ = std::make_unique<BandSequence>(*page, definition_);
        firstOutputPage_ = true;
        return true;
    }
    return false;
}

const ReportBand* ReportPreparation::bandOf(BandKind kind) const
{
    // The first visible band of the kind counts; further ones are not looked at.
    for (const auto& band : definition_.page(pageIndex_)->bands())
        if (band->kind() == kind && band->visible) return band.get();
    return nullptr;
}

void ReportPreparation::place(PlacedBand band, PreparedPage& page, double& y)
{
    for (PreparedItem& item : band.items) {
        // Items come placed relative to their band; y moves them to the band's place on the page.
        item.rect.translate(0, y);
        page.items.push_back(std::move(item));
    }
    y += band.height;
}

// A cross-tab's instance: the row heads left of the column range once, then the objects in
// the range once per column of the block, with the column set positioned on that column.
PlacedBand ReportPreparation::evaluate(const BandStep& step)
{
    if (!step.crossTab) return evaluator_.evaluate(*step.band);
    const double left = step.crossTab->columnLeft;
    const double width = step.crossTab->columnWidth;
    // An object belongs to the column by its left edge alone: with left 100 and width 50, edges
    // from 100 to just under 150 are in.
    const auto inRange = [&](const ReportObject& object) {
        return object.bounds.left() >= left - kEpsilon && object.bounds.left() < left + width - kEpsilon;
    };
    const auto outside = [&](const ReportObject& object) { return object.bounds.left() < left - kEpsilon; };
    PlacedBand placed = evaluator_.evaluate(*step.band, outside);
    ReportDataSet* columns = definition_.dataSet(step.crossTab->columnDataSet);
    for (int k = 0; k < step.columns; ++k) {
        // Counted from the first record for each column: with firstColumn 4, k = 1 makes five
        // moves, stands on the sixth record and is offset by one width.
        columns->first();
        for (int i = 0; i < step.firstColumn + k; ++i)
            columns->next();
        placed.addBeside(evaluator_.evaluate(*step.band, inRange, k * width));
    }
    return placed;
}

void ReportPreparation::openOutputPage()
{
    const ReportPage& page = *definition_.page(pageIndex_);
    OutputPage& out = output_.emplace(OutputPage{});
    out.page = PreparedPage{page.paperSizeMm(), page.orientation, page.marginsMm, {}};
    // Raised before the title and headers are evaluated, so PAGE# in them is this page's number.
    // It runs on across report pages.
    ++pageNumber_;
    const ReportBand* footer = bandOf(BandKind::PageFooter);
    out.bottom = page.contentSize().height() - (footer ? footer->height : 0);
    if (firstOutputPage_) {
        firstOutputPage_ = false;
        if (const ReportBand* title = bandOf(BandKind::ReportTitle))
            place(evaluator_.evaluate(*title), out.page, out.y);
    }
    const double titleHeight = out.y;
    if (const ReportBand* header = bandOf(BandKind::PageHeader)) place(evaluator_.evaluate(*header), out.page, out.y);
    const BandStep& repeated = sequence_->activeHeader();
    // When the waiting band is this header itself, repeating it here would print it twice.
    if (repeated.band && !(pending_ && pending_->band == repeated.band)) place(evaluate(repeated), out.page, out.y);
    out.bodyStart = out.y;
    // Later pages carry no title, so its height is given back: bottom 1000, title 100 and headers
    // 50 give a bodyStart of 150 but a freshRoom of 950.
    out.freshRoom = out.bottom - (out.bodyStart - titleHeight);
}

void ReportPreparation::startInstance()
{
    if (pending_) {
        // Moved out before fit(), which may fill pending_ again when the rest is still too tall
        // for this page.
        PlacedBand instance = std::move(*pending_);
        pending_.reset();
        fit(std::move(instance));
        return;
    }
    const BandStep step = sequence_->upcoming();
    if (!step.band) {
        closeOutputPage();
        // Without a sequence, advance() turns to the next report page.
        sequence_.reset();
        return;
    }
    // Breaks only when the body already holds something; on an empty body the same band would ask
    // for a new page again and again. It is not marked as printed here, so it comes up again on
    // the next page.
    if ((step.band->startNewPage || step.newPage) && output_->y > output_->bodyStart + kEpsilon) {
        closeOutputPage();
        return;
    }
    instance_ = step;
    if (!step.crossTab) evaluator_.begin(*step.band);
}

void ReportPreparation::fit(PlacedBand instance)
{
    OutputPage& out = *output_;
    const double room = out.bottom - out.y;
    if (instance.height <= room + kEpsilon) {
        place(std::move(instance), out.page, out.y);
        return;
    }
    // A band taller than a whole page breaks between lines even when it may not split:
    // moving it would not make it fit, and its end would be lost.
    if (instance.band->allowSplit || instance.height > out.freshRoom + kEpsilon) {
        // On success instance keeps the upper part and rest the remainder; without a value no cut
        // was made and the whole band is dealt with below.
        if (std::optional<PlacedBand> rest = instance.splitAt(room)) {
            place(std::move(instance), out.page, out.y);
            pending_ = std::move(rest);
            closeOutputPage();
            return;
        }
    }
    // Only a page with something in its body is left for a fresh one. Moving a band from an empty
    // body would repeat without end.
    if (out.y > out.bodyStart + kEpsilon) {
        pending_ = std::move(instance);
        closeOutputPage();
        return;
    }
    place(std::move(instance), out.page, out.y);  // nothing of it fits anywhere: it is clipped here
}

void ReportPreparation::closeOutputPage()
{
    OutputPage& out = *output_;
    if (const ReportBand* footer = bandOf(BandKind::PageFooter)) {
        // Measured from the content's foot, not from y, so the footer stays at the bottom of a
        // half-filled page.
        double footerTop = definition_.page(pageIndex_)->contentSize().height() - footer->height;
        place(evaluator_.evaluate(*footer), out.page, footerTop);
    }
    result_.pages.push_back(std::move(out.page));
    output_.reset();
    definition_.handler->progress(static_cast<int>(result_.pages.size()));
}
