/*
 * Turns one report band into a PlacedBand of prepared items with their text laid out and their
 * heights final. begin picks and sorts the objects, step announces them to the handler and copies
 * them, reading a view's data part by part, and finish breaks the texts into lines, moves objects
 * down below grown ones and sets the drawing order. They share one Instance, so they must run in
 * that order, with finish called once step has returned false; evaluate does it all in one go.
 * Positions stay relative to the band, apart from the horizontal offset dx.
 */
#include "reports/layer/BandEvaluator.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextLayout>
#include <algorithm>
#include <map>
#include <numeric>

#include "platform/Translator.h"
#include "reports/layer/LineObject.h"
#include "reports/layer/PictureObject.h"
#include "reports/layer/ReportBand.h"
#include "reports/layer/ReportHandler.h"
#include "reports/layer/RichTextObject.h"
#include "reports/layer/ShapeObject.h"
#include "reports/layer/TextLayout.h"
#include "trace/Traza.h"

namespace {

// The room a text keeps from its bounds, in report units.
constexpr double kGapX = 2;
constexpr double kGapY = 1;
// Absorbs rounding in the sums of coordinates, so that an object starting right at another's
// bottom edge counts as below it.
constexpr double kEpsilon = 1e-6;

// The working record of one object between add and finish. The item is what ends up in the
// PlacedBand; the rest serves the layout.
struct Evaluated {
    const ReportObject* object = nullptr;
    PreparedItem item;
    QString text;  // texts: the evaluated text
    // Filled by finish for texts, one entry for each paragraph with its broken lines.
    std::vector<std::vector<textlayout::Line>> paragraphs;
    // Top and bottom of each line, measured from the item's own top, so they stay right when the
    // item is moved later.
    std::vector<std::pair<double, double>> lines;
    // How much taller than its designed bounds the item became; objects below it move down by
    // this.
    double growth = 0;
};

PreparedItem itemOf(const ReportObject& object)
{
    // The empty shape only fills the content until add sets the real one. A rich text without a
    // document keeps it.
    return {object.name, object.bounds, object.frame, object.fill, PreparedShape{}};
}

std::vector<std::pair<double, double>> documentLines(const QTextDocument& document)
{
    std::vector<std::pair<double, double>> lines;
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // A line's y counts from its block, so the block's top is added: a line at y 12 and 10
        // high in a block at 30 runs from 42 to 52.
        const double blockTop = layout->blockBoundingRect(block).top();
        const QTextLayout* text = block.layout();
        for (int i = 0; i < text->lineCount(); ++i) {
            const QTextLine line = text->lineAt(i);
            lines.emplace_back(blockTop + line.y(), blockTop + line.y() + line.height());
        }
    }
    return lines;
}

void prepareDocument(const RichTextObject& object, Evaluated& evaluated)
{
    if (!object.document) return;
    // Works on a copy, because the device and width set below would otherwise change the report
    // object's own document.
    std::shared_ptr<QTextDocument> copy(object.document->clone());
    // Device and width both decide where lines break, so they are set before the height is read.
    copy->documentLayout()->setPaintDevice(&textlayout::unitDevice());
    copy->setTextWidth(object.bounds.width());
    const double height = copy->size().height();
    // The item only grows; a document shorter than its bounds leaves them as designed.
    if (height > object.bounds.height()) {
        evaluated.growth = height - object.bounds.height();
        evaluated.item.rect.setHeight(height);
    }
    evaluated.lines = documentLines(*copy);
    // Comes last because the move empties the local pointer that the lines above are read from.
    evaluated.item.content = PreparedRichText{std::move(copy), 0};
}

double paragraphHeight(const std::vector<textlayout::Line>& lines)
{
    double height = 0;
    for (const textlayout::Line& line : lines)
        height += line.height;
    return height;
}

// Places the lines of a text inside its item and grows the item to them.
void layOutText(const TextObject& object, Evaluated& evaluated, const std::vector<double>* groupPitches)
{
    // Throws if the content isn't a PreparedText; finish calls this for text objects only, whose
    // content add has set.
    PreparedText& text = std::get<PreparedText>(evaluated.item.content);
    QRectF& rect = evaluated.item.rect;
    // Only a rotation of 90 counts as turned. Turned text doesn't grow its item in either
    // direction.
    const bool upright = object.rotation != 90;
    double width = 0;
    double y = kGapY;
    for (std::size_t p = 0; p < evaluated.paragraphs.size(); ++p) {
        double lineTop = y;
        for (const textlayout::Line& line : evaluated.paragraphs[p]) {
            // The line's width waits in x until the item's final width is known.
            text.lines.push_back({line.text, QPointF(line.width, lineTop), line.height});
            lineTop += line.height;
            width = std::max(width, line.width);
        }
        // In a line group each paragraph takes the height of the tallest one at its index. If one
        // text has 10 units in its first paragraph and its neighbour 30, the second paragraph
        // starts at 1 + 30 = 31 in both.
        y = groupPitches ? y + (*groupPitches)[p] : lineTop;
    }
    const double contentHeight = y + kGapY;
    const double contentWidth = width + 2 * kGapX;
    if (object.growWidth && upright && contentWidth > rect.width()) {
        const double more = contentWidth - rect.width();
        // The aligned edge stays where it was designed: a right-aligned item from 100 to 150 that
        // needs 70 units then runs from 80 to 150, and a centred one grows by half on each side.
        if (object.alignment == TextAlignment::Right)
            rect.setLeft(rect.left() - more);
        else if (object.alignment == TextAlignment::Center)
            rect.adjust(-more / 2, 0, more / 2, 0);
        else
            rect.setWidth(contentWidth);
    }
    // In a line group the content height includes the shared paragraph heights, so a short text
    // can grow because of a taller neighbour.
    if (object.growHeight && upright && contentHeight > rect.height()) {
        evaluated.growth = contentHeight - rect.height();
        rect.setHeight(contentHeight);
    }
    // For turned text the lines run along the item's height, so the two sides swap roles.
    const double boxWidth = upright ? rect.width() : rect.height();
    const double boxHeight = upright ? rect.height() : rect.width();
    // Text taller than its box starts at the top and isn't pushed above it.
    const double down = object.verticalCenter ? std::max(0.0, (boxHeight - contentHeight) / 2) : 0;
    for (PlacedLine& line : text.lines) {
        // Takes back the width parked in x before the real position overwrites it. This needs the
        // final box width, hence the second pass.
        const double lineWidth = line.topLeft.x();
        double x = kGapX;
        if (object.alignment == TextAlignment::Right) x = boxWidth - kGapX - lineWidth;
        if (object.alignment == TextAlignment::Center) x = (boxWidth - lineWidth) / 2;
        line.topLeft = QPointF(x, line.topLeft.y() + down);
        // The lines of turned text don't lie across the page, so they give no vertical extents.
        if (upright) evaluated.lines.emplace_back(line.topLeft.y(), line.topLeft.y() + line.height);
    }
}

}  // namespace

// builtIn must hold a callable: substitute calls it for each plain bracketed name, and an empty
// std::function would throw.
BandEvaluator::BandEvaluator(ReportHandler& handler, const Translator& translator, QString textDomain,
                             std::function<std::optional<QString>(const QString&)> builtIn)
    : handler_(handler), translator_(translator), textDomain_(std::move(textDomain)), builtIn_(std::move(builtIn))
{
}

// Replaces each [name] by its value, asking the built-in variables before the handler, so a
// built-in name can't be overridden by a report.
QString BandEvaluator::substitute(const QString& text)
{
    QString result;
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype open = text.indexOf('[', at);
        const qsizetype close = open < 0 ? -1 : text.indexOf(']', open + 1);
        // With no opening bracket left, or one that is never closed, the rest of the text is
        // copied as it stands.
        if (close < 0) {
            result += QStringView(text).mid(at);
            break;
        }
        result += QStringView(text).mid(at, open - at);
        const QString name = text.mid(open + 1, close - open - 1);
        // Moved on before the checks below, since the continue would otherwise find the same
        // bracket again without end.
        at = close + 1;
        // A second opening bracket inside means this isn't a plain variable: "[a[b]" is printed
        // unchanged, and the inner b isn't looked up either.
        if (name.contains('[')) {
            result += QStringView(text).mid(open, close - open + 1);
            continue;
        }
        std::optional<QString> value = builtIn_(name);
        if (!value) value = handler_.getValue(name);
        // The set remembers the name, so a variable used in many texts or bands is logged once by
        // this evaluator.
        if (!value && unanswered_.insert(name).second)
            Traza::instancia()->imprimir("Informe: la variable [" + name.toStdString() + "] no tiene valor");
        // The value goes straight to the result and isn't scanned again, so brackets inside a
        // value print as they are.
        result += value.value_or(QString());
    }
    return result;
}

// The state of the band being evaluated. It points to the band and its objects without owning
// them, so they must stay in place until finish.
struct BandEvaluator::Instance {
    const ReportBand* band = nullptr;
    double dx = 0;
    std::vector<ReportObject*> order;
    std::size_t next = 0;           // the next object to announce
    ReportView* reading = nullptr;  // announced, its data still being read
    std::vector<Evaluated> evaluated;
};

// Defined here, where Instance is a complete type, because destroying the pointer to it needs
// that.
BandEvaluator::~BandEvaluator() = default;

PlacedBand BandEvaluator::evaluate(const ReportBand& band, const std::function<bool(const ReportObject&)>& which,
                                   double dx)
{
    begin(band, which, dx);
    while (step()) {
    }
    return finish();
}

void BandEvaluator::begin(const ReportBand& band, const std::function<bool(const ReportObject&)>& which, double dx)
{
    // Starting a band drops one that was begun and not finished.
    instance_ = std::make_unique<Instance>();
    instance_->band = &band;
    instance_->dx = dx;
    std::vector<ReportObject*>& order = instance_->order;
    for (const auto& object : band.objects())
        if (!which || which(*object)) order.push_back(object.get());
    // Top to bottom, then left to right. This is the order of the handler's beforePrint calls, and
    // finish relies on it to find the objects above each one. Equal positions keep the band's
    // order.
    std::stable_sort(order.begin(), order.end(), [](const ReportObject* a, const ReportObject* b) {
        if (a->bounds.top() != b->bounds.top()) return a->bounds.top() < b->bounds.top();
        return a->bounds.left() < b->bounds.left();
    });
}

// Does a stretch of work and returns true while there may be more. Plain objects are handled in a
// row within one call; a view with unread data makes the call return after a part, so the caller
// can do other things in between.
bool BandEvaluator::step()
{
    Instance& instance = *instance_;
    while (true) {
        if (ReportView* view = instance.reading) {
            view->readPart();
            if (view->hasPartToRead()) return true;
            instance.reading = nullptr;
            add(*view);
            // The view is complete and copied; the result says whether other objects still wait.
            return instance.next < instance.order.size();
        }
        if (instance.next == instance.order.size()) return false;
        ReportObject& object = *instance.order[instance.next++];
        handler_.beforePrint(object);
        // Checked after beforePrint, so the handler can still show or hide the object. A hidden
        // one gets no record and thus pushes nothing down.
        if (!object.visible) continue;
        // Copied once its data are whole.
        auto* view = object.kind() == ReportObjectKind::View ? static_cast<ReportView*>(&object) : nullptr;
        // A view with nothing left to read is copied at once, like the other kinds.
        if (view && view->hasPartToRead())
            instance.reading = view;
        else
            add(object);
    }
}

void BandEvaluator::add(ReportObject& object)
{
    Evaluated& e = instance_->evaluated.emplace_back();
    e.object = &object;
    e.item = itemOf(object);
    switch (object.kind()) {
        case ReportObjectKind::Text: {
            const auto& text = static_cast<const TextObject&>(object);
            // Translated before the variables are filled in, because the catalogue is searched by
            // the text with its [names]; with the values in place it wouldn't be found.
            const QString source =
                QString::fromStdString(translator_.translate(textDomain_.toStdString(), text.text.toStdString()));
            e.text = substitute(source);
            // The list of lines stays empty until layOutText fills it in finish.
            e.item.content = PreparedText{text.font, text.color, text.rotation, {}};
            break;
        }
        case ReportObjectKind::Picture:
            e.item.content = PreparedPicture{static_cast<const PictureObject&>(object).image};
            break;
        case ReportObjectKind::Shape: {
            const auto& shape = static_cast<const ShapeObject&>(object);
            e.item.content = PreparedShape{shape.shapeFill, shape.shapeColor, shape.lineWidth};
            break;
        }
        case ReportObjectKind::Line: {
            const auto& line = static_cast<const LineObject&>(object);
            e.item.content = PreparedRule{line.vertical, line.lineWidth, line.color};
            break;
        }
        case ReportObjectKind::RichText:
            prepareDocument(static_cast<const RichTextObject&>(object), e);
            break;
        case ReportObjectKind::View:
            // The prepared page gets its own clone, so that filling the same view again for a
            // later print leaves this one as it is.
            e.item.content = PreparedView{std::shared_ptr<ReportView>(static_cast<ReportView&>(object).clone())};
            break;
    }
}

PlacedBand BandEvaluator::finish()
{
    // Takes the state away, so step and finish need a new begin before they can be called again.
    const std::unique_ptr<Instance> instance = std::move(instance_);
    const ReportBand& band = *instance->band;
    const double dx = instance->dx;
    std::vector<Evaluated>& evaluated = instance->evaluated;

    // Texts: break the lines, then keep the lines of each line group level.
    std::map<QString, std::vector<double>> pitches;
    for (Evaluated& e : evaluated) {
        if (e.object->kind() != ReportObjectKind::Text) continue;
        const auto& text = static_cast<const TextObject&>(*e.object);
        // Turned text wraps along the item's height.
        const double box = text.rotation == 90 ? text.bounds.height() : text.bounds.width();
        // The width is what remains between the two gaps, and 0 is passed for text that doesn't
        // wrap. The lower limit of 1 keeps a box narrower than the gaps from reaching 0 or below.
        e.paragraphs = textlayout::paragraphs(e.text, text.font, text.wordWrap ? std::max(1.0, box - 2 * kGapX) : 0);
        if (text.lineGroup.isEmpty()) continue;
        std::vector<double>& group = pitches[text.lineGroup];
        // Only ever lengthens the list, so a text with fewer paragraphs doesn't cut off those of
        // its neighbours.
        group.resize(std::max(group.size(), e.paragraphs.size()), 0.0);
        for (std::size_t p = 0; p < e.paragraphs.size(); ++p)
            group[p] = std::max(group[p], paragraphHeight(e.paragraphs[p]));
    }
    // A second pass, because a group's paragraph heights are known only after the first has seen
    // its last text.
    for (Evaluated& e : evaluated) {
        if (e.object->kind() != ReportObjectKind::Text) continue;
        const auto& text = static_cast<const TextObject&>(*e.object);
        layOutText(text, e, text.lineGroup.isEmpty() ? nullptr : &pitches[text.lineGroup]);
    }

    // Objects below a grown one move down with it, unless they stay put.
    std::vector<double> shifts(evaluated.size(), 0.0);
    for (std::size_t i = 0; i < evaluated.size(); ++i) {
        // Compares the designed bounds, not the grown ones, so that an object keeps its place
        // below another however far that one has grown.
        const QRectF& own = evaluated[i].object->bounds;
        const auto* text = dynamic_cast<const TextObject*>(evaluated[i].object);
        if (text && text->doesNotShift) continue;
        // Going through the earlier objects is enough: the sort puts whatever lies above this one
        // before it, with its own shift already final.
        for (std::size_t j = 0; j < i; ++j) {
            const QRectF& above = evaluated[j].object->bounds;
            const bool below = above.bottom() <= own.top() + kEpsilon;
            const bool overlaps = above.left() < own.right() && own.left() < above.right();
            // The shift of the object above is passed on with its growth. If A grows by 12 and B
            // below it by 5, C under both moves by max(12, 12 + 5) = 17, not by the sum of the
            // two.
            if (below && overlaps) shifts[i] = std::max(shifts[i], shifts[j] + evaluated[j].growth);
        }
    }

    // Shapes are the band's backgrounds (frames, shades): drawn first, so what lies over them shows
    // whichever top is higher.
    std::vector<std::size_t> drawing(evaluated.size());
    // Sorts indices and not the records, because shifts is still addressed by the original
    // position.
    std::iota(drawing.begin(), drawing.end(), 0);
    std::stable_partition(drawing.begin(), drawing.end(),
                          [&](std::size_t i) { return evaluated[i].object->kind() == ReportObjectKind::Shape; });

    PlacedBand placed{&band, band.height, {}, {}};
    for (const std::size_t i : drawing) {
        evaluated[i].item.rect.translate(dx, shifts[i]);
        // Measured after the move, so a stretching band of 100 with an item ending at 118 becomes
        // 118 high. Other bands keep their designed height even when an item reaches past it.
        if (band.stretch) placed.height = std::max(placed.height, evaluated[i].item.rect.bottom());
        // Items and lines are added in step, so the same index in both lists belongs to the same
        // object.
        placed.items.push_back(std::move(evaluated[i].item));
        placed.lines.push_back(std::move(evaluated[i].lines));
    }
    return placed;
}
