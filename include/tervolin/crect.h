#include "tervolin/legacy/crect.h"  // the old path, kept for existing hosts
