# Renders the art into the build tree at build time; Resources.cmake bundles it as
# qml/images/<file>. Sources: Adwaita symbolic icons and iso-flags-svg from the system, and our
# own SVGs in tools/art. Nothing rendered is committed.
#
# In: KESTREL_RES_DIR, KESTREL_FONT_SOURCE, KESTREL_QML_FILES.
# Out: KESTREL_ART_DIR and KESTREL_ART_FILES (paths relative to KESTREL_ART_DIR).

set(KESTREL_ADWAITA_DIR /usr/share/icons/Adwaita/scalable)
set(KESTREL_FLAGS_DIR /usr/share/iso-flags-svg/country-squared)
set(KESTREL_ART_SOURCE_DIR ${CMAKE_SOURCE_DIR}/tools/art)
set(KESTREL_ART_DIR ${KESTREL_RES_DIR}/images)
set(KESTREL_ART_FILES)

# Links only Qt Gui and Svg: it runs during the build, before anything of the app exists.
add_executable(kestrel-art ${KESTREL_ART_SOURCE_DIR}/render.cpp)
target_link_libraries(kestrel-art PRIVATE Qt5::Gui Qt5::Svg)

# Offscreen so that the build needs no display; no leak report from a sanitized build.
# A cross-built renderer runs under the emulator.
set(_art_run ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
  ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:kestrel-art>)
get_filename_component(_font_dir ${KESTREL_FONT_SOURCE} DIRECTORY)
set(_art_fonts --font ${KESTREL_FONT_SOURCE})
if(EXISTS ${_font_dir}/DejaVuSans-Bold.ttf)
  list(APPEND _art_fonts --font ${_font_dir}/DejaVuSans-Bold.ttf)
endif()

foreach(_dir Icons Flags Badges Symbols NFC Barcode)
  file(MAKE_DIRECTORY ${KESTREL_ART_DIR}/${_dir})
endforeach()

function(_kestrel_require path)
  if(NOT EXISTS ${path})
    message(FATAL_ERROR "Art source missing: ${path}; run scripts/setup.sh")
  endif()
endfunction()

# One command per file keeps rebuilds incremental and parallel builds safe.
function(_kestrel_art name source)
  _kestrel_require(${source})
  add_custom_command(OUTPUT ${KESTREL_ART_DIR}/${name}
    COMMAND ${_art_run} ${ARGN}
    DEPENDS kestrel-art ${source}
    COMMENT "Art: ${name}"
    VERBATIM)
  set(KESTREL_ART_FILES ${KESTREL_ART_FILES} ${name} PARENT_SCOPE)
endfunction()

# Adwaita symbolic icons, copied as SVG (the UI tints them); the renderer refuses one that
# draws nothing. Name in the bundle, then the theme file.
set(_icons
  valid          emblems/emblem-ok-symbolic
  invalid        actions/process-stop-symbolic
  warning        status/dialog-warning-symbolic
  retry          actions/view-refresh-symbolic
  lock           status/changes-prevent-symbolic
  search         actions/edit-find-symbolic
  clock          legacy/preferences-system-time-symbolic
  trash          places/user-trash-symbolic
  arrow-right    actions/go-next-symbolic
  chevron-left   actions/go-previous-symbolic
  arrow-left     actions/go-previous-symbolic
  arrow-up       actions/go-up-symbolic
  arrow-down     actions/go-down-symbolic
  menu           actions/open-menu-symbolic
  audio          status/audio-volume-high-symbolic
  brightness-2   status/display-brightness-symbolic
  diagnostic     categories/preferences-system-symbolic
  log            legacy/accessories-text-editor-symbolic
  network        devices/network-wired-symbolic
  region         legacy/preferences-desktop-locale-symbolic
  update         status/software-update-available-symbolic
  ticket         devices/auth-smartcard-symbolic
  settings       emblems/emblem-system-symbolic
  info           actions/help-about-symbolic
  logout         actions/system-log-out-symbolic
  restart        emblems/emblem-synchronizing-symbolic
  reboot         actions/system-reboot-symbolic
  shutdown       actions/system-shutdown-symbolic
  keyboard       devices/input-keyboard-symbolic
  backspace      actions/edit-clear-symbolic
  qr-scan        devices/scanner-symbolic
  reveal         actions/view-reveal-symbolic
  conceal        actions/view-conceal-symbolic)
while(_icons)
  list(POP_FRONT _icons _name _file)
  set(_src ${KESTREL_ADWAITA_DIR}/${_file}.svg)
  set(_icon_source_${_name} ${_src})
  _kestrel_art(Icons/${_name}.svg ${_src} icon ${_src} ${KESTREL_ART_DIR}/Icons/${_name}.svg)
endwhile()
set(_menu ${KESTREL_ADWAITA_DIR}/actions/open-menu-symbolic.svg)
_kestrel_art(Icons/menu.png ${_menu} svg ${_menu} ${KESTREL_ART_DIR}/Icons/menu.png 64 64 --tint white)

# The result screens' symbols, tinted here in the screens' colours (read from the Style singleton,
# the one place they are kept): shown as plain pictures, the result screens made with the window
# need no tint effect.
set(_style ${CMAKE_SOURCE_DIR}/qml/controls/Style.qml)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_style})
file(READ ${_style} _style_text)
foreach(_symbol valid:valid invalid:error warning:warning retry:warning)
  string(REPLACE ":" ";" _symbol ${_symbol})
  list(GET _symbol 0 _name)
  list(GET _symbol 1 _colour)
  string(REGEX MATCH "property color ${_colour}: \"(#[0-9a-fA-F]+)\"" _found "${_style_text}")
  if(NOT _found)
    message(FATAL_ERROR "Style.qml has no colour ${_colour} for the symbol ${_name}")
  endif()
  # From the theme's file, which exists when CMake runs (the bundle's copy is made by the build).
  set(_src ${_icon_source_${_name}})
  _kestrel_art(Symbols/${_name}.png ${_src} svg ${_src} ${KESTREL_ART_DIR}/Symbols/${_name}.png 250 250
    --tint ${CMAKE_MATCH_1})
  # White on the high-visibility page's colour.
  _kestrel_art(Symbols/${_name}-white.png ${_src} svg ${_src} ${KESTREL_ART_DIR}/Symbols/${_name}-white.png 250 250
    --tint white)
  # Dark on the warning's bright amber.
  if(_colour STREQUAL "warning")
    string(REGEX MATCH "property color hvDarkText: \"(#[0-9a-fA-F]+)\"" _found "${_style_text}")
    if(NOT _found)
      message(FATAL_ERROR "Style.qml has no colour hvDarkText for the symbol ${_name}")
    endif()
    _kestrel_art(Symbols/${_name}-dark.png ${_src} svg ${_src} ${KESTREL_ART_DIR}/Symbols/${_name}-dark.png 250 250
      --tint ${CMAKE_MATCH_1})
  endif()
endforeach()

# Our own symbolic icons, copied the same way.
foreach(_name qr-code nfc)
  set(_src ${KESTREL_ART_SOURCE_DIR}/icons/${_name}.svg)
  _kestrel_art(Icons/${_name}.svg ${_src} icon ${_src} ${KESTREL_ART_DIR}/Icons/${_name}.svg)
endforeach()

# Square flags: the UI rounds them in a button.
foreach(_pair uk:gb gr:gr)
  string(REPLACE ":" ";" _pair ${_pair})
  list(GET _pair 0 _name)
  list(GET _pair 1 _code)
  set(_src ${KESTREL_FLAGS_DIR}/${_code}.svg)
  _kestrel_art(Flags/${_name}.png ${_src} svg ${_src} ${KESTREL_ART_DIR}/Flags/${_name}.png 200 200)
endforeach()
# The language button's flags, already round and shadowed: the first screen draws them as they are.
foreach(_pair uk:gb gr:gr)
  string(REPLACE ":" ";" _pair ${_pair})
  list(GET _pair 0 _name)
  list(GET _pair 1 _code)
  set(_src ${KESTREL_FLAGS_DIR}/${_code}.svg)
  _kestrel_art(Badges/${_name}.png ${_src} badge ${_src} ${KESTREL_ART_DIR}/Badges/${_name}.png 70 100)
endforeach()

# Whole pictures of ours.
# The background as PPM: read before the first frame, it decodes in a fifth of PNG's time.
_kestrel_art(background.ppm ${KESTREL_ART_SOURCE_DIR}/background.svg
  svg ${KESTREL_ART_SOURCE_DIR}/background.svg ${KESTREL_ART_DIR}/background.ppm 480 800)
_kestrel_art(Icons/tessel.png ${KESTREL_ART_SOURCE_DIR}/tessel.svg
  ${_art_fonts} svg ${KESTREL_ART_SOURCE_DIR}/tessel.svg ${KESTREL_ART_DIR}/Icons/tessel.png 300 300)

# Animations: one template per animation, one row of its table per frame. The frame count
# follows the table, which re-runs configure when edited.
foreach(_anim NFC:nfc Barcode:barcode)
  string(REPLACE ":" ";" _anim ${_anim})
  list(GET _anim 0 _folder)
  list(GET _anim 1 _base)
  set(_svg ${KESTREL_ART_SOURCE_DIR}/${_base}.svg)
  set(_table ${KESTREL_ART_SOURCE_DIR}/${_base}.frames)
  _kestrel_require(${_table})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_table})
  file(STRINGS ${_table} _frames REGEX "^[0-9]+[ \t]")
  list(TRANSFORM _frames REPLACE "^([0-9]+).*" "\\1")
  foreach(_n ${_frames})
    set(_out ${KESTREL_ART_DIR}/${_folder}/${_n}.png)
    add_custom_command(OUTPUT ${_out}
      COMMAND ${_art_run} frame ${_svg} ${_table} ${_n} ${_out} 300 300
      DEPENDS kestrel-art ${_svg} ${_table}
      COMMENT "Art: ${_folder}/${_n}.png"
      VERBATIM)
    list(APPEND KESTREL_ART_FILES ${_folder}/${_n}.png)
  endforeach()
endforeach()

# A committed file under qml/images would shadow the rendered one in the bundle without a word.
foreach(_f ${KESTREL_ART_FILES})
  if("qml/images/${_f}" IN_LIST KESTREL_QML_FILES)
    message(FATAL_ERROR "qml/images/${_f} is rendered from tools/art; remove the committed copy")
  endif()
endforeach()

# Review aid, not built by default: every piece on the window's navy, icons tinted white and
# flags in circles, as build/art-sheet.png.
set(_sheet_items row:120)
set(_sheet_deps)
foreach(_f ${KESTREL_ART_FILES})
  list(APPEND _sheet_deps ${KESTREL_ART_DIR}/${_f})
endforeach()
foreach(_f ${KESTREL_ART_FILES})
  if(_f MATCHES "^NFC/0")
    list(APPEND _sheet_items row:300)
  elseif(_f MATCHES "^Barcode/0")
    list(APPEND _sheet_items row:300)
  elseif(_f STREQUAL "background.ppm")
    list(APPEND _sheet_items row:400)
  elseif(_f MATCHES "^Flags/uk")
    list(APPEND _sheet_items row:140)
  endif()
  if(_f MATCHES "\\.svg$")
    list(APPEND _sheet_items tint:${KESTREL_ART_DIR}/${_f})
  elseif(_f MATCHES "^Flags/")
    list(APPEND _sheet_items circle:${KESTREL_ART_DIR}/${_f})
  else()
    list(APPEND _sheet_items ${KESTREL_ART_DIR}/${_f})
  endif()
endforeach()
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/art-sheet.png
  COMMAND ${_art_run} ${_art_fonts} sheet ${CMAKE_BINARY_DIR}/art-sheet.png ${_sheet_items}
  DEPENDS kestrel-art ${_sheet_deps}
  VERBATIM)
add_custom_target(art-sheet DEPENDS ${CMAKE_BINARY_DIR}/art-sheet.png)
# The resources build every piece first, so the two targets never render the same file at once.
add_dependencies(art-sheet kestrel_resources)
