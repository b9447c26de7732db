// The facade against the simulated camera, live-view server and file server.

#include "camera/interface/WiFiInterface.h"

#include <gtest/gtest.h>
