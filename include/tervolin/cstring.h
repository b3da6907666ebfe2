#include "tervolin/legacy/cstring.h"  // the old path, kept for existing hosts
