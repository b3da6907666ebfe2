#include "tervolin/legacy/cdc.h"  // the old path, kept for existing hosts
