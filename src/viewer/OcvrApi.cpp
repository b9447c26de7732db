/*
 * Fills one constant table with the renderer's own functions, built on first use.
 */
#include "viewer/OcvrApi.h"

namespace viewer {

const OcvrApi& OcvrApi::real() {
#define ZSS_OCVR_API_REAL(name) &ocvr_##name,
    static const OcvrApi kReal{ZSS_OCVR_API_FUNCTIONS(ZSS_OCVR_API_REAL)};
#undef ZSS_OCVR_API_REAL
    return kReal;
}

}  // namespace viewer
