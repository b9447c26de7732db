#pragma once
// How one file download of the camera link ended. A cancel is its own outcome, never a success.
// Thread rule: a value type.

enum class WiFiFileOutcome { Completed, Cancelled, Failed };
