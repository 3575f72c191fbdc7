#include "text/decode_escapes.h"
