#include "app/CommandLine.h"

#include "lookup/PostcodeLookup.h"

#include <gtest/gtest.h>

using namespace app;

namespace {
std::variant<Options, Exit> parse(const QStringList& args, const QString& envPassword = {})
{
    QProcessEnvironment env;
    if (!envPassword.isNull())
        env.insert("STRAATWIJS_DB_PASSWORD", envPassword);
    return parseCommandLine(QStringList{"straatwijs"} + args, env);
}

Options options(const QStringList& args, const QString& envPassword = {})
{
    const auto r = parse(args, envPassword);
    if (const auto* exit = std::get_if<Exit>(&r))
        ADD_FAILURE() << "exit " << exit->status << ": " << exit->text.toStdString();
    return std::get_if<Options>(&r) ? std::get<Options>(r) : Options{};
}

// The usage error's first line, or "" when the arguments were accepted.
QString usageError(const QStringList& args)
{
    const auto r = parse(args);
    const auto* exit = std::get_if<Exit>(&r);
    if (!exit)
        return {};
    EXPECT_EQ(exit->status, ExitUsage);
    EXPECT_TRUE(exit->text.endsWith("Try 'straatwijs --help'.\n"));
    return exit->text.section('\n', 0, 0);
}
} // namespace

TEST(CommandLine, HarvestCommandsTheirExclusionsAndRepeats)
{
    EXPECT_EQ(options({"--headless", "--small", "3"}).harvest, HarvestCommand::Small);
    EXPECT_EQ(options({"--headless", "--small", "3"}).count, 3);
    EXPECT_EQ(options({"--headless", "--minimal", "0"}).harvest, HarvestCommand::Minimal);
    EXPECT_EQ(options({"--headless", "--big"}).harvest, HarvestCommand::Big);
    EXPECT_EQ(options({"--headless"}).harvest, HarvestCommand::None);

    EXPECT_EQ(usageError({"--headless", "--small", "2", "--big"}),
              "Give one of --big, --small, --minimal and --autostart.");
    EXPECT_TRUE(usageError({"--small", "2"})
                    .startsWith("--big, --small, --minimal and "
                                "--autostart need --headless"));
    EXPECT_EQ(usageError({"--headless", "--minimal", "-1"}),
              "--minimal needs a number of requests, not '-1'");
    EXPECT_EQ(usageError({"--headless", "--small", "veel"}),
              "--small needs a number of requests, not 'veel'");
    EXPECT_EQ(usageError({"pagina.html"}), "Unexpected argument: pagina.html");
    EXPECT_EQ(usageError({"--extract"}), "--extract needs at least one FILE.");
    EXPECT_EQ(usageError({"--headless", "--small", "3", "--small", "5"}),
              "--small is given more than once.");
    EXPECT_EQ(usageError({"--headless", "--headless"}), "--headless is given more than once.");
}

TEST(CommandLine, QueueCommandsAndLeaseTimeout)
{
    EXPECT_EQ(options({"--status"}).queue, QueueCommand::Status);
    EXPECT_TRUE(options({"--status", "--json"}).json);
    EXPECT_EQ(options({"--release-stranded"}).queue, QueueCommand::ReleaseStranded);
    lookup::MainWindowValues values;
    configure(values, options({"--headless", "--small", "1", "--lease-timeout", "5"}));
    EXPECT_EQ(values.LeaseSeconds, 5);
    configure(values, options({"--headless"}));
    EXPECT_EQ(values.LeaseSeconds, 5) << "not given: kept";

    EXPECT_EQ(usageError({"--json"}), "--json goes with --status.");
    EXPECT_EQ(usageError({"--status", "--release-stranded"}),
              "Give one of --status and --release-stranded.");
    EXPECT_TRUE(usageError({"--headless", "--small", "1", "--status"})
                    .startsWith("--status and --release-stranded run no harvest"));
    for (const char* bad : {"4", "-5", "vijf", "604801"})
        EXPECT_TRUE(usageError({"--headless", "--lease-timeout", bad})
                        .startsWith("--lease-timeout needs a number of seconds from 5 to 604800"))
            << bad;
}

// The search path is appended to the base: anything after a "?" or "#"
// would eat it, and every search would read the site's front page.
TEST(CommandLine, SiteAddressNeedsHttpAHostAndNoQueryFragmentOrUser)
{
    EXPECT_EQ(options({"--url", "http://127.0.0.1:8081//"}).url, "http://127.0.0.1:8081");
    EXPECT_EQ(options({"--url", "https://host:8443/postcode/"}).url, "https://host:8443/postcode");
    EXPECT_EQ(usageError({"--url", "http://"}),
              "--url needs an address with a host name, not 'http://'");
    EXPECT_EQ(usageError({"--url", "ftp://postcodes.example"}),
              "--url needs an address starting with http:// or https://, not "
              "'ftp://postcodes.example'");
    EXPECT_FALSE(usageError({"--url", "postcodes.example"}).isEmpty());
    for (const char* bad :
         {"http://127.0.0.1:8080#x", "http://127.0.0.1:8080/?a=1", "http://127.0.0.1:8080?",
          "https://host/postcode#", "http://jan@127.0.0.1:8080", "http://jan:geheim@host"})
        EXPECT_FALSE(usageError({"--url", bad}).isEmpty()) << bad;
    EXPECT_TRUE(usageError({"--url", "http://h#x"}).startsWith("--url takes a scheme, host, port"));
}

TEST(CommandLine, DatabaseOptionsPasswordSourcesAndEmptyValues)
{
    const Options none = options({"--headless"});
    EXPECT_FALSE(none.database.Server || none.database.PWD || none.database.Port);

    // Each option's place in the connection values is checked by running
    // the program (HeadlessRun); what is not given stays as it was.
    lookup::MainWindowValues values;
    values.Url = "http://127.0.0.1:8080";
    configure(values, options({"--db-sqlite", "/tmp/x.sqlite"}));
    EXPECT_EQ(values.Connection.SqlitePath, "/tmp/x.sqlite");
    EXPECT_EQ(values.Url, "http://127.0.0.1:8080");

    EXPECT_EQ(options({}, "uit-omgeving").database.PWD, "uit-omgeving");
    EXPECT_EQ(options({"--db-password", "p"}, "uit-omgeving").database.PWD, "p");
    EXPECT_EQ(options({}, "").database.PWD, "");

    for (const char* bad : {"0", "70000", "poort"})
        EXPECT_TRUE(usageError({"--db-port", bad}).startsWith("--db-port needs a port number"));
    EXPECT_EQ(usageError({"--db-sqlite", ""}), "--db-sqlite needs the path of a database file.");
    EXPECT_EQ(usageError({"--db-server", ""}), "--db-server needs a value.");
    EXPECT_EQ(usageError({"--db-user="}), "--db-user needs a value.");
    EXPECT_EQ(usageError({"--db-name", ""}), "--db-name needs a value.");
}

TEST(CommandLine, HelpNamesEveryExitStatus)
{
    const auto r = parse({"--help"});
    ASSERT_TRUE(std::holds_alternative<Exit>(r));
    const Exit& exit = std::get<Exit>(r);
    EXPECT_EQ(exit.status, ExitOk);
    EXPECT_TRUE(exit.text.startsWith("Usage: straatwijs"));
    for (const char* status : {"0 the batch", "1 a failure", "2 usage", "3 it stopped",
                               "4 the site could not be reached", "130 or 143"})
        EXPECT_TRUE(exit.text.simplified().contains(status)) << status;
}
