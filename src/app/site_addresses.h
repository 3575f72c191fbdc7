// The base addresses (scheme, host, optional port; no trailing slash) of the sites the program
// talks to. The build gives the defaults, start-up may replace them (see command_line.h), and
// the windows take them as a value.
#pragma once

#include "text/text.h"

namespace moying {

struct SiteAddresses {
    Text sourceSite1;
    Text sourceSite2;     // empty: there is no second source site
    Text suggestService;  // the title-autocomplete service

    bool operator==(const SiteAddresses&) const = default;
};

// The addresses compiled into this build: the defaults.
SiteAddresses CompiledSiteAddresses();

}  // namespace moying
