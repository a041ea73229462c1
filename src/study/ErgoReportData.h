#pragma once
// The data of a study's printed report: user data (texts the user typed over
// the report's values) and print options, both key-value texts with exact
// keys. Every standard option has a built-in default, so an option no store
// sets still reads sensibly. Booleans are the texts "true" and "false".

#include <array>
#include <string>

class TErgoReportData {
public:
    // A standard user-data key with the caption the report data editor shows.
    struct UserDataKey {
        const char* key;
        const char* caption;
    };

    static constexpr int standardOptionCount = 33;
    // The standard options in their order, which is also the order of the
    // built-in defaults.
    static const std::array<std::string, standardOptionCount>& standardOptions();
    // The built-in default of each standard option, in the same order.
    static const std::array<std::string, standardOptionCount>& standardOptionDefaults();
    // The standard user-data keys of exercise reports and of reports of
    // studies with an "ECG" protocol.
    static const std::array<UserDataKey, 10>& exerciseUserDataKeys();
    static const std::array<UserDataKey, 6>& ecgUserDataKeys();

    virtual ~TErgoReportData() = default;

    virtual bool hasUserData(const char* key) const = 0;
    // The entry's text; a missing key is entered with the empty text. The
    // text stays valid until the key is set or removed.
    virtual const char* getUserData(const char* key) = 0;
    virtual void setUserData(const char* key, const char* value) = 0;
    // Nothing when absent.
    virtual void removeUserData(const char* key) = 0;
    // The built-in default; the empty text for a key without one.
    virtual const char* getDefaultOption(const char* key) const = 0;
    // The stored text when set, else the built-in default.
    virtual const char* getOption(const char* key) const = 0;
    virtual void setOption(const char* key, const char* value) = 0;
    // Writes everything to the store; false when it could not (the store
    // keeps what it held before).
    virtual bool save() = 0;

protected:
    TErgoReportData() = default;
    TErgoReportData(const TErgoReportData&) = delete;
    TErgoReportData& operator=(const TErgoReportData&) = delete;
};
