#include "text/replace_many.h"
