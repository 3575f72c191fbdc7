#include "text/json_object.h"
