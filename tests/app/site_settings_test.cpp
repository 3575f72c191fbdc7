// Start-up's choice of sites: the address check, the order build < settings file < option, and
// the messages and exit codes of a wrong start, also from the real program.
#include "app/site_settings.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <memory>
#include <ostream>
#include <string>
#include <variant>

#include "app/command_line.h"
#include "app/config_home.h"

using namespace Qt::StringLiterals;

namespace moying {

// Failures show the three addresses rather than bytes.
static void PrintTo(const SiteAddresses& sites, std::ostream* out) {
    *out << '{' << sites.sourceSite1 << ", " << sites.sourceSite2 << ", " << sites.suggestService
         << '}';
}

namespace test {
namespace {

// The build's addresses handed to ChooseSites; each test's expected addresses start from them.
const SiteAddresses kCompiled{"http://build-1.example", "http://build-2.example",
                              "http://build-suggest.example"};

// The parser's own message, in the language of the translations installed (the program starts
// without any).
std::string QtText(const char* source, const char* argument) {
    // Translated under the context QCommandLineParser with %1 filled in; with no translator
    // installed, the source text comes back. It is converted to local 8-bit like the program's
    // stderr and ends with a newline.
    return QCoreApplication::translate("QCommandLineParser", source)
               .arg(QString::fromUtf8(argument))
               .toLocal8Bit()
               .toStdString() +
           '\n';
}

// The common tail of each address error after the quoted address.
const std::string kNotAnAddress = " is not an http or https address with a host and no path\n";

TEST(SiteSettingsAddressTest, TakesSchemeHostAndPortAndNothingElse) {
    // Accepted: a lowercase scheme, a host that may be a name, IPv4 or bracketed IPv6, an optional
    // port, and any case in the host.
    for (const char* address : {"http://h", "https://www.example.com", "http://127.0.0.1:8080",
                                "http://[::1]:8080", "http://Example.COM:80"}) {
        EXPECT_EQ(SiteAddressError(QString::fromUtf8(address)), std::nullopt) << address;
    }
    // Rejected: no scheme, other or uppercase schemes, a missing host, any path including a lone
    // slash, a query, a fragment, user info, an empty, out-of-range or non-numeric port, an empty
    // label, whitespace anywhere and a non-ASCII host.
    for (const char* address : {"",
                                "h",
                                "www.example.com",
                                "ftp://x",
                                "HTTP://h",
                                "http://",
                                "http:/h",
                                "http:h",
                                "http://h/",
                                "http://h/x",
                                "http://h/x/",
                                "http://h?q=1",
                                "http://h/?q=1",
                                "http://h#f",
                                "http://u@h",
                                "http://u:p@h",
                                "http://@h",
                                "http://h:",
                                "http://h:99999",
                                "http://h:8o",
                                "http://a..b",
                                "http://h h",
                                " http://h",
                                "http://h\n",
                                "http://中文.example"}) {
        EXPECT_NE(SiteAddressError(QString::fromUtf8(address)), std::nullopt) << address;
    }
    // SiteAddressError's own text has no newline; start-up messages add the "moying: " prefix, the
    // source and a newline.
    EXPECT_EQ(SiteAddressError(u"ftp://x"_s),
              "\"ftp://x\" is not an http or https address with a host and no path");
}

class SiteSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test starts without a settings file. SetUp also checks that OpenSiteSettings uses
        // the file that WriteSettings writes.
        QFile::remove(SettingsFile());
        ASSERT_EQ(OpenSiteSettings()->fileName(), SettingsFile());
    }

    static QString SettingsFile() { return ConfigHome() + u"/moying/moying.ini"_s; }
    static std::string SettingsFileName() { return SettingsFile().toStdString(); }

    // Creates the folder if needed and replaces the whole file; the QFile closes when it is
    // destroyed, so the text is on disk once this returns.
    static void WriteSettings(const std::string& text) {
        ASSERT_TRUE(QDir(ConfigHome()).mkpath(u"moying"_s));
        QFile file(SettingsFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.data(), static_cast<qint64>(text.size()));
    }

    static SiteChoice Choose(QStringList options) {
        // The program name goes first, as argv[0] would.
        options.prepend(u"moying"_s);
        return ChooseSites(options, kCompiled);
    }

    static SiteAddresses Sites(const QStringList& options) {
        const SiteChoice choice = Choose(options);
        // On an exit, records the stderr text and returns empty addresses, so the caller's
        // comparison fails as well.
        if (const auto* exit = std::get_if<StartupExit>(&choice)) {
            ADD_FAILURE() << "start-up ended: " << exit->standardError;
            return {};
        }
        return std::get<SiteAddresses>(choice);
    }

    static StartupExit Exit(const QStringList& options) {
        const SiteChoice choice = Choose(options);
        // Start-up that went on is a failure here; an empty StartupExit is returned.
        if (!std::holds_alternative<StartupExit>(choice)) {
            ADD_FAILURE() << "start-up went on";
            return {};
        }
        return std::get<StartupExit>(choice);
    }
};

TEST_F(SiteSettingsTest, AnOptionBeatsTheSettingsFileWhichBeatsTheBuild) {
    EXPECT_EQ(Sites({}), kCompiled);
    // Each kSiteKeys entry gives the option and settings key name and a member pointer to the
    // matching field. With the file removed, only the option changes that field.
    for (const SiteKey& key : kSiteKeys) {
        SCOPED_TRACE(key.name);
        const QString option = "--"_L1 + QString::fromLatin1(key.name);
        SiteAddresses expected = kCompiled;

        QFile::remove(SettingsFile());
        expected.*key.member = "http://option.example:8080";
        EXPECT_EQ(Sites({option, u"http://option.example:8080"_s}), expected);

        // Other groups and the other keys leave this site alone.
        WriteSettings("[other]\n" + std::string(key.name) + " = http://other.example\n[sites]\n" +
                      key.name + " = http://file.example\n");
        // The [sites] value replaces only this field; the same key under [other] is ignored.
        expected.*key.member = "http://file.example";
        EXPECT_EQ(Sites({}), expected);

        // Given twice, the last option wins, and it beats the file.
        expected.*key.member = "https://option.example";
        EXPECT_EQ(Sites({option, u"http://first.example"_s, option, u"https://option.example"_s}),
                  expected);
    }
}

TEST_F(SiteSettingsTest, AWrongAddressInTheFileNamesTheFileAndItsLine) {
    WriteSettings(
        "[other]\nsuggest-site = http://h/x/\n\n[sites]\nsource-site = http://ok.example\n"
        "suggest-site=http://h/x/\n");
    const std::string expected =
        "moying: " + SettingsFileName() + ":6: suggest-site: \"http://h/x/\"" + kNotAnAddress;
    // Also when an option would replace it: the file is wrong either way.
    for (const QStringList& options :
         {QStringList{}, {u"--suggest-site"_s, u"http://s.example"_s}}) {
        // Every wrong start ends with code 2 and prints nothing on stdout.
        const StartupExit exit = Exit(options);
        EXPECT_EQ(exit.code, 2);
        EXPECT_EQ(exit.standardError, expected);
        EXPECT_EQ(exit.standardOutput, "");
    }

    // An unclosed group header makes the whole file unreadable, so no line is named.
    WriteSettings("[sites\nsource-site = http://ok.example\n");
    const StartupExit exit = Exit({});
    EXPECT_EQ(exit.code, 2);
    EXPECT_EQ(exit.standardError,
              "moying: " + SettingsFileName() + ": cannot be read as an INI file\n");
}

TEST_F(SiteSettingsTest, AWrongCommandLineNamesTheOptionAndEndsWithCode2) {
    const struct {
        QStringList options;
        std::string message;
    } cases[] = {
        {{u"--source-site"_s, u"ftp://x"_s}, "moying: --source-site: \"ftp://x\"" + kNotAnAddress},
        {{u"--source-site-2"_s, u"http://h/"_s},
         "moying: --source-site-2: \"http://h/\"" + kNotAnAddress},
        {{u"--suggest-site=http://s.example"_s, u"--suggest-site"_s, u"http://u@h"_s},
         "moying: --suggest-site: \"http://u@h\"" + kNotAnAddress},
        {{u"--bogus"_s}, "moying: " + QtText("Unknown option '%1'.", "bogus")},
        {{u"--source-site"_s}, "moying: " + QtText("Missing value after '%1'.", "--source-site")},
        {{u"extra"_s}, "moying: unexpected argument \"extra\"\n"},
    };
    // Address errors name the option. With suggest-site given twice, the wrong second value is
    // reported, not the valid first one in --name=value form. Unknown options and missing values
    // use the parser's own messages, and a positional argument is refused.
    for (const auto& [options, message] : cases) {
        SCOPED_TRACE(options.join(u' ').toStdString());
        const StartupExit exit = Exit(options);
        EXPECT_EQ(exit.code, 2);
        EXPECT_EQ(exit.standardError, message);
        EXPECT_EQ(exit.standardOutput, "");
    }
}

TEST_F(SiteSettingsTest, HelpAndVersionPrintAndEndWithCode0) {
    // Help wins over anything else on the line, even a wrong address.
    const StartupExit help = Exit({u"--source-site"_s, u"ftp://x"_s, u"--help"_s});
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.standardError, "");
    for (const std::string part :
         {"Usage: moying [options]", "--source-site <URL>", "--source-site-2 <URL>",
          "--suggest-site <URL>", "--version", "http://build-suggest.example"}) {
        EXPECT_NE(help.standardOutput.find(part), std::string::npos) << part;
    }
    EXPECT_NE(help.standardOutput.find(SettingsFileName()), std::string::npos);
    // A build without a second source site says so.
    const SiteChoice withoutSite2 =
        ChooseSites({u"moying"_s, u"--help"_s}, {"http://build-1.example", {}, "http://s.example"});
    ASSERT_TRUE(std::holds_alternative<StartupExit>(withoutSite2));
    EXPECT_NE(std::get<StartupExit>(withoutSite2)
                  .standardOutput.find("Base address of source site 2 (built in: none)."),
              std::string::npos);

    const StartupExit version = Exit({u"--version"_s});
    EXPECT_EQ(version.code, 0);
    // rfind from position 0 checks that the output starts with "moying ".
    EXPECT_EQ(version.standardOutput.rfind("moying ", 0), 0u) << version.standardOutput;
    EXPECT_EQ(version.standardError, "");
}

struct Finished {
    // -1 until the process result is filled in.
    int code = -1;
    std::string standardOutput;
    std::string standardError;
};

// The real program, its stderr a pipe (no terminal), in an environment where displayVariables
// are set (an empty value unsets one).
Finished RunProgram(const QStringList& options,
                    const std::vector<std::pair<QString, QString>>& displayVariables) {
    QProcess process;
    // Starts from this process's environment. XDG_CONFIG_HOME is set to ConfigHome so the program
    // reads the same settings file the test writes.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : displayVariables) {
        if (value.isEmpty()) {
            environment.remove(name);
        } else {
            environment.insert(name, value);
        }
    }
    environment.insert(u"XDG_CONFIG_HOME"_s, ConfigHome());
    process.setProcessEnvironment(environment);
    process.start(QString::fromUtf8(MOYING_BINARY), options);
    // A program that went on to a window would run until killed.
    if (!process.waitForFinished(60'000)) {
        // Kills a program that has not ended after 60 seconds, then waits for its end before
        // reading its output.
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "moying did not end";
    }
    // A crash or kill counts as a failure, not as an exit code.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    return Finished{process.exitCode(), process.readAllStandardOutput().toStdString(),
                    process.readAllStandardError().toStdString()};
}

TEST_F(SiteSettingsTest, TheProgramEndsBeforeItsWindowOnAWrongAddress) {
    // Without a terminal the error would also go into a box; with no display to show it on,
    // whether none is named or the one named cannot be opened, it is printed alone.
    const std::vector<std::vector<std::pair<QString, QString>>> noDisplays = {
        {{u"QT_QPA_PLATFORM"_s, {}}, {u"DISPLAY"_s, {}}, {u"WAYLAND_DISPLAY"_s, {}}},
        {{u"QT_QPA_PLATFORM"_s, u"xcb"_s},
         {u"DISPLAY"_s, u":2147483"_s},
         {u"WAYLAND_DISPLAY"_s, {}}},
    };
    for (const auto& display : noDisplays) {
        // The trace shows the platform variable's value, empty in the first case.
        SCOPED_TRACE(display[0].second.toStdString());
        // Without the file, only the wrong option can end the first run.
        QFile::remove(SettingsFile());
        Finished finished = RunProgram({u"--source-site"_s, u"ftp://x"_s}, display);
        EXPECT_EQ(finished.code, 2);
        EXPECT_EQ(finished.standardError, "moying: --source-site: \"ftp://x\"" + kNotAnAddress);
        EXPECT_EQ(finished.standardOutput, "");

        // The file in XDG_CONFIG_HOME is the one the program reads.
        WriteSettings("[sites]\nsource-site-2 = https://h?x\n");
        finished = RunProgram({}, display);
        EXPECT_EQ(finished.code, 2);
        EXPECT_EQ(finished.standardError, "moying: " + SettingsFileName() +
                                              ":2: source-site-2: \"https://h?x\"" + kNotAnAddress);
    }

    // No error, no box, also where one could open.
    const Finished finished =
        RunProgram({u"--version"_s}, {{u"QT_QPA_PLATFORM"_s, u"offscreen"_s}});
    // With the offscreen platform, where a box could open, --version prints the same text as in
    // process and nothing on stderr.
    EXPECT_EQ(finished.code, 0);
    EXPECT_EQ(finished.standardOutput, Exit({u"--version"_s}).standardOutput);
    EXPECT_EQ(finished.standardError, "");
}

}  // namespace
}  // namespace test
}  // namespace moying
