# LICENSE.txt, which About -> License opens: the libraries the program links, each with the
# version this configuration found and its licence. Written at configure time (only when its
# text changes) into the build tree's resources folder, never into the checkout, so it names what
# this build was made against; installed beside the other resources.
find_package(PkgConfig QUIET)
find_package(Qt6 QUIET COMPONENTS Core)
find_package(OpenCV QUIET COMPONENTS core)
find_package(CURL QUIET)
find_package(OpenSSL QUIET)
find_package(pugixml QUIET)
find_package(nlohmann_json QUIET)
find_package(SDL2 QUIET)
if(PKG_CONFIG_FOUND)
    foreach(module libavformat libavcodec libavutil libswscale libswresample libturbojpeg exiv2
            libsecret-1 egl)
        string(MAKE_C_IDENTIFIER "ZSS_LICENSE_${module}" prefix)
        pkg_check_modules(${prefix} QUIET ${module})
    endforeach()
endif()

set(ZSS_LICENSE_LINES "")
# name, version (empty: not found by this configuration), licence
function(zss_license_line name version licence)
    if(NOT version)
        set(version "version not found")
    endif()
    set(ZSS_LICENSE_LINES "${ZSS_LICENSE_LINES}${name} ${version}\n    ${licence}\n\n" PARENT_SCOPE)
endfunction()

zss_license_line("Qt (Core, Gui, Widgets, DBus)" "${Qt6_VERSION}"
    "GNU Lesser General Public License version 3 (LGPL-3.0-only)")
zss_license_line("FFmpeg libavformat" "${ZSS_LICENSE_libavformat_VERSION}"
    "GNU Lesser General Public License 2.1 or later; as built with libx264 and libx265, GNU General Public License 2 or later")
zss_license_line("FFmpeg libavcodec" "${ZSS_LICENSE_libavcodec_VERSION}"
    "GNU Lesser General Public License 2.1 or later; as built with libx264 and libx265, GNU General Public License 2 or later")
zss_license_line("FFmpeg libavutil" "${ZSS_LICENSE_libavutil_VERSION}"
    "GNU Lesser General Public License 2.1 or later")
zss_license_line("FFmpeg libswscale" "${ZSS_LICENSE_libswscale_VERSION}"
    "GNU Lesser General Public License 2.1 or later")
zss_license_line("FFmpeg libswresample" "${ZSS_LICENSE_libswresample_VERSION}"
    "GNU Lesser General Public License 2.1 or later")
zss_license_line("libjpeg-turbo (TurboJPEG)" "${ZSS_LICENSE_libturbojpeg_VERSION}"
    "BSD-3-Clause, the Independent JPEG Group's licence and the zlib licence")
zss_license_line("Exiv2" "${ZSS_LICENSE_exiv2_VERSION}"
    "GNU General Public License 2 or later (GPL-2.0-or-later)")
zss_license_line("OpenCV (core, imgproc, video, tracking)" "${OpenCV_VERSION}"
    "Apache License 2.0")
zss_license_line("libcurl" "${CURL_VERSION_STRING}"
    "curl licence (MIT/X derivative)")
zss_license_line("OpenSSL" "${OPENSSL_VERSION}"
    "Apache License 2.0")
zss_license_line("pugixml" "${pugixml_VERSION}"
    "MIT licence")
zss_license_line("JSON for Modern C++ (nlohmann-json)" "${nlohmann_json_VERSION}"
    "MIT licence")
zss_license_line("SDL2" "${SDL2_VERSION}"
    "zlib licence")
zss_license_line("libsecret" "${ZSS_LICENSE_libsecret_1_VERSION}"
    "GNU Lesser General Public License 2.1 or later")
zss_license_line("libglvnd (EGL, OpenGL)" "${ZSS_LICENSE_egl_VERSION}"
    "MIT-style licence of libglvnd; the GL driver (Mesa) under the MIT licence")

configure_file(${CMAKE_CURRENT_LIST_DIR}/LICENSE.txt.in ${ZSS_GENERATED_RESOURCE_DIR}/LICENSE.txt
    @ONLY)
