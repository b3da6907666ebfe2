// The PostgreSQL backend of a library built without it: every connection
// text naming PostgreSQL fails to connect, as an unreachable server does.
#include "storage/db_backend.h"

namespace tervolin {

std::unique_ptr<DbBackend> OpenPostgresBackend(const ConnectionInfo&) {
  throw DbError{kDbConnectFailed, "this library was built without PostgreSQL"};
}

}  // namespace tervolin
