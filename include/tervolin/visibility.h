// Export marker of libtervolin.so. The library is built with hidden
// visibility and a version script; only what carries TERVOLIN_EXPORT and is
// listed in src/interface/exports.map is reachable by a host.
#ifndef TERVOLIN_VISIBILITY_H_
#define TERVOLIN_VISIBILITY_H_

#define TERVOLIN_EXPORT __attribute__((visibility("default")))

#endif  // TERVOLIN_VISIBILITY_H_
