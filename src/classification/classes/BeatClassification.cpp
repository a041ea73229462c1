/*
 * Holds the label rules shared by the stores of beat classes and leaves the classes themselves to
 * the virtual methods of a derived class. The process-wide table of display labels must be filled
 * first, since the constructor copies it into the instance's own label list and throws on a gap.
 * addSubtypeLabel extends that list, and labelClass takes only a label found in it, which it then
 * splits into type and subtype. The counting methods run the derived class's single walk, so
 * calling one inside a walk loses the caller's place.
 */
#include "classification/classes/BeatClassification.h"

#include <cstring>
#include <string_view>

#include "classification/classes/BeatClass.h"
#include "classification/classes/LabelText.h"
#include "platform/Exception.h"

std::array<std::string, TBeatClassification::basicTypeCount> TBeatClassification::basicTypeLabels_;

namespace {

bool isBasicType(int type)
{
    return type >= 0 && type < TBeatClassification::basicTypeCount;
}

bool isEmpty(const char* text)
{
    return text == nullptr || *text == '\0';
}

// Whether a class counts for a label filter (empty: every class).
bool counts(const TBeatClass& beatClass, const char* label)
{
    return isEmpty(label) || labelText::equalsIgnoringCase(beatClass.getLabel(), label);
}

}  // namespace

void TBeatClassification::setBasicTypeLabel(int type, const char* label)
{
    if (isEmpty(label)) throw Exception("TBeatClassification::setBasicTypeLabel : la etiqueta especificada es vacía");
    if (!isBasicType(type)) throw Exception("TBeatClassification::setBasicTypeLabel : el código de tipo no es válido");
    for (const std::string& text : basicTypeLabels_)
        if (labelText::equalsIgnoringCase(text, label))
            throw Exception("TBeatClassification::setBasicTypeLabel : la etiqueta especificada ya fue utilizada");
    basicTypeLabels_[static_cast<std::size_t>(type)] = label;
}

const char* TBeatClassification::getBasicTypeLabel(int type)
{
    if (!isBasicType(type)) return nullptr;
    const std::string& text = basicTypeLabels_[static_cast<std::size_t>(type)];
    if (text.empty())
        throw Exception("TBeatClassification::getBasicTypeLabel : la etiqueta de tipo especificada no fue asignada");
    // The pointer reaches into the shared table, so a later change of that entry can leave it
    // dangling; keep a copy for longer use.
    return text.c_str();
}

int TBeatClassification::getTypeCode(const char* label)
{
    if (label == nullptr) return -1;
    const std::string_view text(label);
    // Without a slash, find gives npos and substr takes the whole text, so "X" and "X/a/b" both
    // look up "X".
    const std::string_view basic = text.substr(0, text.find('/'));
    for (int type = 0; type < basicTypeCount; ++type)
        if (labelText::equalsIgnoringCase(basicTypeLabels_[static_cast<std::size_t>(type)], basic)) return type;
    return -1;
}

TBeatClassification::TBeatClassification(TSignal* signal, TBeatList* beatList) : signal_(signal), beatList_(beatList)
{
    // These are copies: a later change of the table does not reach the list of a classification
    // already built.
    for (int type = 0; type < basicTypeCount; ++type)
        labels_.emplace_back(getBasicTypeLabel(type));
}

TBeatClassification::~TBeatClassification() = default;

void TBeatClassification::addSubtypeLabel(int type, const char* subtype)
{
    if (isEmpty(subtype)) throw Exception("TBeatClassification::addSubtypeLabel : la etiqueta no puede ser vacía");
    const char* basic = getBasicTypeLabel(type);
    if (basic == nullptr) throw Exception("TBeatClassification::addSubtypeLabel : código de tipo inválido");
    // Called only for its exceptions, the converted text being dropped: a subtype refused here
    // would otherwise make a later save fail.
    labelText::subtypeOnDisk(subtype, "TBeatClassification::addSubtypeLabel");
    std::string label = std::string(basic) + "/" + subtype;
    if (!hasLabel(label)) labels_.push_back(std::move(label));
}

void TBeatClassification::labelClass(int code, const char* label)
{
    TBeatClass* beatClass = getClass(code);
    if (beatClass == nullptr) return;
    // The check comes after the lookup, so an unknown code returns quietly even with a bad label,
    // and before setLabel, so a refused label leaves the class as it was.
    checkLabel(label);
    const char* slash = std::strchr(label, '/');
    // Only the first slash separates: "X/a/b" gives the subtype "a/b", and a label without one
    // gives null. The subtype keeps the caller's spelling, even where the list entry differs in
    // case.
    beatClass->setLabel(getTypeCode(label), slash != nullptr ? slash + 1 : nullptr);
}

void TBeatClassification::checkLabel(const char* label) const
{
    if (isEmpty(label)) throw Exception("TBeatClassification::labelClass : la etiqueta no puede ser vacía");
    if (getTypeCode(label) < 0) throw Exception("TBeatClassification::labelClass : etiqueta inválida (tipo inválido)");
    if (!hasLabel(label)) throw Exception("TBeatClassification::labelClass : etiqueta inválida (subtipo inexistente)");
}

const char* TBeatClassification::getLabel(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= labels_.size()) return nullptr;
    return labels_[static_cast<std::size_t>(index)].c_str();
}

int TBeatClassification::countClasses(const char* label)
{
    int count = 0;
    for (TBeatClass* beatClass = firstClass(); beatClass != nullptr; beatClass = nextClass())
        if (counts(*beatClass, label)) ++count;
    return count;
}

int TBeatClassification::countBeats(const char* label)
{
    int count = 0;
    for (TBeatClass* beatClass = firstClass(); beatClass != nullptr; beatClass = nextClass())
        if (counts(*beatClass, label)) count += beatClass->getBeatCount();
    return count;
}

bool TBeatClassification::hasLabel(const std::string& label) const
{
    for (const std::string& entry : labels_)
        if (labelText::equalsIgnoringCase(entry, label)) return true;
    return false;
}
