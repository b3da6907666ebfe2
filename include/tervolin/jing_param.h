#include "tervolin/legacy/jing_param.h"  // the old path, kept for existing hosts
