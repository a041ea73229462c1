#pragma once
// Where the program sends its users: the update feed, technical support and
// the web site. Placeholders under the reserved ".invalid" domain, which
// resolves nowhere, until the team publishes real ones; kept together so they
// change together.

namespace product {

// The registry value "AppcastURL" under the updater's key replaces it.
inline constexpr const char* kFeedUrl = "https://updates.ostreline.invalid/zozodazavu/appcast.xml";
inline constexpr const char* kSupportAddress = "soporte@ostreline.invalid";
inline constexpr const char* kWebSite = "https://www.ostreline.invalid";

}  // namespace product
