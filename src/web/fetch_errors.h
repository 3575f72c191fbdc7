// The numbered error texts that WebFetch writes to its status output.
#pragma once

#include "text/text.h"

namespace moying {

// Each failing step of a fetch has its own number; 706 has no text of its own.
enum class FetchError {
    kPlatform = 700,
    kAddress = 701,
    kSession = 702,
    kConnection = 703,
    kRequest = 704,
    kTimeouts = 705,
    kCredentials = 707,
    kCookieOption = 708,
    kRedirectOption = 709,
    kHeaders = 710,
    kSend = 711,
    kNoResponse = 712,
    kRead = 713,
    // A fetch asked for on the thread that runs the windows: a programming error.
    kWindowThread = 714,
};

// The GBK error text of a failure, number first ("701 ...").
const Text& FetchErrorText(FetchError error);

}  // namespace moying
