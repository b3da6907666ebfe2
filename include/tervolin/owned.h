#include "tervolin/legacy/owned.h"  // the old path, kept for existing hosts
