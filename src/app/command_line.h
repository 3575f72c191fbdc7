// The command line of the program: options for the three sites, --help and --version.
#pragma once

#include <QStringList>

#include "app/site_settings.h"

namespace moying {

// The sites to run with: an option beats the user's settings file, which beats compiled.
// arguments start with the program's name, as argv does. A wrong option or address, --help
// and --version end the program before any window opens.
SiteChoice ChooseSites(const QStringList& arguments, const SiteAddresses& compiled);

// argv as Qt strings; there is no application object yet to ask.
QStringList ArgumentList(int argc, char** argv);

}  // namespace moying
