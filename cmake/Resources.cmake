# Builds one resource bundle from everything under qml/, the compiled translations, the
# DejaVu Sans font copied from the system and the art rendered by Art.cmake (both at build
# time). Linked as an object library so that the resources register themselves without
# Q_INIT_RESOURCE in every consumer.

set(KESTREL_FONT_SOURCE /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
if(NOT EXISTS ${KESTREL_FONT_SOURCE})
  message(FATAL_ERROR "DejaVu Sans not found (${KESTREL_FONT_SOURCE}); run scripts/setup.sh")
endif()
set(KESTREL_RES_DIR ${CMAKE_BINARY_DIR}/res)
configure_file(${KESTREL_FONT_SOURCE} ${KESTREL_RES_DIR}/DejaVuSans.ttf COPYONLY)

file(GLOB_RECURSE KESTREL_QML_FILES CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}
  ${CMAKE_SOURCE_DIR}/qml/*.qml ${CMAKE_SOURCE_DIR}/qml/*.js ${CMAKE_SOURCE_DIR}/qml/qmldir
  ${CMAKE_SOURCE_DIR}/qml/*/qmldir ${CMAKE_SOURCE_DIR}/qml/*.png ${CMAKE_SOURCE_DIR}/qml/*.svg
  ${CMAKE_SOURCE_DIR}/qml/*.jpg ${CMAKE_SOURCE_DIR}/qml/*.conf)
include(${CMAKE_CURRENT_LIST_DIR}/Art.cmake)

file(GLOB KESTREL_TS_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/qml/translations/*.ts)
set(KESTREL_QM_FILES)
if(KESTREL_TS_FILES)
  set_source_files_properties(${KESTREL_TS_FILES} PROPERTIES OUTPUT_LOCATION ${KESTREL_RES_DIR})
  qt5_add_translation(KESTREL_QM_FILES ${KESTREL_TS_FILES})
endif()

set(_qrc "<RCC>\n  <qresource prefix=\"/\">\n")
# Stored as it is: start-up registers the font, and unpacking it first would cost that time.
string(APPEND _qrc "    <file alias=\"qml/fonts/DejaVuSans.ttf\" compression-algorithm=\"none\">${KESTREL_RES_DIR}/DejaVuSans.ttf</file>\n")
# QML and JavaScript go into a bundle of their own, compiled ahead of time by the Qt Quick Compiler:
# the first start after an install does not compile, and later ones skip the disk cache.
set(_code_qrc "<RCC>\n  <qresource prefix=\"/\">\n")
foreach(_f ${KESTREL_QML_FILES})
  set(_alias ${_f})
  if(_f STREQUAL "qml/qtquickcontrols2.conf")
    set(_alias qtquickcontrols2.conf)
  endif()
  if(_f MATCHES "\\.(qml|js)$")
    string(APPEND _code_qrc "    <file alias=\"${_alias}\">${CMAKE_SOURCE_DIR}/${_f}</file>\n")
  else()
    string(APPEND _qrc "    <file alias=\"${_alias}\">${CMAKE_SOURCE_DIR}/${_f}</file>\n")
  endif()
endforeach()
string(APPEND _code_qrc "  </qresource>\n</RCC>\n")
# Written at configure time (the compiler lists it then), and only when it changes.
file(CONFIGURE OUTPUT ${KESTREL_RES_DIR}/kestrel_code.qrc CONTENT "${_code_qrc}" @ONLY)
find_package(Qt5QuickCompiler REQUIRED)
qtquick_compiler_add_resources(KESTREL_CODE_SOURCES ${KESTREL_RES_DIR}/kestrel_code.qrc)
foreach(_f ${KESTREL_ART_FILES})
  string(APPEND _qrc "    <file alias=\"qml/images/${_f}\">${KESTREL_ART_DIR}/${_f}</file>\n")
endforeach()
foreach(_qm ${KESTREL_QM_FILES})
  get_filename_component(_name ${_qm} NAME)
  string(APPEND _qrc "    <file alias=\"qml/translations/${_name}\">${_qm}</file>\n")
endforeach()
string(APPEND _qrc "  </qresource>\n</RCC>\n")
file(GENERATE OUTPUT ${KESTREL_RES_DIR}/kestrel.qrc CONTENT "${_qrc}")

# rcc must run after the translations are compiled, so call it explicitly.
set(_rcc_out ${KESTREL_RES_DIR}/qrc_kestrel.cpp)
set(_deps ${KESTREL_RES_DIR}/DejaVuSans.ttf ${KESTREL_QM_FILES})
foreach(_f ${KESTREL_QML_FILES})
  list(APPEND _deps ${CMAKE_SOURCE_DIR}/${_f})
endforeach()
foreach(_f ${KESTREL_ART_FILES})
  list(APPEND _deps ${KESTREL_ART_DIR}/${_f})
endforeach()
add_custom_command(OUTPUT ${_rcc_out}
  COMMAND Qt5::rcc --name kestrel --output ${_rcc_out} ${KESTREL_RES_DIR}/kestrel.qrc
  DEPENDS ${_deps} ${KESTREL_RES_DIR}/kestrel.qrc
  VERBATIM)
add_library(kestrel_resources OBJECT ${_rcc_out} ${KESTREL_CODE_SOURCES})
target_link_libraries(kestrel_resources PRIVATE Qt5::Core Qt5::Qml)
