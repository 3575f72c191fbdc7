#include "app/site_settings.h"

#include <QFile>
#include <QSettings>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <algorithm>

#include "runtime/qt_text.h"

namespace moying {
namespace {

const QString kGroup = QStringLiteral("sites");

std::string Local(const QString& text) {
    return text.toLocal8Bit().toStdString();
}

// The 1-based line of the last "key = ..." in the group [sites] of file (the one QSettings
// takes), or 0 when none is found as plain text.
int KeyLine(const QString& file, const QString& key) {
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QStringList lines = QString::fromUtf8(input.readAll()).split(u'\n');
    int found = 0;
    bool inGroup = false;
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.startsWith(u'[')) {
            inGroup = line == u'[' + kGroup + u']';
        } else if (const qsizetype equals = line.indexOf(u'=');
                   inGroup && equals > 0 && line.left(equals).trimmed() == key) {
            found = i + 1;
        }
    }
    return found;
}

// The value as written: QSettings turns a value with commas into a list.
QString ValueText(const QVariant& value) {
    if (value.typeId() == QMetaType::QStringList) {
        return value.toStringList().join(u',');
    }
    return value.toString();
}

}  // namespace

std::optional<std::string> SiteAddressError(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    const bool printableAscii = std::all_of(address.begin(), address.end(), [](QChar c) {
        return c.unicode() > u' ' && c.unicode() < 0x7f;
    });
    // Rebuilding the address from its parts catches a path, a query, a fragment or an empty
    // port; the '@' an empty user name would leave survives that, so it is looked for.
    const bool valid =
        printableAscii && !address.contains(u'@') &&
        (address.startsWith(QStringLiteral("http://")) ||
         address.startsWith(QStringLiteral("https://"))) &&
        url.isValid() && !url.host().isEmpty() &&
        address.compare(url.scheme() + QStringLiteral("://") + url.authority(QUrl::FullyEncoded),
                        Qt::CaseInsensitive) == 0;
    if (valid) {
        return std::nullopt;
    }
    return '"' + Local(address) + "\" is not an http or https address with a host and no path";
}

std::unique_ptr<QSettings> OpenSiteSettings() {
    auto settings = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                                QStringLiteral("moying"), QStringLiteral("moying"));
    // Only the one file is ours; a key found in another could not be traced to its line.
    settings->setFallbacksEnabled(false);
    return settings;
}

SiteChoice ReadSiteSettings(const QSettings& settings, const SiteAddresses& defaults) {
    const QString file = settings.fileName();
    if (settings.status() != QSettings::NoError) {
        return StartupExit{
            kUsageExitCode, {}, "moying: " + Local(file) + ": cannot be read as an INI file\n"};
    }
    SiteAddresses sites = defaults;
    for (const SiteKey& key : kSiteKeys) {
        const QString name = QString::fromLatin1(key.name);
        const QString path = kGroup + u'/' + name;
        if (!settings.contains(path)) {
            continue;
        }
        const QString address = ValueText(settings.value(path));
        if (const std::optional<std::string> error = SiteAddressError(address)) {
            const int line = KeyLine(file, name);
            std::string where = Local(file);
            if (line > 0) {
                where += ':';
                where += std::to_string(line);
            }
            return StartupExit{
                kUsageExitCode, {}, "moying: " + where + ": " + key.name + ": " + *error + '\n'};
        }
        sites.*key.member = ToText(address);
    }
    return sites;
}

}  // namespace moying
