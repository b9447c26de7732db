/*
 * Holds the out-of-class definition of the mesh base's default depression.
 */
#include "renderer/BasePrimitive.h"

namespace renderer {

thread_local float BasePrimitive::DEFAULT_DEPRESSION = 27.5f;

}  // namespace renderer
