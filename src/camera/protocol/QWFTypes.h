#pragma once
/* Records, codes and callback types of the flat camera interface, in plain C so that any layer
   can hold them. Records handed to callbacks belong to the caller and are valid only during the
   call. A value type header; no thread rule of its own. */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Result of a camera request, passed to the request's callback. */
typedef enum WiFiResultCode {
    WIFI_RESULT_OTHER = -1,
    WIFI_RESULT_SUCCESS = 0,
    WIFI_RESULT_FAIL = 1,
    WIFI_RESULT_BUSY = 2,
    WIFI_RESULT_NOT_SUPPORTED = 3,
    WIFI_RESULT_STORAGE_FULL = 4,
    WIFI_RESULT_CARD_PROTECTED = 5,
    WIFI_RESULT_FOLDER_LIMIT = 6,
    WIFI_RESULT_BATTERY_LOW = 7,
    WIFI_RESULT_STILL_WAITING = 8,
    WIFI_RESULT_TIMEOUT = 9,
    WIFI_RESULT_NOT_IDLE = 10
} WiFiResultCode;

/* Notify codes of the session's notify callback: 0..17 status notifies, 20..60 camera system
   messages. */
typedef enum _QWF_NOTIFY {
    QWF_NOTIFY_OTHER = -1,
    QWF_NOTIFY_STATUS_FIRST = 0,
    QWF_NOTIFY_STATUS_LAST = 17,
    QWF_NOTIFY_CONNECT_FAILED = 18,
    QWF_NOTIFY_HEARTBEAT_LOST = 19,
    QWF_NOTIFY_SYSTEM_FIRST = 20,
    QWF_NOTIFY_CAMERA_LEAVING = 45,
    QWF_NOTIFY_SYSTEM_LAST = 60,
    QWF_NOTIFY_RECONNECTED = 61
} _QWF_NOTIFY;

/* Camera modes of QWF_SetCameraMode. */
typedef enum _DV_MODE {
    DV_MODE_MOVIE = 0,
    DV_MODE_STILL = 1,
    DV_MODE_REVIEW_1 = 2,
    DV_MODE_REVIEW_2 = 3,
    DV_MODE_REVIEW_3 = 4,
    DV_MODE_REVIEW_4 = 5
} _DV_MODE;

/* Setting selector of QWF_SetCameraParam; also the index into the 12-word parameters array. */
typedef enum _PARAM_TYPE {
    PARAM_STILL_MODE = 0,
    PARAM_STILL_SIZE = 1,
    PARAM_STILL_WB = 2,
    PARAM_MOVIE_MODE = 3,
    PARAM_MOVIE_SIZE = 4,
    PARAM_MOVIE_WB = 5,
    PARAM_TIME_LAPSE = 6,
    PARAM_LOOP_REC = 7,
    PARAM_MOTION_DETECT = 8,
    PARAM_VIEW_MODE = 9,
    PARAM_EV = 10,
    PARAM_OUTPUT_FORMAT = 11,
    PARAM_COUNT = 12
} _PARAM_TYPE;

typedef struct _LiveStatus_t {
    uint32_t type;
    uint64_t movSize;
} _LiveStatus_t;

typedef struct _GSensorAcc_t {
    int32_t x;
    int32_t y;
    int32_t z;
} _GSensorAcc_t;

typedef struct _GSensorAngle_t {
    int32_t x;
    int32_t y;
    int32_t z;
} _GSensorAngle_t;

typedef struct _CameraStatus_t {
    char version[16];
    uint32_t opMode;
    uint32_t netStat;
    uint32_t battery;
    uint32_t battStat;
    uint32_t remMov;
    uint32_t remCap;
    uint32_t flash;
    uint32_t storage;
    int32_t epOp;
    _LiveStatus_t lvStat;
    int32_t totalRec;
    _GSensorAcc_t gSensorAcc;
    _GSensorAngle_t gSensorAngle;
} _CameraStatus_t;

typedef struct _PrivateProfile_t {
    char ssid[32];
    char password[64];
    int32_t powerSave; /* 0, 1, 2, 3 for 0, 180, 300, 600 seconds; -1 for any other value */
    int32_t reserved;
} _PrivateProfile_t;

/* The last argument of every callback is the caller's user word. */
typedef void (*QWF_NotifyCallback)(int result, int notify, const _CameraStatus_t* status,
                                   uint64_t user);
typedef void (*QWF_ConnectCallback)(int result, const uint64_t* params, uint64_t user);
typedef void (*QWF_CommonCallback)(int result, uint64_t user);
typedef void (*QWF_ParamsCallback)(int result, const uint64_t* params, uint64_t user);
typedef void (*QWF_StatusCallback)(int result, const _CameraStatus_t* status, uint64_t user);
typedef void (*QWF_ProfileCallback)(int result, const _PrivateProfile_t* profile, uint64_t user);
typedef void (*QWF_VersionCallback)(int result, const char* version, uint64_t user);
typedef void (*QWF_KeyCallback)(int result, const char* key, uint64_t user);
typedef void (*QWF_FoundCallback)(uint16_t port, const char* address, const char* product,
                                  uint64_t user);

#ifdef __cplusplus
}
#endif
