#pragma once

// Included first by every header in arith/detail: those headers expose GMP and
// the library's internals, so only the sources of quillix_arith, which define
// QUILLIX_ARITH_INTERNAL, may include them. A private include directory cannot
// keep them out of reach, as every library publishes the whole of src/.
#ifndef QUILLIX_ARITH_INTERNAL
#error "arith/detail/ is private to quillix_arith; include the public headers in arith/"
#endif
