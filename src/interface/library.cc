#include "interface/library.h"

namespace tervolin {
namespace {

Library g_library;

}  // namespace

Library& Lib() { return g_library; }

}  // namespace tervolin
