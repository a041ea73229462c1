#include "study/ErgoStudy.h"

#include "platform/Exception.h"
#include "study/ErgoProtocol.h"
#include "study/ErgoResultSet.h"

namespace {

// A date-time text is 14 digits; more than 16 characters are never kept.
std::string dateTimeText(const char* text)
{
    return text != nullptr ? std::string(text).substr(0, 16) : std::string();
}

std::string keyText(const char* key)
{
    return key != nullptr ? key : "";
}

}  // namespace

TErgoStudy::TErgoStudy() : resultSet_(std::make_unique<TErgoResultSet>()), protocol_(std::make_unique<TErgoProtocol>())
{
}

TErgoStudy::~TErgoStudy() = default;

void TErgoStudy::setStudyDateTime(const char* dateTime)
{
    studyDateTime_ = dateTimeText(dateTime);
}

void TErgoStudy::setRecordingDateTime(const char* dateTime)
{
    recordingDateTime_ = dateTimeText(dateTime);
}

const char* TErgoStudy::getInfo(const char* key)
{
    return info_[keyText(key)].c_str();
}

void TErgoStudy::setInfo(const char* key, const char* value)
{
    info_[keyText(key)] = value != nullptr ? value : "";
}

void TErgoStudy::registerAnalysis(const char* name, TErgoAnalysis* analysis)
{
    if (!analyses_.try_emplace(keyText(name), analysis).second)
        throw Exception("Ya existe un análisis registrado con el mismo nombre");
}

TErgoAnalysis* TErgoStudy::getAnalysis(const char* name) const
{
    const auto found = analyses_.find(keyText(name));
    return found != analyses_.end() ? found->second : nullptr;
}

void TErgoStudy::notifyBeatsChanged()
{
    observers_.notify([this](IErgoStudyObserver& observer) { observer.beatsChanged(this); });
}

void TErgoStudy::notifyResultsChanged()
{
    observers_.notify([this](IErgoStudyObserver& observer) { observer.resultsChanged(this); });
}
