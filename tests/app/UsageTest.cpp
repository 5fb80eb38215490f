#include "app/CommandLine.h"

#include <gtest/gtest.h>

using namespace app;

namespace {
// The usage error's first line, or "" when the arguments were accepted.
QString refusal(const QStringList& args)
{
    const auto r = parseCommandLine(QStringList{"straatwijs"} + args, QProcessEnvironment());
    const auto* exit = std::get_if<Exit>(&r);
    if (!exit)
        return {};
    EXPECT_EQ(exit->status, ExitUsage) << qPrintable(args.join(' '));
    return exit->text.section('\n', 0, 0);
}

QString url(const QString& text)
{
    const auto r = parseCommandLine({"straatwijs", "--url", text}, QProcessEnvironment());
    const auto* o = std::get_if<Options>(&r);
    return o && o->url ? *o->url : QStringLiteral("<refused>");
}
} // namespace

// The search path is appended to the base: anything after a "?" or "#"
// would eat it, and every search would read the site's front page.
TEST(Usage, SiteAddressTakesNoQueryFragmentOrUser)
{
    for (const char* bad :
         {"http://127.0.0.1:8080#x", "http://127.0.0.1:8080/?a=1", "http://127.0.0.1:8080?",
          "https://host/postcode#", "http://jan@127.0.0.1:8080", "http://jan:geheim@host"})
        EXPECT_EQ(url(bad), "<refused>") << bad;
    EXPECT_TRUE(refusal({"--url", "http://h#x"}).startsWith("--url takes a scheme, host, port"));
    EXPECT_EQ(url("https://host/postcode"), "https://host/postcode");
    EXPECT_EQ(url("http://127.0.0.1:8081//"), "http://127.0.0.1:8081");
    EXPECT_EQ(url("https://host:8443/postcode/"), "https://host:8443/postcode");
}

TEST(Usage, RepeatedOptionsAndEmptyServerValuesAreRefused)
{
    EXPECT_EQ(refusal({"--headless", "--small", "3", "--small", "5"}),
              "--small is given more than once.");
    EXPECT_EQ(refusal({"--db-name", "a", "--db-name", "b"}), "--db-name is given more than once.");
    EXPECT_EQ(refusal({"--headless", "--headless"}), "--headless is given more than once.");
    EXPECT_EQ(refusal({"--db-server", ""}), "--db-server needs a value.");
    EXPECT_EQ(refusal({"--db-user="}), "--db-user needs a value.");
    EXPECT_EQ(refusal({"--db-name", ""}), "--db-name needs a value.");
    EXPECT_EQ(refusal({"--db-server", "127.0.0.1", "--db-user", "u", "--db-name", "d"}), "");
}
