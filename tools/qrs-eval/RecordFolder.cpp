/*
 * Turns a command-line argument into record paths and picks out four paced records by name,
 * working on file names alone without reading a record.
 */
#include "qrs-eval/RecordFolder.h"

#include <algorithm>
#include <array>

namespace qrseval {

std::vector<std::string> annotatedRecordsIn(const std::filesystem::path& folder)
{
    std::vector<std::string> records;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::filesystem::path& path = entry.path();
        if (path.extension() != ".hea") continue;
        std::filesystem::path record = path;
        record.replace_extension();
        if (std::filesystem::exists(record.string() + ".atr")) records.push_back(record.string());
    }
    // Directory iteration has no specified order, so sorting keeps runs repeatable. Names compare
    // as text: "1000" comes before "101".
    std::sort(records.begin(), records.end());
    return records;
}

std::vector<std::string> recordsNamedBy(const std::string& argument)
{
    if (std::filesystem::is_directory(argument)) return annotatedRecordsIn(argument);
    return {argument};
}

bool isPacedMitBihRecord(const std::string& name)
{
    constexpr std::array<const char*, 4> paced = {"102", "104", "107", "217"};
    // Compares the whole name, so a path such as "mitdb/102" does not match.
    return std::find(paced.begin(), paced.end(), name) != paced.end();
}

}  // namespace qrseval
