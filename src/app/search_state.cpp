/*
 * Keeps the chosen source site in the program's own state.ini in the user scope. Each call opens a
 * fresh QSettings on that file.
 */
#include "app/search_state.h"

#include <QSettings>
#include <QVariant>

#include "runtime/gui_thread.h"

namespace moying {
namespace {

const QString kSiteKey = QStringLiteral("search/site");

QSettings StateSettings() {
    // QSettings writes through a temporary file that replaces the old one only once complete.
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("moying"),
                     QStringLiteral("state"));
}

}  // namespace

QString SearchStateFile() {
    return StateSettings().fileName();
}

int RememberedSite(bool hasSite2) {
    QSettings settings = StateSettings();
    // Fallbacks are turned off so that only this file is read, not system-wide or
    // organization-level files.
    settings.setFallbacksEnabled(false);
    bool isNumber = false;
    const int site = settings.value(kSiteKey).toInt(&isNumber);
    // For example, a stored 2 with no second site gives 1, and a missing key or "abc" also gives
    // 1.
    return isNumber && site == 2 && hasSite2 ? 2 : 1;
}

bool RememberSite(int site) {
    Q_ASSERT(IsGuiThread());
    QSettings settings = StateSettings();
    settings.setFallbacksEnabled(false);
    settings.setValue(kSiteKey, site);
    // sync writes the file now, so status() reports whether the write succeeded.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

}  // namespace moying
