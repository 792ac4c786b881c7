#include "Mp3TestSupport.h"
