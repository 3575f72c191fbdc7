/*
 * Turns the program's arguments into either the site addresses to run with or a StartupExit
 * holding an exit code and text to print. ChooseSites builds one option for each entry of
 * kSiteKeys, with help text that names the built-in address. It then makes its checks in a fixed
 * order, and the first one that fails ends the start: a parse error, --help, --version, a stray
 * argument, then each given address. Only after all arguments pass are the settings file's
 * addresses read, and any option that was set overwrites the matching member. ArgumentList decodes
 * argv in the local encoding.
 */
#include "app/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QSettings>
#include <vector>

#include "runtime/qt_text.h"

namespace moying {
namespace {

// Encodes Qt text back into the system's local 8-bit encoding, the same encoding ArgumentList
// decodes argv from.
std::string Local(const QString& text) {
    return text.toLocal8Bit().toStdString();
}

// Carries kUsageExitCode and the message in the third field, with the second left empty. The
// message starts with the program's name and ends with a newline.
StartupExit UsageError(const std::string& what) {
    return StartupExit{kUsageExitCode, {}, "moying: " + what + '\n'};
}

// key.member points at one Text member of SiteAddresses, so this reads that site's compiled
// address. An empty one is shown as "none".
QString OptionHelp(const SiteKey& key, const SiteAddresses& compiled) {
    const Text& builtIn = compiled.*key.member;
    return QStringLiteral("Base address of %1 (built in: %2).")
        .arg(QString::fromLatin1(key.what),
             builtIn.empty() ? QStringLiteral("none") : ToQString(builtIn));
}

QString HelpText(const QCommandLineParser& parser) {
    // Qt names the program after the application object's argv[0], and there is none yet.
    QString text = parser.helpText();
    // Only the text before the first newline is replaced; the option list Qt wrote below it stays
    // as it is.
    return text.replace(0, text.indexOf(u'\n'), QStringLiteral("Usage: moying [options]"));
}

}  // namespace

SiteChoice ChooseSites(const QStringList& arguments, const SiteAddresses& compiled) {
    // Opened this early only so the description can name the file; its addresses are read after
    // every argument has been checked.
    const std::unique_ptr<QSettings> settings = OpenSiteSettings();
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("墨萤小说阅读器, a reader for Chinese web novels.\n"
                       "A site address is http:// or https://, a host and an optional port, "
                       "with no path.\nThe options beat the group [sites] of %1 (keys as the "
                       "options are named), which beats the built-in addresses.")
            .arg(settings->fileName()));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and exit."));
    parser.addOption(help);
    parser.addOption(version);
    // Entry i is the option for kSiteKeys[i]; both loops below index the two in step.
    std::vector<QCommandLineOption> siteOptions;
    for (const SiteKey& key : kSiteKeys) {
        siteOptions.emplace_back(QString::fromLatin1(key.name), OptionHelp(key, compiled),
                                 QStringLiteral("URL"));
        parser.addOption(siteOptions.back());
    }

    if (!parser.parse(arguments)) {
        return UsageError(Local(parser.errorText()));
    }
    if (parser.isSet(help)) {
        return StartupExit{0, Local(HelpText(parser)), {}};
    }
    if (parser.isSet(version)) {
        return StartupExit{0, "moying " MOYING_VERSION "\n", {}};
    }
    if (!parser.positionalArguments().isEmpty()) {
        return UsageError("unexpected argument \"" + Local(parser.positionalArguments().front()) +
                          '"');
    }
    for (std::size_t i = 0; i < kSiteKeys.size(); ++i) {
        // values() returns every occurrence, so a bad address is refused even when a later, valid
        // one for the same option is the one value() would pick.
        for (const QString& address : parser.values(siteOptions[i])) {
            if (const std::optional<std::string> error = SiteAddressError(address)) {
                return UsageError(std::string("--") + kSiteKeys[i].name + ": " + *error);
            }
        }
    }

    // The settings file can itself end the start; the variant then holds a StartupExit and the
    // options are not applied.
    SiteChoice choice = ReadSiteSettings(*settings, compiled);
    if (auto* sites = std::get_if<SiteAddresses>(&choice)) {
        for (std::size_t i = 0; i < kSiteKeys.size(); ++i) {
            // Only options actually given replace what the file or the built-in addresses chose.
            if (parser.isSet(siteOptions[i])) {
                sites->*kSiteKeys[i].member = ToText(parser.value(siteOptions[i]));
            }
        }
    }
    return choice;
}

QStringList ArgumentList(int argc, char** argv) {
    QStringList arguments;
    // Every entry is decoded, argv[0] included, because the parser expects the program's name
    // first.
    for (int i = 0; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    return arguments;
}

}  // namespace moying
