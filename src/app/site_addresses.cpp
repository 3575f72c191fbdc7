/*
 * Gathers the three default site addresses baked in at build time.
 */
#include "app/site_addresses.h"

namespace moying {

SiteAddresses CompiledSiteAddresses() {
    return {MOYING_SOURCE_SITE_1_URL, MOYING_SOURCE_SITE_2_URL, MOYING_SUGGEST_URL};
}

}  // namespace moying
