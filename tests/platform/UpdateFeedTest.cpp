/*
 * Feeds update announcements in XML to newestUpdate() and checks which version, title and address
 * it offers. The order of versions comes from compareVersions(), which is tested first because the
 * choice of the newest item depends on it. Three outcomes are kept apart: an offer, no offer for a
 * valid feed with nothing newer, and an exception for text that is no such feed. An item whose
 * address is refused is still offered, with an empty address.
 */
#include "platform/UpdateFeed.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/Exception.h"

namespace update_feed_test {

namespace {

// Only the sign of a comparison counts, so its size is dropped: 7 gives 1 - 0 = 1, and -3 gives 0
// - 1 = -1.
int sign(int value)
{
    return (value > 0) - (value < 0);
}

TEST(UpdateFeedTest, CompareVersionsOrdersNumericPartsAsNumbers)
{
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    // Missing parts count as zero, so "1.2" equals "1.2.0", and leading zeros do not matter, so
    // "1.02" equals "1.2". A part may exceed 32 bits: 10000000000 must still rank above
    // 9999999999. Counting digits alone would not do, as the last row shows, where a long run of
    // zeros before the 1 equals plain 1.
    const Case cases[] = {
        {"1.10", "1.9", 1},
        {"1.2", "1.2.0", 0},
        {"1.2.0.0", "1.2", 0},
        {"0.1.0", "0.1.0", 0},
        {"2.0", "1.99.99", 1},
        {"1.0.1", "1.0", 1},
        {"0.9", "0.10", -1},
        {"1.02", "1.2", 0},
        {"10", "9", 1},
        {"1.2.3", "1.2.4", -1},
        {"3", "2.9.9.9", 1},
        {"1-2", "1.2", 0},
        {"20241212153000", "20241212152959", 1},  // date-stamped builds are long numbers
        {"1.10000000000", "1.9999999999", 1},
        {"1.000000000000000000001", "1.1", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sign(compareVersions(c.a, c.b)), c.order) << c.a << " vs " << c.b;
        // The swapped call must give the opposite sign, so an error that favours one side shows
        // up.
        EXPECT_EQ(sign(compareVersions(c.b, c.a)), -c.order) << c.b << " vs " << c.a;
    }
}

// The newest item stands between older ones, so taking the first or the last would fail. Compared
// as text, "1.9" would beat "1.10.0". The final item has no version and must be passed over.
constexpr const char* kAppcast = R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle">
  <channel>
    <title>Ostreline Zozodazavu</title>
    <item>
      <title>Versión 1.2</title>
      <sparkle:version>1.2.0</sparkle:version>
      <link>https://example.org/ostreline/1.2</link>
    </item>
    <item>
      <title>Versión 1.10</title>
      <enclosure url="https://example.org/ostreline-1.10.tar.gz" sparkle:version="1.10.0" length="1"
                 type="application/octet-stream"/>
    </item>
    <item>
      <title>Versión 1.9</title>
      <enclosure url="https://example.org/ostreline-1.9.tar.gz" sparkle:version="1.9"/>
    </item>
    <item>
      <title>Sin versión</title>
      <link>https://example.org/nothing</link>
    </item>
  </channel>
</rss>
)";

TEST(UpdateFeedTest, NewestItemIsOfferedWhenNewer)
{
    const auto offer = newestUpdate(kAppcast, "0.1.0");
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->version, "1.10.0");
    EXPECT_EQ(offer->title, "Versión 1.10");
    EXPECT_EQ(offer->downloadUrl, "https://example.org/ostreline-1.10.tar.gz");

    for (const char* current : {"1.9.5", "1.9", "1.2"})
        EXPECT_TRUE(newestUpdate(kAppcast, current)) << current;
    // The first three equal 1.10.0 once missing parts count as zero, and an equal version is not
    // an update.
    for (const char* current : {"1.10", "1.10.0", "1.10.0.0", "1.11", "2.0"})
        EXPECT_FALSE(newestUpdate(kAppcast, current)) << current;
}

TEST(UpdateFeedTest, VersionAsElementOrAttributeAndLinkAsFallback)
{
    struct Case {
        const char* item;
        const char* version;
        const char* url;
    };
    // Blanks and line breaks around an element's text are dropped. An enclosure's address is
    // preferred to the link, as the last row shows, where both are present. The short version
    // string serves when no other version is given.
    const Case cases[] = {
        {"<sparkle:version>2.0</sparkle:version><link>https://e.org/l</link>", "2.0", "https://e.org/l"},
        {"<sparkle:version>\n        2.0.1\n      </sparkle:version><link>\n  https://e.org/m\n</link>", "2.0.1",
         "https://e.org/m"},
        {R"(<enclosure url="https://e.org/a.tgz" sparkle:version="2.1"/>)", "2.1", "https://e.org/a.tgz"},
        {R"(<enclosure url="https://e.org/b.tgz" sparkle:shortVersionString="2.2"/>)", "2.2", "https://e.org/b.tgz"},
        {R"(<sparkle:version>2.3</sparkle:version><link>https://e.org/l</link><enclosure url="https://e.org/c.tgz"/>)",
         "2.3", "https://e.org/c.tgz"},
    };
    for (const Case& c : cases) {
        // The prefix is bound to "s" here, not to the address used in kAppcast, and the sparkle
        // names are still recognised.
        const std::string feed =
            std::string("<rss xmlns:sparkle=\"s\"><channel><item>") + c.item + "</item></channel></rss>";
        const auto offer = newestUpdate(feed, "1.0");
        // An assertion, because the lines below dereference the offer.
        ASSERT_TRUE(offer) << c.item;
        EXPECT_EQ(offer->version, c.version);
        EXPECT_EQ(offer->downloadUrl, c.url);
        EXPECT_EQ(offer->title, "");
    }
}

TEST(UpdateFeedTest, OnlyASecureWebAddressIsOfferedForDownload)
{
    // The address goes to the desktop to open; a feed from the network must not make it open
    // a local file, run a program or fetch a download that anyone on the way could replace.
    struct Case {
        const char* item;
        const char* url;
    };
    const Case cases[] = {
        {R"(<enclosure url="file:///etc/passwd" sparkle:version="2.0"/>)", ""},
        {R"(<enclosure url="/usr/bin/xterm" sparkle:version="2.0"/>)", ""},
        {R"x(<enclosure url="javascript:alert(1)" sparkle:version="2.0"/>)x", ""},
        {R"(<enclosure url="smb://host/share/setup.exe" sparkle:version="2.0"/>)", ""},
        {R"(<enclosure url="https://" sparkle:version="2.0"/>)", ""},
        {R"(<enclosure url="file:///tmp/x.desktop" sparkle:version="2.0"/><link>https://e.org/l</link>)",
         "https://e.org/l"},
        {"<sparkle:version>2.0</sparkle:version><link>file:///home/user/evil.desktop</link>", ""},
        {R"(<enclosure url=" HTTPS://e.org/a.tgz " sparkle:version="2.0"/>)", "HTTPS://e.org/a.tgz"},
        {R"(<enclosure url="http://e.org/a.tgz" sparkle:version="2.0"/>)", ""},
        {R"(<enclosure url="HTTP://e.org/a.tgz" sparkle:version="2.0"/>)", ""},
        {R"(<enclosure url="http://e.org/a.tgz" sparkle:version="2.0"/><link>https://e.org/l</link>)",
         "https://e.org/l"},
        {"<sparkle:version>2.0</sparkle:version><link>http://e.org/l</link>", ""},
        {R"(<enclosure url="https://e.org/a.tgz" sparkle:version="2.0"/><link>http://e.org/l</link>)",
         "https://e.org/a.tgz"},
    };
    for (const Case& c : cases) {
        const std::string feed =
            std::string("<rss xmlns:sparkle=\"s\"><channel><item>") + c.item + "</item></channel></rss>";
        const auto offer = newestUpdate(feed, "1.0");
        // Refusing the address does not withdraw the offer: the version is still reported, so
        // callers must expect an empty downloadUrl.
        ASSERT_TRUE(offer) << c.item;
        EXPECT_EQ(offer->version, "2.0");
        EXPECT_EQ(offer->downloadUrl, c.url) << c.item;
    }
}

TEST(UpdateFeedTest, FeedWithoutItemsOffersNothing)
{
    EXPECT_FALSE(newestUpdate("<rss><channel/></rss>", "0.1.0"));
    // An item without a version cannot be compared, so it is skipped and does not make the feed
    // invalid.
    EXPECT_FALSE(newestUpdate("<rss><channel><item><title>x</title></item></channel></rss>", "0.1.0"));
}

TEST(UpdateFeedTest, TextThatIsNoAppcastThrows)
{
    // Well-formed XML is not enough: the root must be rss with a channel inside. An item directly
    // below rss, or a channel as the root, is refused like a page of HTML or a text cut short.
    const std::string invalid[] = {
        "",
        "not xml at all",
        "<html><body>404 Not Found</body></html>",
        "<rss/>",
        "<rss><item><sparkle:version>9</sparkle:version></item></rss>",
        "<channel><item/></channel>",
        "<rss><channel><item>",
    };
    for (const std::string& text : invalid) {
        try {
            newestUpdate(text, "0.1.0");
            ADD_FAILURE() << "no exception for: " << text;
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), "Fuente de actualizaciones inválida");
        }
    }
}

}  // namespace

}  // namespace update_feed_test
