// The base addresses (scheme, host, optional port; no trailing slash) of the sites the program
// talks to. They are fixed in the program and handed to the windows as a value.
#pragma once

#include "text/text.h"

namespace moying {

struct SiteAddresses {
    Text sourceSite1;
    Text sourceSite2;
    Text suggestService;  // the title-autocomplete service
};

// The addresses compiled into this build.
SiteAddresses CompiledSiteAddresses();

}  // namespace moying
