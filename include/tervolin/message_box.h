#include "tervolin/legacy/message_box.h"  // the old path, kept for existing hosts
