#include "tervolin/legacy/exports.h"  // the old path, kept for existing hosts
