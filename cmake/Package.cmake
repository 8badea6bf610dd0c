# The Debian package (cpack -G DEB, or ./kestrel.sh package): the program and its result sounds
# under /opt/tessel/kestrel (its configuration, event log and reports live in the service's state
# directory, /var/lib/kestrel); the systemd unit and its environment file; the polkit rule that
# lets the service set the time zone; the device's broker files from packaging/broker.

set(KESTREL_INSTALL_DIR /opt/tessel/kestrel)
set(KESTREL_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)
set(KESTREL_PACKAGE_BUILD_DIR ${CMAKE_BINARY_DIR}/packaging)

# Result sounds, synthesised at build time.
add_executable(kestrel-tones ${CMAKE_SOURCE_DIR}/tools/tones/main.cpp)
set(KESTREL_SOUND_DIR ${CMAKE_BINARY_DIR}/sounds)
set(KESTREL_SOUNDS)
foreach(_kind valid invalid)
  string(SUBSTRING ${_kind} 0 1 _first)
  string(SUBSTRING ${_kind} 1 -1 _rest)
  string(TOUPPER ${_first} _first)
  set(_wav ${KESTREL_SOUND_DIR}/${_first}${_rest}.wav)
  add_custom_command(OUTPUT ${_wav}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KESTREL_SOUND_DIR}
    COMMAND kestrel-tones ${_kind} ${_wav}
    DEPENDS kestrel-tones
    VERBATIM)
  list(APPEND KESTREL_SOUNDS ${_wav})
endforeach()
add_custom_target(kestrel-sounds ALL DEPENDS ${KESTREL_SOUNDS})

# The package's architecture is the one the program is built for (arm64 from the cross toolchain).
if(CMAKE_CROSSCOMPILING AND CMAKE_LIBRARY_ARCHITECTURE)
  execute_process(COMMAND dpkg-architecture -t${CMAKE_LIBRARY_ARCHITECTURE} -qDEB_HOST_ARCH
    OUTPUT_VARIABLE KESTREL_DEB_ARCH OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _rc ERROR_QUIET)
else()
  execute_process(COMMAND dpkg --print-architecture
    OUTPUT_VARIABLE KESTREL_DEB_ARCH OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _rc)
endif()
if(NOT _rc EQUAL 0 OR NOT KESTREL_DEB_ARCH)
  set(KESTREL_DEB_ARCH amd64)
endif()
set(KESTREL_DEB_VERSION ${PROJECT_VERSION}-1)
set(KESTREL_DEB_FILE kestrel_${KESTREL_DEB_VERSION}_${KESTREL_DEB_ARCH}.deb)

# Debian wants its changelog compressed without a time stamp, at the highest level.
configure_file(${KESTREL_PACKAGING_DIR}/changelog.in ${KESTREL_PACKAGE_BUILD_DIR}/changelog.Debian @ONLY)
execute_process(COMMAND gzip -9nkf ${KESTREL_PACKAGE_BUILD_DIR}/changelog.Debian RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "gzip failed on the package changelog")
endif()

install(TARGETS kestrel RUNTIME DESTINATION ${KESTREL_INSTALL_DIR})
install(FILES ${KESTREL_SOUNDS} DESTINATION ${KESTREL_INSTALL_DIR})
install(FILES ${KESTREL_PACKAGING_DIR}/kestrel.service DESTINATION /lib/systemd/system)
install(FILES ${KESTREL_PACKAGING_DIR}/kestrel.default DESTINATION /etc/default RENAME kestrel)
install(FILES ${KESTREL_PACKAGING_DIR}/kestrel-timezone.rules DESTINATION /etc/polkit-1/rules.d
  RENAME 50-kestrel-timezone.rules)
install(FILES ${KESTREL_PACKAGING_DIR}/copyright ${KESTREL_PACKAGE_BUILD_DIR}/changelog.Debian.gz
  DESTINATION /usr/share/doc/kestrel)
install(FILES ${KESTREL_PACKAGING_DIR}/lintian-overrides
  DESTINATION /usr/share/lintian/overrides RENAME kestrel)

# The device's broker: its configuration snippet goes where mosquitto reads them and its ACL beside
# it (both conffiles: a removed but not purged package leaves the broker a configuration that still
# starts), the rest (password maker, bridge template) beside the program. An empty or missing
# folder installs nothing.
set(_broker ${KESTREL_PACKAGING_DIR}/broker)
if(EXISTS ${_broker}/kestrel.conf)
  install(FILES ${_broker}/kestrel.conf DESTINATION /etc/mosquitto/conf.d)
endif()
if(EXISTS ${_broker}/kestrel.acl)
  install(FILES ${_broker}/kestrel.acl DESTINATION /etc/mosquitto)
endif()
file(GLOB _broker_files CONFIGURE_DEPENDS ${_broker}/*)
foreach(_f ${_broker_files})
  get_filename_component(_name ${_f} NAME)
  if(_name STREQUAL "kestrel.conf" OR _name STREQUAL "kestrel.acl" OR IS_DIRECTORY ${_f})
    continue()
  endif()
  if(_name MATCHES "\\.sh$")
    install(PROGRAMS ${_f} DESTINATION ${KESTREL_INSTALL_DIR}/broker)
  else()
    install(FILES ${_f} DESTINATION ${KESTREL_INSTALL_DIR}/broker)
  endif()
endforeach()

# cpack installs what is built; ./kestrel.sh package builds only the program and sounds first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_GENERATOR DEB)
set(CPACK_SET_DESTDIR ON) # every destination above is absolute
set(CPACK_INSTALL_PREFIX ${KESTREL_INSTALL_DIR}) # or cpack adds an empty /usr/local
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_NAME kestrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Tessel)
set(CPACK_PACKAGE_CONTACT "Tessel <kestrel@tessel.gr>")
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${KESTREL_DEB_ARCH})
set(CPACK_DEBIAN_FILE_NAME ${KESTREL_DEB_FILE})
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "touch-screen user interface of a ticket validator
Kestrel shows passengers the result of every card tap and ticket scan on the
validator's 480 x 800 display, plays the result sounds and gives technicians a
PIN-protected settings area with hardware diagnostics. It talks to the device
services through the local mosquitto broker, which this package configures:
loopback only, a password per client made at installation, and an ACL.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the linker cannot see: the QML modules the window imports, the keyboard, the broker, the
# maintainer scripts' adduser and polkit, which reads the time-zone rule.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "adduser, polkitd, mosquitto, qml-module-qtquick2, qml-module-qtquick-window2, \
qml-module-qtquick-controls2, qml-module-qtquick-templates2, qml-module-qtquick-layouts, \
qml-module-qtgraphicaleffects, qtvirtualkeyboard-plugin, qml-module-qtquick-virtualkeyboard, \
qml-module-qt-labs-folderlistmodel")
# Files under /etc are the administrator's: dpkg keeps their edits over upgrades.
set(_conffiles "/etc/default/kestrel\n/etc/polkit-1/rules.d/50-kestrel-timezone.rules\n")
if(EXISTS ${_broker}/kestrel.conf)
  string(APPEND _conffiles "/etc/mosquitto/conf.d/kestrel.conf\n")
endif()
if(EXISTS ${_broker}/kestrel.acl)
  string(APPEND _conffiles "/etc/mosquitto/kestrel.acl\n")
endif()
file(WRITE ${KESTREL_PACKAGE_BUILD_DIR}/conffiles "${_conffiles}")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${KESTREL_PACKAGE_BUILD_DIR}/conffiles
  ${KESTREL_PACKAGING_DIR}/postinst ${KESTREL_PACKAGING_DIR}/prerm ${KESTREL_PACKAGING_DIR}/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/package)
include(CPack)
