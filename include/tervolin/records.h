#include "tervolin/legacy/records.h"  // the old path, kept for existing hosts
