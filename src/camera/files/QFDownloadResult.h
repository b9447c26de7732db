#pragma once
// How one downloader request ended; a cancelled request has its own outcome.
// Thread rule: a value type.

enum class QFDownloadResult { Success, Failed, Cancelled };
